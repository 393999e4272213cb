#include "platform/posix/system_calls.h"

#include <acl/libacl.h>
#include <linux/magic.h>
#include <sys/acl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform::posix {

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int OpenInFolder(int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); }
int LockRange(int fd, struct flock* range) { return ::fcntl(fd, F_OFD_SETLK, range); }
int LockRangeWaiting(int fd, struct flock* range) { return ::fcntl(fd, F_OFD_SETLKW, range); }

int MountOf(int fd, unsigned long long* mount) {
  struct statx status {};
  // The empty name with AT_EMPTY_PATH asks about fd itself. statx can succeed without filling the
  // mount field, hence the look at the mask.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || (status.stx_mask & STATX_MNT_ID) == 0) return -1;
  *mount = status.stx_mnt_id;
  return 0;
}

int CopyAccessList(int from, int to) {
  const acl_t list = ::acl_get_fd(from);
  if (list == nullptr) return errno == ENOTSUP ? 0 : -1;
  // A list that says no more than the mode bits is carried by the mode itself.
  const int result = ::acl_equiv_mode(list, nullptr) == 0 ? 0 : ::acl_set_fd(to, list);
  ::acl_free(list);
  return result;
}

int IsProcFolder(int folder) {
  struct statfs system {};
  // A failed fstatfs counts as not being /proc.
  return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC ? 1 : 0;
}

SystemCalls RealCalls() {
  return SystemCalls{
      .open = &OpenFile,
      .openat = &OpenInFolder,
      .read = &::read,
      .pread = &::pread,
      .write = &::write,
      .close = &::close,
      .fstat = &::fstat,
      .fstatat = &::fstatat,
      .stat = &::stat,
      .lock = &LockRange,
      .lockWaiting = &LockRangeWaiting,
      .mountOf = &MountOf,
      .realpath = &::realpath,
      .ftruncate = &::ftruncate,
      .fchmod = &::fchmod,
      .fchown = &::fchown,
      .copyAccessList = &CopyAccessList,
      .fsync = &::fsync,
      .renameat = &::renameat,
      .unlinkat = &::unlinkat,
      .readlinkat = &::readlinkat,
      .isProcFolder = &IsProcFolder,
  };
}

}  // namespace

SystemCalls& Os() {
  // Built at the first call, so code running during static initialization can use it too.
  static SystemCalls calls = RealCalls();
  return calls;
}

}  // namespace platform::posix
