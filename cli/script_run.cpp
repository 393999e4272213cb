#include <new>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/runs.h"
#include "platform/file_error.h"

namespace cli {

int RunToScript(const Options& options, TerminalServices& services) {
  migration::RunOutputs outputs;
  outputs.scriptPath = options.scriptPath.value_or(migration::ScriptPath());
  try {
    migration::MigrationRun(options.registerPath, services, outputs);
  } catch (const platform::FileError& failure) {
    services.Say(messages::FileFailed(failure, failure.Subject() == outputs.scriptPath));
    return ExitRunFailure;
  } catch (const std::bad_alloc&) {
    services.Say(messages::OutOfMemory());
    return ExitRunFailure;
  }
  return ProgressOutcome(services);
}

}  // namespace cli
