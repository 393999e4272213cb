#include <new>

#include "cli/exit_status.h"
#include "cli/runs.h"
#include "platform/file_error.h"

namespace cli {

int RunToScript(const Options& options, TerminalServices& services) {
  try {
    migration::RunOutputs outputs;
    outputs.scriptPath = options.scriptPath.value_or(migration::ScriptPath());
    outputs.scriptReplacesTable = options.replace;
    migration::MigrationRun(options.registerPath, services, outputs);
  } catch (const platform::FileError& failure) {
    services.Say(platform::WithClosingFullStop(failure.what()));
    return ExitRunFailure;
  } catch (const std::bad_alloc&) {
    services.Say("Out of memory.");
    return ExitRunFailure;
  }
  return ProgressOutcome(services);
}

}  // namespace cli
