// migrar-medicos: writes the load script of a council register without a window.
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_error.h"
#include "migration_run.h"
#include "text_file.h"
#include "utf8_output.h"

namespace {

constexpr int ExitDone = 0;
constexpr int ExitRunFailure = 1;
constexpr int ExitUsage = 2;

// Progress lines to standard output, the completion message to standard error.
class TerminalServices : public migration::RunServices {
 public:
  TerminalServices(bool quiet, std::string_view scriptPath) : quiet_(quiet), scriptPath_(scriptPath) {}

  void ClearProgressList() override {}
  void AppendToProgressList(std::string_view line) override {
    progress_.Write(line);
    progress_.Write("\n");
  }
  void ShowCompletionMessage(std::string_view message) override {
    progress_.Flush();
    if (quiet_) return;
    const migration::MessageAroundPath parts = migration::CutAtScriptPath(message, scriptPath_);
    std::string text = cli::Utf8FromWindows1252(parts.before) + cli::Utf8FromFileName(parts.path) +
                       cli::Utf8FromWindows1252(parts.after) + '\n';
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    std::fputs(text.c_str(), stderr);
  }
  bool ShowsProgressList() const override { return !quiet_; }
  void FlushProgress() { progress_.Flush(); }

 private:
  bool quiet_;
  std::string_view scriptPath_;
  cli::Utf8Output progress_{stdout};
};

// A descriptor 0, 1 or 2 that the parent closed would otherwise be handed to the
// register or the script when they are opened.
void EnsureStandardDescriptorsTaken() {
#if !defined(_WIN32)
  if (fcntl(STDIN_FILENO, F_GETFD) < 0) platform::DetachStandardInput();
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) < 0) {
      const int opened = open("/dev/null", O_WRONLY);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
#endif
}

int RunFailure(TerminalServices& services, const std::string& text) {
  services.FlushProgress();
  std::fprintf(stderr, "%s\n", platform::WithClosingFullStop(text).c_str());
  return ExitRunFailure;
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "migrar-medicos: %s\n%s", error.c_str(), cli::Usage);
  return ExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  EnsureStandardDescriptorsTaken();
#if defined(SIGPIPE)
  // A reader of the progress lines that goes away must not end the run half-written.
  std::signal(SIGPIPE, SIG_IGN);
#endif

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
  TerminalServices services(options.quiet, scriptPath);
  try {
    migration::MigrationRun(options.registerPath, services, scriptPath);
  } catch (const platform::FileError& failure) {
    return RunFailure(services, failure.what());
  } catch (const std::bad_alloc&) {
    // A line longer than the memory (a device that never ends its first line).
    return RunFailure(services, "Out of memory");
  }
  return ExitDone;
}
