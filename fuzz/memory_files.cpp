#include "fuzz/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fuzzing {

namespace {

using platform::posix::Os;

struct Descriptor {
  std::string path;
  std::size_t position = 0;
};

// The seam takes plain functions, so the files live here.
struct Disk {
  std::map<std::string, std::string> files;
  std::map<int, Descriptor> descriptors;
  int nextDescriptor = 1000;
  std::size_t readPiece = 1 << 20;
};
Disk disk;

bool IsFolder(const char* path) { return std::strcmp(path, MemoryFiles::Folder) == 0; }

int Failed(int error) {
  errno = error;
  return -1;
}

Descriptor* Find(int fd) {
  const auto found = disk.descriptors.find(fd);
  return found == disk.descriptors.end() ? nullptr : &found->second;
}

int Open(const char* path, int flags, mode_t) {
  const bool exists = disk.files.count(path) != 0;
  if (IsFolder(path)) return Failed(EISDIR);
  if (!exists && (flags & O_CREAT) == 0) return Failed(ENOENT);
  if (exists && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return Failed(EEXIST);
  if (!exists || (flags & O_TRUNC) != 0) disk.files[path].clear();
  const int fd = disk.nextDescriptor++;
  disk.descriptors[fd] = {path, 0};
  return fd;
}

ssize_t Read(int fd, void* buffer, size_t size) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return Failed(EBADF);
  const std::string& bytes = disk.files[descriptor->path];
  const std::size_t count =
      std::min({size, disk.readPiece, bytes.size() - std::min(bytes.size(), descriptor->position)});
  if (count > 0) std::memcpy(buffer, bytes.data() + descriptor->position, count);
  descriptor->position += count;
  return static_cast<ssize_t>(count);
}

ssize_t Write(int fd, const void* buffer, size_t size) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return Failed(EBADF);
  std::string& bytes = disk.files[descriptor->path];
  bytes.replace(std::min(descriptor->position, bytes.size()), size, static_cast<const char*>(buffer), size);
  descriptor->position += size;
  return static_cast<ssize_t>(size);
}

int Close(int fd) { return disk.descriptors.erase(fd) == 1 ? 0 : Failed(EBADF); }

int StatusOf(const std::string* bytes, bool folder, struct stat* status) {
  *status = {};
  if (folder) {
    status->st_mode = S_IFDIR | 0777;
    return 0;
  }
  if (bytes == nullptr) return Failed(ENOENT);
  status->st_mode = S_IFREG | 0666;
  status->st_size = static_cast<off_t>(bytes->size());
  return 0;
}

int FileStatus(int fd, struct stat* status) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return Failed(EBADF);
  return StatusOf(&disk.files[descriptor->path], false, status);
}

int PathStatus(const char* path, struct stat* status) {
  const auto found = disk.files.find(path);
  return StatusOf(found == disk.files.end() ? nullptr : &found->second, IsFolder(path), status);
}

int Lock(int fd, struct flock*) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int Truncate(int fd, off_t length) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return Failed(EBADF);
  disk.files[descriptor->path].resize(static_cast<std::size_t>(length));
  return 0;
}

int ChangeMode(int fd, mode_t) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int Sync(int fd) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int Rename(const char* from, const char* to) {
  const auto found = disk.files.find(from);
  if (found == disk.files.end()) return Failed(ENOENT);
  std::string bytes = std::move(found->second);
  disk.files.erase(found);
  disk.files[to] = std::move(bytes);
  return 0;
}

int Unlink(const char* path) { return disk.files.erase(path) == 1 ? 0 : Failed(ENOENT); }

}  // namespace

MemoryFiles::MemoryFiles() {
  disk = Disk{};
  Os() = platform::posix::SystemCalls{&Open, &Read,     &Write,      &Close, &FileStatus, &PathStatus,
                                      &Lock, &Truncate, &ChangeMode, &Sync,  &Rename,     &Unlink};
}

MemoryFiles::~MemoryFiles() { disk = Disk{}; }

void MemoryFiles::Put(const std::string& path, std::string bytes) { disk.files[path] = std::move(bytes); }

const std::string* MemoryFiles::Find(const std::string& path) const {
  const auto found = disk.files.find(path);
  return found == disk.files.end() ? nullptr : &found->second;
}

void MemoryFiles::SetReadPiece(std::size_t piece) { disk.readPiece = piece; }

std::size_t MemoryFiles::OpenDescriptors() const { return disk.descriptors.size(); }

}  // namespace fuzzing
