#include <fcntl.h>
#include <unistd.h>

#include "text_file.h"

namespace platform {

void DetachStandardInput() {
  // A descriptor open for writing only keeps number 0 taken, so no file opened
  // later lands there, and every read from it fails with EBADF.
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    ::close(STDIN_FILENO);
    return;
  }
  if (fd != STDIN_FILENO) {
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
}

}  // namespace platform
