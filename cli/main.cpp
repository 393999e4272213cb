// migrar-medicos: writes the load script of a council register without a window.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_error.h"
#include "migration_run.h"
#include "utf8_output.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFileFailure = 1;
constexpr int ExitUsage = 2;

// Progress lines to standard output, the completion message to standard error.
class TerminalServices : public migration::RunServices {
 public:
  explicit TerminalServices(bool quiet) : quiet_(quiet) {}

  void ClearProgressList() override {}
  void AppendToProgressList(std::string_view line) override {
    if (quiet_) return;
    progress_.Write(line);
    progress_.Write("\n");
  }
  void ShowCompletionMessage(std::string_view message) override {
    progress_.Flush();
    if (quiet_) return;
    std::string lines(message);
    for (char& c : lines) {
      if (c == '\r') c = '\n';
    }
    lines += '\n';
    std::fputs(cli::Utf8FromWindows1252(lines).c_str(), stderr);
  }
  void FlushProgress() { progress_.Flush(); }

 private:
  bool quiet_;
  cli::Utf8Output progress_{stdout};
};

int UsageError(const std::string& error) {
  std::fprintf(stderr, "migrar-medicos: %s\n%s", error.c_str(), cli::Usage);
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the progress lines that goes away must not end the run half-written.
  std::signal(SIGPIPE, SIG_IGN);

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

  TerminalServices services(options.quiet);
  try {
    migration::MigrationRun(options.registerPath, services, options.scriptPath.value_or(migration::ScriptPath()));
  } catch (const platform::FileError& failure) {
    services.FlushProgress();
    std::fprintf(stderr, "%s\n", platform::WithClosingFullStop(failure.what()).c_str());
    return ExitFileFailure;
  }
  return ExitDone;
}
