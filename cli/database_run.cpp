#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include "cli/change_list.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/password.h"
#include "cli/runs.h"
#include "database/medicos_load.h"
#include "migration/register_look.h"
#include "platform/file_error.h"
#include "platform/stops.h"

namespace cli {

namespace {

// The run's doctors go into the database as they come; the load is committed when the
// run has ended well, and a stop meanwhile waits for the commit's answer, so that what
// the program then says is true. A register without an active doctor loads nothing.
class DatabaseLoad : public migration::DoctorLoad {
 public:
  explicit DatabaseLoad(database::MedicosLoad& load) : load_(load) {}
  // A register read through a pipe is looked at here: a zip, a PDF or a binary file never
  // reaches the table.
  void Begin(std::string_view firstBytes) override {
    if (const migration::RegisterLook kind = migration::KindOfFile(firstBytes);
        kind != migration::RegisterLook::Register)
      throw NotARegister{kind};
  }
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) override {
    ++doctors_;
    load_.Add(registerLine, crm, name);
  }
  void Finish() override {
    if (doctors_ == 0) throw NoActiveDoctor{};
    platform::RecordStops(messages::LoadStoppedDuringCommit(), ExitLoadOutcomeUnknown);
    load_.Commit();
  }

  struct NoActiveDoctor {};
  struct NotARegister {
    migration::RegisterLook look;
  };

 private:
  database::MedicosLoad& load_;
  std::uint64_t doctors_ = 0;
};

database::LoadMode ModeOf(const Options& options) {
  if (options.replace) return database::LoadMode::Replace;
  return options.append ? database::LoadMode::Append : database::LoadMode::IntoEmptyTable;
}

// A register named as a file on disk is looked at before the database is reached: a file
// handed over by mistake must neither empty nor double the table. One read through a
// pipe is looked at as the run goes (a register without an active doctor loads nothing).
std::optional<migration::RegisterLook> LookedAtBeforehand(const Options& options) {
  std::error_code notOnDisk;
  if (options.registerPath.empty() || !std::filesystem::is_regular_file(options.registerPath, notOnDisk)) {
    return std::nullopt;
  }
  return migration::LookAtRegister(options.registerPath);
}

std::string EnvironmentOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

messages::LoadContext ContextOf(const database::LoadSettings& settings) {
  return {settings.database, settings.user, settings.password.has_value(), settings.mode, settings.lockWaitSeconds};
}

// How a load that did not go in ends: stopped by the user or the system while the
// commit was awaited, or failed.
int NotLoaded(TerminalServices& services, const std::string& failure) {
  if (const int stop = platform::StopReceived(); stop != 0) {
    services.Say(messages::LoadStopped());
    return stop;
  }
  services.Say(failure);
  return ExitRunFailure;
}

}  // namespace

int RunIntoDatabase(const Options& options, TerminalServices& services) {
  database::LoadSettings settings;
  settings.database = *options.database;
  settings.user = options.user.value_or(EnvironmentOrEmpty("ISC_USER"));
  settings.lockWaitSeconds = options.lockWaitSeconds;
  settings.mode = ModeOf(options);
  try {
    if (const auto look = LookedAtBeforehand(options); look && *look != migration::RegisterLook::Register) {
      services.Say(messages::RegisterRefused(options.registerPath, *look, settings.mode));
      return ExitRunFailure;
    }
  } catch (const platform::FileError& failure) {
    services.Say(messages::RunFailedWhileLoading(messages::FileFailed(failure)));
    return ExitRunFailure;
  }
  try {
    // Copied out of the Secret until the database load takes one itself.
    if (std::optional<DatabasePassword> password = ReadDatabasePassword(options, settings.user)) {
      settings.password = std::string(password->secret.View());
    }
  } catch (const PasswordUnavailable&) {
    return ExitRunFailure;
  }
  const messages::LoadContext context = ContextOf(settings);
  platform::SetStopNotice(messages::LoadStopped() + "\n");

  migration::RunOutputs outputs;
  outputs.scriptPath = options.scriptPath;
  outputs.scriptReplacesTable = options.replace;
  std::uint64_t rowsIfIn = 0;
  try {
    std::optional<ChangeList> changes;
    if (options.changesPath) changes.emplace(*options.changesPath);
    database::MedicosLoad load(settings, changes ? &*changes : nullptr);
    // Firebird's client puts its own handling of the stops in front while it connects:
    // the program's goes back in front.
    platform::EndAtOnceWhenStopped();
    DatabaseLoad loadOfRun(load);
    outputs.load = &loadOfRun;
    try {
      migration::MigrationRun(options.registerPath, services, outputs);
    } catch (const database::LoadError& failure) {
      const database::LoadCounts counts = load.Counts();
      rowsIfIn = (options.replace ? counts.unchanged : load.RowsAtStart()) + counts.added;
      throw;
    }
    const int outcome = ProgressOutcome(services);
    if (!options.quiet) services.Say(messages::LoadDone(context, load.Counts(), load.RowsAtStart()));
    if (changes) {
      try {
        changes->Close();
      } catch (const platform::FileError& failure) {
        services.Say(messages::ChangesNotWritten(failure));
        return ExitRunFailure;
      }
    }
    return outcome;
  } catch (const DatabaseLoad::NoActiveDoctor&) {
    return NotLoaded(services, messages::NoActiveDoctorLoaded());
  } catch (const DatabaseLoad::NotARegister& refused) {
    return NotLoaded(services,
                     messages::RegisterRefused(options.registerPath.empty() ? "standard input" : options.registerPath,
                                               refused.look, settings.mode));
  } catch (const database::LoadError& failure) {
    if (failure.Kind() == database::LoadFailure::CommitUnknown) {
      services.Say(messages::LoadOutcomeUnknown(failure, rowsIfIn));
      return ExitLoadOutcomeUnknown;
    }
    return NotLoaded(services, messages::LoadFailed(failure, context));
  } catch (const platform::FileError& failure) {
    return NotLoaded(services, messages::RunFailedWhileLoading(messages::FileFailed(
                                   failure, outputs.scriptPath && failure.Subject() == *outputs.scriptPath)));
  } catch (const std::bad_alloc&) {
    return NotLoaded(services, messages::RunFailedWhileLoading(messages::OutOfMemory()));
  }
}

}  // namespace cli
