// migrar-medicos: writes the load script of a council register without a window, or
// loads its active doctors straight into the clinic's database.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "cli/command_line.h"
#include "cli/progress_output.h"
#include "database/medicos_load.h"
#include "migration/field_limit.h"
#include "migration/migration_run.h"
#include "platform/code_page.h"
#include "platform/file_error.h"
#include "platform/process.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitRunFailure = 1;
constexpr int ExitUsage = 2;

// Progress lines to standard output, the completion message to standard error.
class TerminalServices : public migration::RunServices {
 public:
  explicit TerminalServices(bool quiet) : quiet_(quiet) {
    if (!quiet_)
      progress_.emplace(platform::StandardOutputIsTerminal() ? platform::Utf8Table::Controls::Visible
                                                             : platform::Utf8Table::Controls::AsTheyAre);
  }

  void ClearProgressList() override {}
  void AppendToProgressList(std::string_view line) override { progress_->WriteLine(line); }
  void ShowCompletionMessage(const migration::CompletionMessage& message) override {
    if (quiet_) return;
    const platform::Utf8Table& words = platform::Utf8Table::For(platform::Utf8Table::Controls::AsTheyAre);
    const std::string text = words.Convert(migration::ShownWords(message.lead)) +
                             platform::Utf8FromFileName(message.scriptPath) +
                             words.Convert(migration::ShownWords(message.tail)) + '\n';
    FinishProgress();
    std::fputs(text.c_str(), stderr);
  }
  bool ShowsProgressList() const override { return !quiet_; }

  // Writes out the progress lines still pending; the code of a failure to write them, or 0.
  int FinishProgress() {
    if (progress_ && outputFailure_ == 0) outputFailure_ = progress_->Finish();
    return outputFailure_;
  }

 private:
  bool quiet_;
  std::optional<cli::ProgressOutput> progress_;
  int outputFailure_ = 0;
};

int RunFailure(TerminalServices& services, const std::string& text) {
  services.FinishProgress();
  std::fprintf(stderr, "%s\n", platform::WithClosingFullStop(text).c_str());
  return ExitRunFailure;
}

// Progress lines that could not be written are a failure, but for a reader that stopped
// reading them (`| head`): that ends the output quietly, as it does for other tools.
int ProgressOutcome(TerminalServices& services) {
  const int failure = services.FinishProgress();
  if (failure == 0 || failure == platform::code::BrokenPipe) return ExitDone;
  std::fprintf(stderr, "migrar-medicos: standard output: %s\n",
               platform::WithClosingFullStop(platform::FileErrorText(failure)).c_str());
  return ExitRunFailure;
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "migrar-medicos: %s\n%s", error.c_str(), cli::Usage);
  return ExitUsage;
}

// ---------------------------------------------------------------- the database load

static_assert(database::MaxValueLength >= migration::FieldLimit);

// The run's doctors go into the database as they come; the load is kept when the run ends well.
class DatabaseLoad : public migration::DoctorLoad {
 public:
  explicit DatabaseLoad(database::MedicosLoad& load) : load_(load) {}
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) override {
    load_.Add(registerLine, crm, name);
  }
  void Finish() override { load_.Commit(); }

 private:
  database::MedicosLoad& load_;
};

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The password: from its file, from ISC_PASSWORD as Firebird's tools take it, or asked
// for on a terminal. Never from the command line, where other users can see it.
std::optional<std::string> Password(const cli::Options& options, const std::string& user) {
  if (options.passwordFile) {
    std::ifstream file(*options.passwordFile, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  if (const std::string password = Environment("ISC_PASSWORD"); !password.empty()) return password;
  const std::string prompt = "Password" + (user.empty() ? std::string() : " for " + user) + ": ";
  return platform::AskWithoutEcho(prompt).value_or("");
}

// Shows a load's failure: what failed, the register line and number of the doctor
// refused, Firebird's own words, and that nothing was loaded.
int LoadFailure(TerminalServices& services, const database::LoadError& failure) {
  services.FinishProgress();
  std::string text = std::string("migrar-medicos: ") + failure.what();
  if (failure.RegisterLine() != 0) {
    text += " (CRM " + platform::Utf8Table::For(platform::Utf8Table::Controls::Visible).Convert(failure.Crm()) + ")";
  }
  if (!failure.FirebirdMessage().empty()) text += ":\n" + failure.FirebirdMessage();
  std::fprintf(stderr, "%s\nNothing was loaded: the table MEDICOS is as it was.\n", text.c_str());
  return ExitRunFailure;
}

// The message that ends a load, in Portuguese as the completion message is, written to
// the terminal in UTF-8; the database's name is shown as the system gives file names.
void ShowLoadCompletion(const cli::Options& options, std::uint64_t rows) {
  if (options.quiet) return;
  const std::string database = platform::Utf8FromFileName(*options.database);
  const std::string doctors = std::to_string(rows) + " m\u00e9dicos";
  const std::string text = options.replace
                               ? "A tabela MEDICOS de " + database + " agora tem os " + doctors + " ativos do cadastro."
                               : "Foram carregados " + doctors + " na tabela MEDICOS de " + database + ".";
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  platform::ParkStandardHandles();
  platform::ReportStoppedWritesAsErrors();
  platform::RemoveReplacementsWhenStopped();
  platform::ShowUtf8OnConsole();

  const cli::ParseResult parsed = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) return UsageError(parsed.error);
  const cli::Options& options = *parsed.options;
  if (options.help) {
    std::fputs(cli::Usage, stdout);
    return ExitDone;
  }
  if (options.version) {
    std::printf("migrar-medicos %.*s\n", static_cast<int>(build_settings::Version.size()),
                build_settings::Version.data());
    return ExitDone;
  }

  TerminalServices services(options.quiet);
  migration::RunOutputs outputs;
  outputs.scriptReplacesTable = options.replace;
  if (options.scriptPath || !options.database)
    outputs.scriptPath = options.scriptPath.value_or(migration::ScriptPath());

  std::unique_ptr<database::MedicosLoad> load;
  std::optional<DatabaseLoad> loadOfRun;
  if (options.database) {
    database::ConnectionSettings settings;
    settings.database = *options.database;
    settings.user = options.user.value_or(Environment("ISC_USER"));
    const std::optional<std::string> password = Password(options, settings.user);
    if (!password) {
      std::fprintf(stderr, "migrar-medicos: the password file %s cannot be read\n", options.passwordFile->c_str());
      return ExitRunFailure;
    }
    settings.password = *password;
    try {
      load = std::make_unique<database::MedicosLoad>(settings);
      // Firebird's client takes SIGINT and SIGTERM for itself when it connects, and then
      // lets the program go on: the program's own handling is put back, so that Ctrl+C
      // ends it, and with it the uncommitted load.
      platform::RemoveReplacementsWhenStopped();
      if (options.replace) load->DeleteEveryRow();
    } catch (const database::LoadError& failure) {
      return LoadFailure(services, failure);
    }
    loadOfRun.emplace(*load);
    outputs.load = &*loadOfRun;
  }

  try {
    migration::MigrationRun(options.registerPath, services, outputs);
  } catch (const platform::FileError& failure) {
    if (load) {
      services.FinishProgress();
      std::fprintf(stderr, "%s\nNothing was loaded: the table MEDICOS is as it was.\n",
                   platform::WithClosingFullStop(failure.what()).c_str());
      return ExitRunFailure;
    }
    return RunFailure(services, failure.what());
  } catch (const database::LoadError& failure) {
    return LoadFailure(services, failure);
  } catch (const std::bad_alloc&) {
    return RunFailure(services, "Out of memory");
  }
  const int outcome = ProgressOutcome(services);
  if (load) ShowLoadCompletion(options, load->RowsAdded());
  return outcome;
}
