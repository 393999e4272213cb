#include <climits>
#include <cstdlib>

#include <unistd.h>

#include <cerrno>

#include "platform/detail/native_file.h"
#include "platform/file_error.h"
#include "platform/posix/system_calls.h"

namespace platform::native {

namespace {

using posix::Os;

[[noreturn]] void ThrowLastError(const char* path = nullptr) {
  ThrowFileError(posix::WindowsCodeFromErrno(errno, path));
}

int Descriptor(File file) { return static_cast<int>(file); }

// Shares the file the way the clinic's desktops do: a reader lets others read but
// not write, a writer lets others only read. Another program holding a conflicting
// lock makes the call fail with a sharing violation. Files that take no locks (some
// devices and network file systems) are opened without sharing rules.
bool TakeSharingLock(int fd, short lockType) {
  struct flock range {};
  range.l_type = lockType;
  range.l_whence = SEEK_SET;
  if (Os().lock(fd, &range) == 0) return true;
  return errno != EAGAIN && errno != EACCES;
}

int OpenOrThrow(const std::string& path, int flags) {
  int fd;
  do {
    fd = Os().open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowLastError(path.c_str());
  return fd;
}

bool IsFolder(int fd) {
  struct stat status {};
  return Os().fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

[[noreturn]] void CloseAndThrow(int fd, int errorCode) {
  Os().close(fd);
  ThrowFileError(errorCode);
}

int LockedForWriting(int fd) {
  if (!TakeSharingLock(fd, F_WRLCK)) CloseAndThrow(fd, code::SharingViolation);
  return fd;
}

}  // namespace

File OpenForReading(const std::string& path) {
  const int fd = OpenOrThrow(path, O_RDONLY);
  if (IsFolder(fd)) CloseAndThrow(fd, code::AccessDenied);
  if (!TakeSharingLock(fd, F_RDLCK)) CloseAndThrow(fd, code::SharingViolation);
  return fd;
}

File StandardInput() { return STDIN_FILENO; }

File StandardOutput() { return STDOUT_FILENO; }

File OpenForReplacing(const std::string& path) { return LockedForWriting(OpenOrThrow(path, O_WRONLY | O_CREAT)); }

bool IsOnDisk(File file) {
  struct stat status {};
  return Os().fstat(Descriptor(file), &status) == 0 && S_ISREG(status.st_mode);
}

std::string FinalPath(const std::string& path, File) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

File CreateReplacement(const std::string& path, File original) {
  // A leftover of a run that was killed goes first. Creating afresh never follows a link
  // that someone put at this name.
  Os().unlink(path.c_str());
  const int fd = LockedForWriting(OpenOrThrow(path, O_WRONLY | O_CREAT | O_EXCL));
  struct stat status {};
  if (Os().fstat(Descriptor(original), &status) == 0) Os().fchmod(fd, status.st_mode & 07777);
  return fd;
}

void SyncToDisk(File file) {
  if (Os().fsync(Descriptor(file)) != 0 && errno != EINVAL) ThrowLastError();
}

void MoveIntoPlace(const std::string& from, const std::string& to) {
  if (Os().rename(from.c_str(), to.c_str()) != 0) ThrowLastError(to.c_str());
}

void RemoveQuietly(const std::string& path) { Os().unlink(path.c_str()); }

std::size_t Read(File file, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = Os().read(Descriptor(file), buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count >= 0) return static_cast<std::size_t>(count);
  // A writer that went away mid-stream ends the file; it is not a failure.
  if (errno == EPIPE) return 0;
  ThrowLastError();
}

void WriteAll(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = Os().write(Descriptor(file), bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void Close(File file) {
  if (Os().close(Descriptor(file)) != 0) ThrowLastError();
}

void CloseQuietly(File file) { Os().close(Descriptor(file)); }

}  // namespace platform::native
