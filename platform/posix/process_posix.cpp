/*
 * Readies the standard descriptors, two signals and the terminal for the rest of the program.
 * Parking and detaching share one helper that overlays a descriptor with an unusable one. The
 * hidden prompt opens the controlling terminal itself and puts its settings back before returning.
 */
#include "platform/process.h"

#include <csignal>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

// Puts /dev/null at `fd`, open the wrong way round for it, so that the number stays
// taken and every use of it fails with EBADF.
void ParkAt(int fd, int wrongAccess) {
  const int parked = ::open("/dev/null", wrongAccess | O_CLOEXEC);
  if (parked < 0) {
    ::close(fd);
    return;
  }
  // open returns the lowest free number: with 0 closed that is 0 itself, which must stay open,
  // while a 5 is copied over 0 and then closed.
  if (parked != fd) {
    ::dup2(parked, fd);
    ::close(parked);
  }
}

}  // namespace

void ParkStandardHandles() {
  if (!IsOpen(STDIN_FILENO)) ParkAt(STDIN_FILENO, O_WRONLY);
  if (!IsOpen(STDOUT_FILENO)) ParkAt(STDOUT_FILENO, O_RDONLY);
  if (!IsOpen(STDERR_FILENO)) ParkAt(STDERR_FILENO, O_RDONLY);
}

void DetachStandardInput() { ParkAt(STDIN_FILENO, O_WRONLY); }

void ReportStoppedWritesAsErrors() {
  // write then returns -1 with EPIPE, or with EFBIG for the size limit.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void ShowUtf8OnConsole() {}

std::optional<std::string> AskWithoutEcho(std::string_view prompt) {
  if (::isatty(STDIN_FILENO) != 1) return std::nullopt;
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0) return std::nullopt;
  termios shown{};
  const bool quiet = ::tcgetattr(terminal, &shown) == 0;
  if (quiet) {
    termios hidden = shown;
    // Line editing stays on, so a corrected typing error never reaches the answer.
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(terminal, TCSAFLUSH, &hidden);
  }
  [[maybe_unused]] ssize_t ignored = ::write(terminal, prompt.data(), prompt.size());
  std::string answer;
  char byte = 0;
  while (::read(terminal, &byte, 1) == 1 && byte != '\n') answer += byte;
  if (quiet) ::tcsetattr(terminal, TCSAFLUSH, &shown);
  // The Enter that ended the answer was not echoed either.
  ignored = ::write(terminal, "\n", 1);
  ::close(terminal);
  return answer;
}

}  // namespace platform
