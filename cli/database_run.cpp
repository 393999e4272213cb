#include <cstdlib>
#include <new>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/password.h"
#include "cli/runs.h"
#include "database/medicos_load.h"
#include "platform/file_error.h"
#include "platform/stops.h"

namespace cli {

namespace {

// The run's doctors go into the database as they come; the load is committed when the
// run has ended well, and a stop meanwhile waits for the commit's answer, so that what
// the program then says is true.
class DatabaseLoad : public migration::DoctorLoad {
 public:
  explicit DatabaseLoad(database::MedicosLoad& load) : load_(load) {}
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) override {
    load_.Add(registerLine, crm, name);
  }
  void Finish() override {
    platform::RecordStops(messages::LoadStoppedDuringCommit(), ExitLoadOutcomeUnknown);
    load_.Commit();
    committed_ = true;
  }
  bool Committed() const { return committed_; }

 private:
  database::MedicosLoad& load_;
  bool committed_ = false;
};

std::string EnvironmentOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

messages::LoadContext ContextOf(const Options& options, const database::LoadSettings& settings) {
  return {settings.database, settings.user, settings.password.has_value(), options.replace, settings.lockWaitSeconds};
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
  try {
    settings.password = DatabasePassword(options, settings.user);
  } catch (const PasswordUnavailable&) {
    return ExitRunFailure;
  }
  const messages::LoadContext context = ContextOf(options, settings);
  platform::SetStopNotice(messages::LoadStopped() + "\n");

  migration::RunOutputs outputs;
  outputs.scriptPath = options.scriptPath;
  outputs.scriptReplacesTable = options.replace;
  std::uint64_t rowsIfIn = 0;
  try {
    database::MedicosLoad load(settings);
    // Firebird's client puts its own handling of the stops in front while it connects:
    // the program's goes back in front.
    platform::EndAtOnceWhenStopped();
    if (options.replace) load.DeleteEveryRow();
    DatabaseLoad loadOfRun(load);
    outputs.load = &loadOfRun;
    try {
      migration::MigrationRun(options.registerPath, services, outputs);
    } catch (const database::LoadError& failure) {
      rowsIfIn = (options.replace ? 0 : load.RowsAtStart()) + load.RowsAdded();
      throw;
    }
    const int outcome = ProgressOutcome(services);
    if (!options.quiet) services.Say(messages::LoadDone(context, load.RowsAdded()));
    return outcome;
  } catch (const database::LoadError& failure) {
    if (failure.Kind() == database::LoadFailure::CommitUnknown) {
      services.Say(messages::LoadOutcomeUnknown(failure, rowsIfIn));
      return ExitLoadOutcomeUnknown;
    }
    return NotLoaded(services, messages::LoadFailed(failure, context));
  } catch (const platform::FileError& failure) {
    return NotLoaded(services, messages::RunFailedWhileLoading(failure.what()));
  } catch (const std::bad_alloc&) {
    return NotLoaded(services, messages::RunFailedWhileLoading("Out of memory"));
  }
}

}  // namespace cli
