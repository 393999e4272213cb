// How a failed call's errno becomes the Windows error code that the user reads.
//
//   errno                         code  text
//   ENOENT, folder exists           2   File not found
//   ENOENT, folder missing          3   Invalid filename
//   ENOTDIR, ENAMETOOLONG, ELOOP    3   Invalid filename
//   EMFILE, ENFILE                  4   Too many open files
//   EACCES, EPERM, EISDIR           5   File access denied
//   EBADF                           6   I/O error 6   (no standard input)
//   ENOMEM                          8   I/O error 8
//   EROFS                          19   I/O error 19  (write protected)
//   ENXIO, ENODEV                  21   I/O error 21  (device not ready)
//   EAGAIN, ETXTBSY, EBUSY         32   I/O error 32  (in use by another program)
//   EEXIST                         80   I/O error 80
//   EINVAL                         87   I/O error 87
//   EPIPE                         109   I/O error 109 (broken pipe)
//   ENOSPC, EDQUOT                112   I/O error 112 (disk full)
//   EFBIG                         223   I/O error 223 (file too large)
//   EIO                          1117   I/O error 1117 (device I/O error)
//   any other errno       10000+errno   I/O error 10000+errno
#include <cerrno>
#include <string>

#include "platform/file_error.h"
#include "platform/posix/system_calls.h"

namespace platform::posix {

namespace {

bool FolderOfPathExists(const char* path) {
  std::string folder(path);
  const auto slash = folder.find_last_of('/');
  if (slash == std::string::npos) return true;  // the current folder
  folder.resize(slash == 0 ? 1 : slash);
  struct stat status {};
  return Os().stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int WindowsCodeFromErrno(int error, const char* path) {
  switch (error) {
    case ENOENT: return path != nullptr && FolderOfPathExists(path) ? code::FileNotFound : code::PathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return code::PathNotFound;
    case EMFILE:
    case ENFILE: return code::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return code::AccessDenied;
    case EBADF: return code::InvalidHandle;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case ENXIO:
    case ENODEV: return 21;
    case EAGAIN:
    case ETXTBSY:
    case EBUSY: return code::SharingViolation;
    case EEXIST: return 80;
    case EINVAL: return 87;
    case EPIPE: return code::BrokenPipe;
    case ENOSPC:
    case EDQUOT: return code::DiskFull;
    case EFBIG: return 223;
    case EIO: return code::DeviceError;
    default: return 10000 + error;
  }
}

}  // namespace platform::posix
