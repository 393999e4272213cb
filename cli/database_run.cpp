#include <cstdlib>
#include <new>
#include <optional>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/password.h"
#include "cli/runs.h"
#include "loading/register_load.h"
#include "platform/file_error.h"
#include "platform/settings.h"
#include "platform/stops.h"

namespace cli {

namespace {

// How long the program waits for the database's answer to its commit before it says
// that the outcome cannot be known.
constexpr int CommitAnswerSeconds = 60;

// Until the commit, a stop ends the load at once (the database then rolls it back). From
// the commit on, a stop waits for the database's answer, so that what the program then
// says is true; a second stop, or an answer that never comes, ends it saying that the
// outcome cannot be known. Once the database has answered, a stop waits for the answer
// to be written down; a second one ends the program saying what the database answered.
class TerminalLoadWatch : public loading::LoadWatch {
 public:
  explicit TerminalLoadWatch(std::optional<DatabasePassword>& password) : password_(password) {}
  // Firebird's client puts its own handling of the stops in front while it connects. The
  // password is wiped: the connection, made, needs it no more.
  void Connected() override {
    platform::EndAtOnceWhenStopped();
    password_.reset();
  }
  void BeforeCommit(std::uint64_t rowsIfIn) override {
    rowsIfIn_ = rowsIfIn;
    platform::RecordStops(messages::AskingWhetherKept() + "\n", messages::LoadStoppedDuringCommit(rowsIfIn) + "\n",
                          ExitLoadOutcomeUnknown);
    bound_.emplace(CommitAnswerSeconds, messages::CommitUnanswered(CommitAnswerSeconds, rowsIfIn) + "\n",
                   ExitLoadOutcomeUnknown);
  }
  void AfterCommit(loading::LoadState outcome) override {
    bound_.reset();
    // Without an answer, a second stop still says that the outcome cannot be known (exit 3).
    if (outcome == loading::LoadState::Unknown) {
      platform::RecordStops(messages::WritingDownTheOutcome(outcome) + "\n",
                            messages::LoadStoppedDuringCommit(rowsIfIn_) + "\n", ExitLoadOutcomeUnknown);
      return;
    }
    const bool kept = outcome == loading::LoadState::Confirmed;
    platform::RecordStops(messages::WritingDownTheOutcome(outcome) + "\n",
                          messages::StoppedBeforeTheAnswerWasWritten(kept, rowsIfIn_) + "\n",
                          platform::StatusOfTheStop);
  }

 private:
  std::optional<DatabasePassword>& password_;
  std::optional<platform::BoundedWait> bound_;
  std::uint64_t rowsIfIn_ = 0;
};

database::LoadMode ModeOf(const Options& options) {
  if (options.replace) return database::LoadMode::Replace;
  return options.append ? database::LoadMode::Append : database::LoadMode::IntoEmptyTable;
}

std::string EnvironmentOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The load the user asked for: the options, and where they are silent the settings that
// name the clinic's database, then Firebird's own variables.
loading::LoadRequest RequestOf(const Options& options, const platform::DatabaseSettings& saved) {
  loading::LoadRequest request;
  request.registerPath = options.registerPath;
  database::LoadSettings& settings = request.database;
  settings.database = options.database.value_or(saved.name.value_or(""));
  settings.trusted = !options.database && !options.user && saved.trusted;
  settings.user = options.user.value_or(saved.user.value_or(EnvironmentOrEmpty("ISC_USER")));
  settings.lockWaitSeconds = options.lockWaitSeconds.value_or(saved.waitSeconds.value_or(settings.lockWaitSeconds));
  settings.mode = ModeOf(options);
  if (options.maxRemovals) settings.maxLeaving = *options.maxRemovals;
  request.preview = options.dryRun;
  // With --replace, -o names the reconcile's own statements; otherwise the form's script.
  (options.replace ? request.reconcileScriptPath : request.formScriptPath) = options.scriptPath;
  request.changesPath = options.changesPath;
  request.historyPath = loading::HistoryPath();
  request.takesAnOldRegister = options.allowOldRegister;
  return request;
}

messages::LoadContext ContextOf(const database::LoadSettings& settings,
                                const std::optional<DatabasePassword>& password) {
  messages::LoadContext context;
  context.database = settings.database;
  context.user = settings.user;
  context.passwordGiven = password.has_value();
  context.passwordStored = password && password->stored;
  context.passwordStartsWithMark = password && password->startsWithMark;
  context.passwordEndsWithBlanks = password && password->endsWithBlanks;
  context.trusted = settings.trusted;
  context.mode = settings.mode;
  context.lockWaitSeconds = settings.lockWaitSeconds;
  return context;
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

// What the load did, and the exit status it asks for.
int Reported(const loading::LoadReport& report, const messages::LoadContext& context, TerminalServices& services) {
  if (report.earlier) services.Say(messages::EarlierLoadSettled(*report.earlier));
  if (report.outcome == loading::Outcome::OutcomeUnknown) {
    services.Say(messages::LoadOutcomeUnknown(report.rowsAfter));
    return ExitLoadOutcomeUnknown;
  }
  const int outcome = ProgressOutcome(services);
  services.Say(messages::LoadDone(context, report));
  if (report.historyNotWritten) services.Say(messages::HistoryNotWritten(*report.historyNotWritten));
  if (report.changesNotWritten) {
    services.Say(messages::ChangesNotWritten(*report.changesNotWritten));
    return ExitRunFailure;
  }
  return outcome;
}

}  // namespace

int RunIntoDatabase(const Options& options, TerminalServices& services) {
  platform::DatabaseSettings saved;
  try {
    saved = platform::ReadDatabaseSettings();
  } catch (const platform::SettingsError& failure) {
    services.Say(messages::SettingsRefused(failure));
    return ExitRunFailure;
  }
  loading::LoadRequest request = RequestOf(options, saved);
  if (request.database.database.empty()) {
    services.Say(messages::UsageError(messages::NoDatabaseNamed(platform::SettingsFiles())));
    return ExitUsage;
  }
  // The list of changes is taken first: the file layer then refuses the password file and
  // the register when either is the list, so that a mistake on the command line never
  // overwrites them.
  std::optional<platform::OutputTextFile> changes;
  try {
    if (options.changesPath) changes.emplace().Create(*options.changesPath);
  } catch (const platform::FileError& failure) {
    services.Say(messages::RunFailedWhileLoading(messages::FileFailed(failure)));
    return ExitRunFailure;
  }
  request.changesTaken = changes ? &*changes : nullptr;
  std::optional<DatabasePassword> password;
  try {
    if (!request.database.trusted)
      password = ReadDatabasePassword(options, request.database.database, request.database.user);
  } catch (const PasswordUnavailable&) {
    return ExitRunFailure;
  }
  if (password) request.database.password = &password->secret;
  const messages::LoadContext context = ContextOf(request.database, password);
  platform::SetStopNotice(messages::LoadStopped() + "\n");
  TerminalLoadWatch watch(password);
  try {
    const loading::LoadReport report = loading::LoadRegister(request, services, watch);
    return Reported(report, context, services);
  } catch (const migration::RegisterRefused& refused) {
    return NotLoaded(services, messages::RegisterRefused(options.registerPath, refused, request.database.mode));
  } catch (const loading::OldRegister& old) {
    return NotLoaded(services, messages::OldRegister(options.registerPath, old));
  } catch (const database::LoadError& failure) {
    return NotLoaded(services, messages::LoadFailed(failure, context));
  } catch (const platform::FileError& failure) {
    const bool inTheScriptsFolder = failure.Subject() == request.historyPath || failure.Subject() == options.scriptPath;
    return NotLoaded(services, messages::RunFailedWhileLoading(messages::FileFailed(failure, inTheScriptsFolder)));
  } catch (const std::bad_alloc&) {
    return NotLoaded(services, messages::RunFailedWhileLoading(messages::OutOfMemory()));
  }
}

}  // namespace cli
