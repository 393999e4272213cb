#include "platform/posix/system_calls.h"

#include <cstdio>

#include <unistd.h>

namespace platform::posix {

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int LockRange(int fd, struct flock* range) { return ::fcntl(fd, F_OFD_SETLK, range); }

SystemCalls RealCalls() {
  return SystemCalls{&OpenFile,  &::read,      &::write,  &::close, &::fstat,     &::stat,
                     &LockRange, &::ftruncate, &::fchmod, &::fsync, &std::rename, &::unlink};
}

}  // namespace

SystemCalls& Os() {
  static SystemCalls calls = RealCalls();
  return calls;
}

}  // namespace platform::posix
