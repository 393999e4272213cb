#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::posix {

// Every operating-system call of the file layer goes through this table, so that a
// test can force a full disk or a refused access, or step in between two calls, without
// a real fault.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int folder, const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* status);
  int (*fstatat)(int folder, const char* name, struct stat* status, int flags);
  int (*stat)(const char* path, struct stat* status);
  // Takes an open-file-description lock (F_OFD_SETLK) without waiting.
  int (*lock)(int fd, struct flock* range);
  // The same lock, waited for while another open file holds one that conflicts (F_OFD_SETLKW).
  int (*lockWaiting)(int fd, struct flock* range);
  // The identity of the mount that holds the open file; -1 when the system cannot tell.
  int (*mountOf)(int fd, unsigned long long* mount);
  // The path of the file named by `path` once every link in it is followed.
  char* (*realpath)(const char* path, char* resolved);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  // Gives `to` the POSIX access control list of `from`, where it has more than its mode
  // bits; 0 also where the file system keeps no such lists.
  int (*copyAccessList)(int from, int to);
  int (*fsync)(int fd);
  int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
  int (*unlinkat)(int folder, const char* name, int flags);
  ssize_t (*readlinkat)(int folder, const char* name, char* target, size_t size);
  // 1 when the open folder is on the system's process file system (/proc), else 0.
  int (*isProcFolder)(int folder);
};

// The calls in force; the real ones unless a test replaced some.
SystemCalls& Os();

// Restores the calls in force at its construction when it goes. For tests and fuzz
// targets only: the program never replaces a call.
class ScopedSystemCalls {
 public:
  ScopedSystemCalls() : saved_(Os()) {}
  ~ScopedSystemCalls() { Os() = saved_; }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls saved_;
};

// The Windows error code for an errno of a failed call on `path` (see error_codes.cpp).
int WindowsCodeFromErrno(int error, const char* path);

}  // namespace platform::posix
