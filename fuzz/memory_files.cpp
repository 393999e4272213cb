#include "fuzz/memory_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace fuzzing {

namespace {

using platform::posix::Os;

// Holds a path and not a file, so each call looks the file up again. Once the file is renamed or
// unlinked, its old descriptor no longer leads to it.
struct Descriptor {
  std::string path;  // the folder's own path for the folder
  std::size_t position = 0;
};

struct MemoryFile {
  std::string bytes;
  // 0 means not numbered yet; Disk hands out numbers from 1.
  ino_t inode = 0;
};

// The seam takes plain functions, so the files live here.
struct Disk {
  std::map<std::string, MemoryFile> files;
  std::map<int, Descriptor> descriptors;
  // Counts up and is not reused while this Disk lasts, so a closed number stays unknown and later
  // use of it gives EBADF.
  int nextDescriptor = 1000;
  ino_t nextInode = 1;
  std::size_t readPiece = 1 << 20;
};
Disk disk;

// The folder and the folders above it: "/" and "/memory".
bool IsFolder(const std::string& path) { return path == MemoryFiles::Folder || path == "/" || path == "."; }

int Failed(int error) {
  errno = error;
  return -1;
}

// The pointer stays good until that descriptor is closed, as adding to a std::map moves no other
// entry.
Descriptor* Find(int fd) {
  const auto found = disk.descriptors.find(fd);
  return found == disk.descriptors.end() ? nullptr : &found->second;
}

// Null for an unknown descriptor and also for a folder, which has no entry in `files`; Read, Write
// and Truncate answer EBADF to both.
MemoryFile* FileOf(int fd) {
  Descriptor* descriptor = Find(fd);
  if (descriptor == nullptr) return nullptr;
  const auto found = disk.files.find(descriptor->path);
  return found == disk.files.end() ? nullptr : &found->second;
}

int NewDescriptor(const std::string& path) {
  const int fd = disk.nextDescriptor++;
  disk.descriptors[fd] = {path, 0};
  return fd;
}

int Open(const char* path, int flags, mode_t) {
  if (IsFolder(path)) return (flags & (O_DIRECTORY | O_PATH)) != 0 ? NewDescriptor(path) : Failed(EISDIR);
  const bool exists = disk.files.count(path) != 0;
  if (!exists && (flags & O_CREAT) == 0) return Failed(ENOENT);
  if (exists && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return Failed(EEXIST);
  // Creates the entry when it is missing, so the refusals above must come first or a failed open
  // would leave an empty file behind.
  MemoryFile& file = disk.files[path];
  if (!exists) file.inode = disk.nextInode++;
  if ((flags & O_TRUNC) != 0) file.bytes.clear();
  return NewDescriptor(path);
}

// An unknown folder gives an empty path, which OpenAt and FileStatusAt turn into EBADF. The root
// is a case of its own so that "memory" in "/" becomes "/memory" and not "//memory".
std::string InFolder(int folder, const char* name) {
  Descriptor* descriptor = Find(folder);
  if (descriptor == nullptr) return {};
  if (std::string_view(name) == ".") return descriptor->path;
  return descriptor->path == "/" ? "/" + std::string(name) : descriptor->path + "/" + name;
}

int OpenAt(int folder, const char* name, int flags, mode_t mode) {
  const std::string path = InFolder(folder, name);
  return path.empty() ? Failed(EBADF) : Open(path.c_str(), flags, mode);
}

ssize_t Read(int fd, void* buffer, size_t size) {
  Descriptor* descriptor = Find(fd);
  MemoryFile* file = FileOf(fd);
  // A file found means the descriptor was found too, so `descriptor` needs no test of its own.
  if (file == nullptr) return Failed(EBADF);
  const std::string& bytes = file->bytes;
  // The inner min keeps the subtraction from wrapping round when Truncate has left the position
  // past the end. Ten bytes with a piece of 7 are read as 7, 3 and then 0, the end of the file.
  const std::size_t count =
      std::min({size, disk.readPiece, bytes.size() - std::min(bytes.size(), descriptor->position)});
  if (count > 0) std::memcpy(buffer, bytes.data() + descriptor->position, count);
  descriptor->position += count;
  return static_cast<ssize_t>(count);
}

ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
  MemoryFile* file = FileOf(fd);
  if (file == nullptr) return Failed(EBADF);
  const std::string& bytes = file->bytes;
  const std::size_t from = std::min(bytes.size(), static_cast<std::size_t>(offset));
  const std::size_t count = std::min({size, disk.readPiece, bytes.size() - from});
  if (count > 0) std::memcpy(buffer, bytes.data() + from, count);
  return static_cast<ssize_t>(count);
}

ssize_t Write(int fd, const void* buffer, size_t size) {
  Descriptor* descriptor = Find(fd);
  MemoryFile* file = FileOf(fd);
  if (file == nullptr) return Failed(EBADF);
  std::string& bytes = file->bytes;
  // Overwrites what is there and grows the file at its end: "XYZ" at position 4 of "abcdef" gives
  // "abcdXYZ" and position 7. The whole size is taken, so the caller meets no short write.
  bytes.replace(std::min(descriptor->position, bytes.size()), size, static_cast<const char*>(buffer), size);
  descriptor->position += size;
  return static_cast<ssize_t>(size);
}

int Close(int fd) { return disk.descriptors.erase(fd) == 1 ? 0 : Failed(EBADF); }

int StatusOf(const std::string& path, struct stat* status) {
  *status = {};
  // One device for everything, so files are told apart by their inode alone.
  status->st_dev = 1;
  if (IsFolder(path)) {
    status->st_mode = S_IFDIR | 0777;
    return 0;
  }
  const auto found = disk.files.find(path);
  if (found == disk.files.end()) return Failed(ENOENT);
  status->st_mode = S_IFREG | 0666;
  status->st_ino = found->second.inode;
  status->st_nlink = 1;
  status->st_uid = ::geteuid();
  status->st_gid = ::getegid();
  status->st_size = static_cast<off_t>(found->second.bytes.size());
  return 0;
}

int FileStatus(int fd, struct stat* status) {
  Descriptor* descriptor = Find(fd);
  return descriptor == nullptr ? Failed(EBADF) : StatusOf(descriptor->path, status);
}

int FileStatusAt(int folder, const char* name, struct stat* status, int) {
  const std::string path = InFolder(folder, name);
  return path.empty() ? Failed(EBADF) : StatusOf(path, status);
}

int PathStatus(const char* path, struct stat* status) { return StatusOf(path, status); }

// Grants the lock to any open descriptor and records nothing, so two descriptors can both lock one
// file.
int Lock(int fd, struct flock*) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int MountOf(int fd, unsigned long long* mount) {
  *mount = 1;
  return Find(fd) != nullptr ? 0 : Failed(EBADF);
}

// The path of an open file, as the system gives it for /proc/self/fd/N.
char* RealPath(const char* path, char* resolved) {
  constexpr std::string_view Held = "/proc/self/fd/";
  std::string result = path;
  if (result.rfind(Held, 0) == 0) {
    // "/proc/self/fd/1000" is looked up as descriptor 1000 and gives the path it was opened with.
    Descriptor* descriptor = Find(std::atoi(path + Held.size()));
    if (descriptor == nullptr) return Failed(ENOENT), nullptr;
    result = descriptor->path;
  }
  if (!IsFolder(result) && disk.files.count(result) == 0) return Failed(ENOENT), nullptr;
  // Copies the closing NUL too; `resolved` must be the caller's own buffer with room for it, as
  // none is allocated here.
  std::memcpy(resolved, result.c_str(), result.size() + 1);
  return resolved;
}

int Truncate(int fd, off_t length) {
  MemoryFile* file = FileOf(fd);
  if (file == nullptr) return Failed(EBADF);
  // Growing fills with zero bytes. Positions of open descriptors stay as they were.
  file->bytes.resize(static_cast<std::size_t>(length));
  return 0;
}

// Only checks the descriptor: StatusOf goes on reporting mode 0666, and the process's own user and
// group after ChangeOwner.
int ChangeMode(int fd, mode_t) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int ChangeOwner(int fd, uid_t, gid_t) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int CopyAccessList(int from, int to) { return Find(from) != nullptr && Find(to) != nullptr ? 0 : Failed(EBADF); }

int Sync(int fd) { return Find(fd) != nullptr ? 0 : Failed(EBADF); }

int RenameAt(int fromFolder, const char* from, int toFolder, const char* to) {
  const auto found = disk.files.find(InFolder(fromFolder, from));
  if (found == disk.files.end()) return Failed(ENOENT);
  // Taken out and erased before it is stored again, so that renaming a file to its own name does
  // not lose it. An existing target is replaced, and the inode moves with the bytes.
  MemoryFile moved = std::move(found->second);
  disk.files.erase(found);
  disk.files[InFolder(toFolder, to)] = std::move(moved);
  return 0;
}

int UnlinkAt(int folder, const char* name, int) {
  return disk.files.erase(InFolder(folder, name)) == 1 ? 0 : Failed(ENOENT);
}

// There are no links, and no system folders.
ssize_t ReadLinkAt(int, const char*, char*, size_t) { return Failed(EINVAL); }
int IsProcFolder(int) { return 0; }

}  // namespace

MemoryFiles::MemoryFiles() {
  disk = Disk{};
  Os() = platform::posix::SystemCalls{
      .open = &Open,
      .openat = &OpenAt,
      .read = &Read,
      .pread = &ReadAt,
      .write = &Write,
      .close = &Close,
      .fstat = &FileStatus,
      .fstatat = &FileStatusAt,
      .stat = &PathStatus,
      .lock = &Lock,
      .lockWaiting = &Lock,
      .mountOf = &MountOf,
      .realpath = &RealPath,
      .ftruncate = &Truncate,
      .fchmod = &ChangeMode,
      .fchown = &ChangeOwner,
      .copyAccessList = &CopyAccessList,
      .fsync = &Sync,
      .renameat = &RenameAt,
      .unlinkat = &UnlinkAt,
      .readlinkat = &ReadLinkAt,
      .isProcFolder = &IsProcFolder,
  };
}

MemoryFiles::~MemoryFiles() { disk = Disk{}; }

void MemoryFiles::Put(const std::string& path, std::string bytes) {
  MemoryFile& file = disk.files[path];
  // Only a new file is numbered; putting other bytes under the same path keeps its inode.
  if (file.inode == 0) file.inode = disk.nextInode++;
  file.bytes = std::move(bytes);
}

// The pointer refers to the Disk's own bytes and ends with the file's entry: on rename, unlink or
// the end of this object.
const std::string* MemoryFiles::Find(const std::string& path) const {
  const auto found = disk.files.find(path);
  return found == disk.files.end() ? nullptr : &found->second.bytes;
}

// Must be at least 1: with 0 each read would return 0 bytes, which looks like the end of the file.
void MemoryFiles::SetReadPiece(std::size_t piece) { disk.readPiece = piece; }

// Counts descriptors of folders as well as of files.
std::size_t MemoryFiles::OpenDescriptors() const { return disk.descriptors.size(); }

}  // namespace fuzzing
