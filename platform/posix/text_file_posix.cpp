#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "file_error.h"
#include "system_calls.h"
#include "text_file.h"

namespace platform {

namespace {

using posix::Os;

constexpr std::size_t BufferSize = 64 * 1024;

[[noreturn]] void ThrowLastError(const char* path = nullptr) {
  ThrowFileError(posix::WindowsCodeFromErrno(errno, path));
}

void RefuseOverlongPath(const std::string& path) {
  if (path.size() > MaxPathLength) ThrowFileError(code::PathNotFound);
}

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

bool IsRegularFile(int fd) {
  struct stat status {};
  return Os().fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Closes a descriptor on a path that has already failed; the first failure is the one reported.
void CloseAfterFailure(int fd) {
  const int saved = errno;
  Os().close(fd);
  errno = saved;
}

}  // namespace

// ---------------------------------------------------------------- input

struct InputTextFile::Handle {
  int fd = -1;
  bool ownsDescriptor = false;
  bool atPhysicalEnd = false;
  std::vector<char> buffer = std::vector<char>(BufferSize);
  std::size_t begin = 0;
  std::size_t end = 0;
};

InputTextFile::InputTextFile() = default;

InputTextFile::~InputTextFile() {
  if (handle_ && handle_->ownsDescriptor) Os().close(handle_->fd);
}

void InputTextFile::Open(const std::string& path) {
  auto handle = std::make_unique<Handle>();
  if (path.empty()) {
    handle->fd = STDIN_FILENO;
  } else {
    RefuseOverlongPath(path);
    const int fd = OpenOrThrow(path, O_RDONLY);
    if (IsFolder(fd)) {
      Os().close(fd);
      ThrowFileError(code::AccessDenied);
    }
    if (!TakeSharingLock(fd, F_RDLCK)) {
      Os().close(fd);
      ThrowFileError(code::SharingViolation);
    }
    handle->fd = fd;
    handle->ownsDescriptor = true;
  }
  handle_ = std::move(handle);
}

std::string_view InputTextFile::Buffered() {
  Handle& h = *handle_;
  if (h.begin == h.end && !h.atPhysicalEnd) {
    ssize_t count;
    do {
      count = Os().read(h.fd, h.buffer.data(), h.buffer.size());
    } while (count < 0 && errno == EINTR);
    // A writer that went away mid-stream ends the file; it is not a failure.
    if (count < 0 && errno != EPIPE) ThrowLastError();
    h.begin = 0;
    h.end = count > 0 ? static_cast<std::size_t>(count) : 0;
    h.atPhysicalEnd = count <= 0;
  }
  return {h.buffer.data() + h.begin, h.end - h.begin};
}

void InputTextFile::Consume(std::size_t count) { handle_->begin += count; }

void InputTextFile::Close() {
  std::unique_ptr<Handle> handle = std::move(handle_);
  if (handle && handle->ownsDescriptor && Os().close(handle->fd) != 0) ThrowLastError();
}

bool InputTextFile::IsOpen() const { return handle_ != nullptr; }

// ---------------------------------------------------------------- output

struct OutputTextFile::Handle {
  int fd = -1;
  std::string buffer;
};

namespace {

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = Os().write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowLastError();
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

OutputTextFile::OutputTextFile() = default;

OutputTextFile::~OutputTextFile() {
  if (!handle_) return;
  try {
    Flush();
  } catch (const FileError&) {
    // Closing quietly: the failure that ended the run is the one the user reads.
  }
  Os().close(handle_->fd);
}

void OutputTextFile::Create(const std::string& path) {
  RefuseOverlongPath(path);
  // Not truncated at opening: a file that another program is reading must be left whole.
  const int fd = OpenOrThrow(path, O_WRONLY | O_CREAT);
  if (!TakeSharingLock(fd, F_WRLCK)) {
    Os().close(fd);
    ThrowFileError(code::SharingViolation);
  }
  if (IsRegularFile(fd) && Os().ftruncate(fd, 0) != 0) {
    CloseAfterFailure(fd);
    ThrowLastError();
  }
  handle_ = std::make_unique<Handle>();
  handle_->fd = fd;
  handle_->buffer.reserve(BufferSize);
}

void OutputTextFile::Write(std::string_view bytes) {
  std::string& buffer = handle_->buffer;
  if (buffer.size() + bytes.size() > BufferSize) {
    Flush();
    if (bytes.size() >= BufferSize) {
      WriteAll(handle_->fd, bytes.data(), bytes.size());
      return;
    }
  }
  buffer.append(bytes);
}

void OutputTextFile::Flush() {
  std::string& buffer = handle_->buffer;
  if (buffer.empty()) return;
  // What could not be written is dropped, so that closing after a full disk does not try again.
  struct ClearOnExit {
    std::string& bytes;
    ~ClearOnExit() { bytes.clear(); }
  } clearOnExit{buffer};
  WriteAll(handle_->fd, buffer.data(), buffer.size());
}

void OutputTextFile::Close() {
  if (!handle_) return;
  const int fd = handle_->fd;
  try {
    Flush();
  } catch (...) {
    handle_.reset();
    Os().close(fd);
    throw;
  }
  handle_.reset();
  if (Os().close(fd) != 0) ThrowLastError();
}

bool OutputTextFile::IsOpen() const { return handle_ != nullptr; }

}  // namespace platform
