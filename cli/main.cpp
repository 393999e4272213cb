// migrar-medicos: writes the load script of a council register without a window.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/progress_output.h"
#include "migration/migration_run.h"
#include "platform/code_page.h"
#include "platform/file_error.h"
#include "platform/process.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitRunFailure = 1;
constexpr int ExitUsage = 2;
constexpr int BrokenPipe = 109;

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
    std::string text = words.Convert(message.lead) + platform::Utf8FromFileName(message.scriptPath) +
                       words.Convert(message.tail) + '\n';
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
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
  if (failure == 0 || failure == BrokenPipe) return ExitDone;
  std::fprintf(stderr, "migrar-medicos: standard output: %s\n",
               platform::WithClosingFullStop(platform::FileErrorText(failure)).c_str());
  return ExitRunFailure;
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "migrar-medicos: %s\n%s", error.c_str(), cli::Usage);
  return ExitUsage;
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
    std::printf("migrar-medicos %s\n", MIGRAR_VERSION);
    return ExitDone;
  }

  const std::string scriptPath = options.scriptPath.value_or(migration::ScriptPath());
  TerminalServices services(options.quiet);
  try {
    migration::MigrationRun(options.registerPath, services, scriptPath);
  } catch (const platform::FileError& failure) {
    return RunFailure(services, failure.what());
  } catch (const std::bad_alloc&) {
    return RunFailure(services, "Out of memory");
  }
  return ProgressOutcome(services);
}
