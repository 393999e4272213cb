// The history file on POSIX systems: opened with O_APPEND, so that every write lands at
// the end whoever wrote last; additions and readings take turns through an
// open-file-description lock, which two programs (or two opens in one program) hold apart.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/file_error.h"
#include "platform/posix/system_calls.h"

namespace platform {

namespace {

using posix::Os;

int Descriptor(native::File file) { return static_cast<int>(file); }

[[noreturn]] void ThrowLastError(const char* path = nullptr) {
  ThrowFileError(posix::WindowsCodeFromErrno(errno, path));
}

// The byte whose lock is the right to add: one far past the end of any history, the same
// as the Windows build's, where a lock keeps others from reading what it covers.
constexpr off_t TurnByte = off_t{1} << 62;

// File systems that take no locks (some network and user-space ones) are added to
// without them, as the text files are opened without sharing rules there.
bool TakesNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// Holds the turn for as long as it lives: alone to add (F_WRLCK), or beside other readers
// (F_RDLCK); waits for whoever holds it now. The text files' sharing locks cover the whole
// file, this byte too: while one of our runs reads the history as its register or replaces
// it as its script, an addition waits for that run to let it go (Windows refuses to open
// the file then).
class Turn {
 public:
  Turn(int fd, short type) : fd_(fd) {
    struct flock range = TurnRange(type);
    while (Os().lockWaiting(fd_, &range) != 0) {
      if (errno == EINTR) continue;
      if (TakesNoLocks(errno)) return;
      ThrowLastError();
    }
    held_ = true;
  }
  ~Turn() {
    if (!held_) return;
    struct flock range = TurnRange(F_UNLCK);
    Os().lock(fd_, &range);
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  static struct flock TurnRange(short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = TurnByte;
    range.l_len = 1;
    return range;
  }

  int fd_;
  bool held_ = false;
};

int OpenCreating(const std::string& path) {
  for (;;) {
    const int fd = Os().open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    // O_NOFOLLOW's ELOOP: a link at the name is something in the way; a loop of links
    // among the folders is a path that leads nowhere.
    struct stat status {};
    if (errno == ELOOP && Os().fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(status.st_mode)) {
      ThrowFileError(code::AccessDenied);
    }
    ThrowLastError(path.c_str());
  }
}

void Sync(int fd) {
  // Some file systems cannot be synced; they have nothing more to write.
  if (Os().fsync(fd) != 0 && errno != EINVAL) ThrowLastError();
}

// Takes back the part of a failed addition that reached the file, when nothing else was
// added after it (by a writer that takes no turn).
void TakeBack(int fd, off_t sizeBefore, std::size_t written) {
  struct stat status {};
  if (written > 0 && Os().fstat(fd, &status) == 0 && status.st_size == sizeBefore + static_cast<off_t>(written)) {
    Os().ftruncate(fd, sizeBefore);
  }
}

void WriteAll(int fd, std::string_view bytes) {
  struct stat before {};
  if (Os().fstat(fd, &before) != 0) ThrowLastError();
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = Os().write(fd, bytes.data() + written, bytes.size() - written);
    if (count >= 0) {
      written += static_cast<std::size_t>(count);
    } else if (errno != EINTR) {
      // A full disk midway: no cut record stays.
      const int error = errno;
      TakeBack(fd, before.st_size, written);
      errno = error;
      ThrowLastError();
    }
  }
}

}  // namespace

native::File AppendFile::OpenNative(const std::string& path) {
  const int fd = OpenCreating(path);
  struct stat status {};
  // The history is a file on disk: a device or a pipe at its name is refused.
  if (Os().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    Os().close(fd);
    ThrowFileError(code::AccessDenied);
  }
  return fd;
}

std::string AppendFile::ReadAllNative(native::File file) {
  const int fd = Descriptor(file);
  const Turn turn(fd, F_RDLCK);
  struct stat status {};
  if (Os().fstat(fd, &status) != 0) ThrowLastError();
  // The size as it is now, and one byte more to find the end at once; a file that grew
  // meanwhile (a writer that takes no turn) is read to its new end.
  std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t count = Os().pread(fd, bytes.data() + used, bytes.size() - used, static_cast<off_t>(used));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) ThrowLastError();
    if (count == 0) break;
    used += static_cast<std::size_t>(count);
  }
  bytes.resize(used);
  return bytes;
}

void AppendFile::AppendNative(native::File file, std::string_view bytes) {
  const int fd = Descriptor(file);
  const Turn turn(fd, F_WRLCK);
  WriteAll(fd, bytes);
  // On the disk before the turn passes: the history's order on disk is the order it reads in.
  Sync(fd);
}

}  // namespace platform
