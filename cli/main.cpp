// migrar-medicos: writes the load script of a council register without a window, or
// loads its active doctors straight into the clinic's database.
#include <string>
#include <vector>

#include "build_settings.h"
#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/runs.h"
#include "platform/process.h"
#include "platform/stops.h"
#include "platform/translation.h"

int main(int argc, char** argv) {
  platform::ParkStandardHandles();
  platform::ReportStoppedWritesAsErrors();
  platform::EndAtOnceWhenStopped();
  platform::ShowUtf8OnConsole();
  platform::UseTheUsersLanguage("migrar-medicos");

  const cli::ParseResult parsed = cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    platform::WriteText(platform::StandardStream::Error, cli::messages::UsageError(parsed.error));
    return cli::ExitUsage;
  }
  const cli::Options& options = *parsed.options;
  if (options.help) {
    platform::WriteText(platform::StandardStream::Output, cli::messages::Help());
    return cli::ExitDone;
  }
  if (options.version) {
    platform::WriteText(platform::StandardStream::Output,
                        "migrar-medicos " + std::string(build_settings::Version) + "\n");
    return cli::ExitDone;
  }
  cli::TerminalServices services(options.quiet);
  return options.Loads() ? cli::RunIntoDatabase(options, services) : cli::RunToScript(options, services);
}
