#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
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

bool IsConsole(StandardStream) { return false; }

int WriteText(StandardStream stream, std::string_view utf8) {
  std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
  if (std::fwrite(utf8.data(), 1, utf8.size(), file) != utf8.size() || std::fflush(file) != 0) return errno;
  return 0;
}

void ShowUtf8OnConsole() {}

}  // namespace platform
