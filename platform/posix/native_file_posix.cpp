#include <atomic>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pwd.h>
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

void RefuseIfBeingReplaced(int fd);

// A file this run is replacing already is its own: its lock would refuse it as another
// program's does.
int LockedForWriting(int fd) {
  try {
    RefuseIfBeingReplaced(fd);
  } catch (...) {
    Os().close(fd);
    throw;
  }
  if (!TakeSharingLock(fd, F_WRLCK)) CloseAndThrow(fd, code::SharingViolation);
  return fd;
}

// Which file a name or a descriptor stands for.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// Whether `name` in `folder`, itself and not a link's target, is the file `identity` stands for.
bool NameStillNames(int folder, const char* name, const Identity& identity) {
  struct stat status {};
  return Os().fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(status) == identity;
}

// ---------------------------------------------------------------- replacements under way
//
// What the check of a register and a program being stopped need to know of the
// replacements under way, kept where a signal handler may read it: plain fields, written
// before `taken` is set and after it is cleared.
struct UnderWay {
  volatile std::sig_atomic_t taken = 0;         // the identities below are valid
  volatile std::sig_atomic_t removable = 0;     // the collecting file is this run's to remove
  volatile std::sig_atomic_t originalMade = 0;  // the file replaced was made empty by this run
  int folder = -1;
  char collectorName[NAME_MAX + 1] = {};
  char originalName[NAME_MAX + 1] = {};
  Identity original;
  Identity collector;
};

constexpr int MaxUnderWay = 8;
UnderWay underWay[MaxUnderWay];

UnderWay& RecordUnderWay(int folder, const std::string& originalName, bool originalMade,
                         const std::string& collectorName, Identity original, Identity collector) {
  for (UnderWay& slot : underWay) {
    if (slot.taken) continue;
    slot.folder = folder;
    std::memcpy(slot.collectorName, collectorName.c_str(), collectorName.size() + 1);
    std::memcpy(slot.originalName, originalName.c_str(), originalName.size() + 1);
    slot.originalMade = originalMade ? 1 : 0;
    slot.original = original;
    slot.collector = collector;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.taken = 1;
    return slot;
  }
  ThrowFileError(code::TooManyOpenFiles);
}

void ForgetUnderWay(UnderWay& slot) {
  slot.removable = 0;
  slot.originalMade = 0;
  slot.taken = 0;
}

void RefuseIfBeingReplaced(int fd) {
  struct stat status {};
  if (Os().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const Identity identity = IdentityOf(status);
  for (const UnderWay& slot : underWay) {
    if (slot.taken && (slot.original == identity || slot.collector == identity)) throw FileError::OwnFileInUse();
  }
}

// A run that finds its file's name given to another file between opening and locking it
// (another run of ours replaced it just then) takes the new file instead, a few times.
constexpr int TakeAttempts = 5;

}  // namespace

// ---------------------------------------------------------------- replacing a file

struct Replacement {
  int original = -1;       // the file being replaced, held and locked until it is replaced
  struct stat status {};   // the original's, as taken
  int folder = -1;         // the original's folder, where its replacement lies
  std::string folderPath;  // for messages only
  std::string name;        // the original's name in its folder
  int collector = -1;      // the file collecting the new bytes, until it is closed
  std::string collectorName;
  Identity collectorIdentity;
  bool leftoverUntouched = false;  // a leftover taken over, not emptied yet
  bool inPlace = false;
  UnderWay* underWay = nullptr;

  bool originalCreated = false;  // the run made the file: a run that fails removes it

  std::string PathOf(const std::string& entry) const {
    if (folderPath.empty()) return entry;
    return folderPath.back() == '/' ? folderPath + entry : folderPath + "/" + entry;
  }
};

namespace {

// ---------------------------------------------------------------- following the script's path
//
// The script's path is followed one name at a time, each folder held before the next name
// in it is looked at, so that no folder can be swapped for a link between a look and its
// use. A link is followed only when it can be trusted: it is the runner's own or root's,
// or its owner cannot write the folder that holds it (and so could neither have put it
// there nor change it now). This is the system's rule for links in shared folders
// (protected_symlinks), applied whatever the system's setting, and to every folder that a
// link's owner may write: a run, an administrator's included, never writes where another
// user's link points.

constexpr int MostLinksFollowed = 40;  // as the system's own limit

// Whether the folder is one of the system's own (/proc), whose links only the system
// makes and only the system can follow.
bool InTheSystemsOwnFiles(int folder) { return Os().isProcFolder(folder) == 1; }

// A folder held while the path is followed, and its path as followed, for messages.
struct HeldFolder {
  int fd = -1;
  std::string shown;

  HeldFolder() = default;
  HeldFolder(int folder, std::string path) : fd(folder), shown(std::move(path)) {}
  HeldFolder(HeldFolder&& other) noexcept : fd(std::exchange(other.fd, -1)), shown(std::move(other.shown)) {}
  HeldFolder& operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
      if (fd >= 0) Os().close(fd);
      fd = std::exchange(other.fd, -1);
      shown = std::move(other.shown);
    }
    return *this;
  }
  ~HeldFolder() {
    if (fd >= 0) Os().close(fd);
  }
  int Release() { return std::exchange(fd, -1); }
  std::string PathOf(std::string_view name) const {
    if (shown.empty()) return std::string(name);
    return shown.back() == '/' ? shown + std::string(name) : shown + "/" + std::string(name);
  }
};

HeldFolder HoldStart(bool absolute) {
  const int fd = Os().open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) ThrowLastError();
  return {fd, absolute ? "/" : ""};
}

// Whether `link`, found in `folder`, may be followed (see above).
bool LinkIsTrusted(const struct stat& link, int folder) {
  const uid_t runner = ::geteuid();
  if (link.st_uid == runner || link.st_uid == 0) return true;
  struct stat holder {};
  if (Os().fstat(folder, &holder) != 0) return false;
  const bool ownerMayWrite = holder.st_uid == link.st_uid && (holder.st_mode & S_IWUSR) != 0;
  const bool othersMayWrite = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return !ownerMayWrite && !othersMayWrite;
}

// The target of the link held at `link`, refused with the link's name when it cannot be trusted.
std::string TrustedTarget(int link, const HeldFolder& folder, const std::string& name) {
  struct stat status {};
  if (Os().fstat(link, &status) != 0) ThrowLastError();
  if (!LinkIsTrusted(status, folder.fd)) ThrowFileError(code::AccessDenied, folder.PathOf(name));
  char target[PATH_MAX];
  const ssize_t length = Os().readlinkat(link, "", target, sizeof target);
  if (length < 0) ThrowLastError();
  if (static_cast<std::size_t>(length) >= sizeof target) ThrowFileError(code::PathNotFound);
  return {target, static_cast<std::size_t>(length)};
}

// The names of `path`, in order; "." and empty names left out.
std::vector<std::string> NamesOf(std::string_view path) {
  std::vector<std::string> names;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    if (!name.empty() && name != ".") names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return names;
}

// A path being followed: the folder reached, and the names still to follow.
class PathWalk {
 public:
  explicit PathWalk(const std::string& path) : folder_(HoldStart(!path.empty() && path[0] == '/')) {
    names_ = NamesOf(path);
    // A path that names a folder ("x/", "/") has no file at its end.
    if (names_.empty() || path.back() == '/' || names_.back() == "..") ThrowFileError(code::AccessDenied);
  }

  // Follows the folders up to the last name: the folder that holds it, and the name.
  void ToLastFolder() {
    while (names_.size() > 1) {
      const std::string name = names_.front();
      names_.erase(names_.begin());
      Step(name);
    }
  }
  const std::string& LastName() const { return names_.back(); }
  HeldFolder& Folder() { return folder_; }

  // The last name turned out to be a link, held at `link`: its target, when trusted,
  // takes its place, to be followed in turn.
  void FollowLastLink(int link) {
    const std::string name = names_.back();
    names_.pop_back();
    Follow(TrustedTarget(link, folder_, name));
    if (names_.empty() || names_.back() == "..") ThrowFileError(code::AccessDenied);
  }

 private:
  void Step(const std::string& name) {
    // The system's own links (/proc/self, /proc/self/fd/1) are followed by the system.
    const int follow = InTheSystemsOwnFiles(folder_.fd) ? 0 : O_NOFOLLOW;
    const int next = Os().openat(folder_.fd, name.c_str(), O_PATH | follow | O_CLOEXEC, 0);
    if (next < 0) ThrowFileError(errno == ENOENT ? code::PathNotFound : posix::WindowsCodeFromErrno(errno, nullptr));
    HeldFolder held(next, folder_.PathOf(name));
    struct stat status {};
    if (Os().fstat(next, &status) != 0) ThrowLastError();
    if (S_ISLNK(status.st_mode)) return Follow(TrustedTarget(next, folder_, name));
    if (!S_ISDIR(status.st_mode)) ThrowFileError(code::PathNotFound);
    folder_ = std::move(held);
  }

  void Follow(const std::string& target) {
    if (++linksFollowed_ > MostLinksFollowed) ThrowFileError(code::PathNotFound);
    std::vector<std::string> names = NamesOf(target);
    if (!target.empty() && target[0] == '/') folder_ = HoldStart(true);
    names_.insert(names_.begin(), names.begin(), names.end());
  }

  HeldFolder folder_;
  std::vector<std::string> names_;
  int linksFollowed_ = 0;
};

// The held folder opened for what a folder's descriptor must do besides naming files in
// it: be synced after the rename.
int OpenForSyncing(const HeldFolder& folder) {
  const int fd = Os().openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) ThrowLastError(folder.shown.c_str());
  return fd;
}

// A file on disk opened through one of the system's links (/dev/stdout to a file) is
// replaced in its own folder: the walk goes there, by the path the system gives the open
// file, under the same rules for links; the caller then checks that the name it reaches
// names the file held.
void WalkToTheFileItNames(PathWalk& walk, int fd) {
  struct stat status {};
  if (Os().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  char resolved[PATH_MAX];
  const std::string held = "/proc/self/fd/" + std::to_string(fd);
  if (Os().realpath(held.c_str(), resolved) == nullptr) return;
  walk = PathWalk(resolved);
  walk.ToLastFolder();
}

// Opens the script's file for writing, creating it empty when it is missing, and tells
// which; the walk then holds its folder.
int OpenScript(PathWalk& walk, bool& created) {
  walk.ToLastFolder();
  for (;;) {
    const char* name = walk.LastName().c_str();
    // A link of the system's own (/dev/stdout's /proc/self/fd/1) names an open file that no
    // path reaches: the system follows it.
    if (InTheSystemsOwnFiles(walk.Folder().fd)) {
      created = false;
      const int fd = Os().openat(walk.Folder().fd, name, O_WRONLY | O_CLOEXEC, 0);
      if (fd < 0) ThrowFileError(posix::WindowsCodeFromErrno(errno, walk.Folder().PathOf(name).c_str()));
      WalkToTheFileItNames(walk, fd);
      return fd;
    }
    int fd = Os().openat(walk.Folder().fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = Os().openat(walk.Folder().fd, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != ELOOP) ThrowFileError(posix::WindowsCodeFromErrno(errno, walk.Folder().PathOf(name).c_str()));
    const int link = Os().openat(walk.Folder().fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (link < 0) ThrowLastError();
    try {
      walk.FollowLastLink(link);
    } catch (...) {
      Os().close(link);
      throw;
    }
    Os().close(link);
    walk.ToLastFolder();
  }
}

// Refuses, before anything is written, a file whose replacement could not take its place.
void MakeSureItCanBeReplaced(const Replacement& r) {
  // Read-only is read-only for everyone, root included.
  if ((r.status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowFileError(code::AccessDenied);
  struct stat folderStatus {};
  if (Os().fstat(r.folder, &folderStatus) != 0) ThrowLastError();
  // In a sticky folder (/tmp, a shared folder) only the file's or the folder's owner may
  // put another file in its place.
  const uid_t runner = ::geteuid();
  if ((folderStatus.st_mode & S_ISVTX) != 0 && runner != 0 && runner != r.status.st_uid &&
      runner != folderStatus.st_uid) {
    ThrowFileError(code::AccessDenied);
  }
  // A file mounted over its name (a bind mount) cannot be renamed over.
  unsigned long long fileMount = 0, folderMount = 0;
  if (Os().mountOf(r.original, &fileMount) == 0 && Os().mountOf(r.folder, &folderMount) == 0 &&
      fileMount != folderMount) {
    ThrowFileError(code::SharingViolation);
  }
}

// Anything at the collecting file's name that is not a leftover of this program: a
// link, a folder, a device, another user's file, a file with other names.
bool IsInTheWay(int error) {
  return error == ELOOP || error == EISDIR || error == ENXIO || error == ENODEV || error == EACCES || error == EPERM ||
         error == ETXTBSY || error == EOPNOTSUPP || error == EWOULDBLOCK;
}

// The user's login name, or their number where the system has no name for it.
std::string UserName(uid_t user) {
  struct passwd entry {};
  struct passwd* found = nullptr;
  char strings[1024];
  if (::getpwuid_r(user, &entry, strings, sizeof strings, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(user);
}

// A file left at the collecting name by a run that did not finish: taken over only when
// it is a plain file of the runner's own, which no one is reading.
int TakeLeftover(const Replacement& r) {
  const std::string shown = r.PathOf(r.collectorName);
  const int fd = Os().openat(r.folder, r.collectorName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    const int error = errno;
    struct stat status {};
    if (Os().fstatat(r.folder, r.collectorName.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
        status.st_uid != ::geteuid()) {
      ThrowFileError(code::AccessDenied, shown, UserName(status.st_uid));
    }
    if (IsInTheWay(error)) ThrowFileError(code::AccessDenied, shown);
    errno = error;
    ThrowLastError(shown.c_str());
  }
  struct stat status {};
  if (Os().fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
    Os().close(fd);
    ThrowFileError(code::AccessDenied, shown);
  }
  if (status.st_uid != ::geteuid()) {
    Os().close(fd);
    ThrowFileError(code::AccessDenied, shown, UserName(status.st_uid));
  }
  // A leftover that a run is reading (as its register) is in use, as the script would be.
  if (!TakeSharingLock(fd, F_WRLCK)) CloseAndThrow(fd, code::SharingViolation);
  if (!NameStillNames(r.folder, r.collectorName.c_str(), IdentityOf(status))) {
    Os().close(fd);
    ThrowFileError(code::SharingViolation, shown);
  }
  return fd;
}

// Creates the file that collects the new bytes beside the original, or takes over the
// leftover of a run that did not finish. Creating afresh never follows a link.
void TakeCollector(Replacement& r, std::string_view suffix) {
  r.collectorName = r.name + std::string(suffix);
  if (r.collectorName.size() > NAME_MAX) ThrowFileError(code::PathNotFound);
  const int fresh =
      Os().openat(r.folder, r.collectorName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fresh < 0 && errno != EEXIST) ThrowLastError(r.PathOf(r.collectorName).c_str());
  r.leftoverUntouched = fresh < 0;
  r.collector = fresh >= 0 ? fresh : TakeLeftover(r);
  struct stat status {};
  if (Os().fstat(r.collector, &status) != 0) ThrowLastError();
  r.collectorIdentity = IdentityOf(status);
  r.underWay =
      &RecordUnderWay(r.folder, r.name, r.originalCreated, r.collectorName, IdentityOf(r.status), r.collectorIdentity);
  r.underWay->removable = !r.leftoverUntouched;
  // A leftover is locked already, as it was taken over.
  if (fresh >= 0 && !TakeSharingLock(r.collector, F_WRLCK)) ThrowFileError(code::SharingViolation);
}

// The replacement is the same file to its users: its access list, its mode (without
// set-user and set-group bits) and its owner and group. A run that may not give it the
// owner and group is refused.
void GiveCollectorTheOriginalsRights(const Replacement& r) {
  if (Os().copyAccessList(r.original, r.collector) != 0) ThrowLastError();
  if (Os().fchmod(r.collector, r.status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX)) != 0) ThrowLastError();
  struct stat status {};
  if (Os().fstat(r.collector, &status) != 0) ThrowLastError();
  if ((status.st_uid != r.status.st_uid || status.st_gid != r.status.st_gid) &&
      Os().fchown(r.collector, r.status.st_uid, r.status.st_gid) != 0) {
    ThrowFileError(code::AccessDenied);
  }
}

void SyncOrThrow(int fd) {
  // Some devices and file systems cannot be synced; they have nothing more to write.
  if (Os().fsync(fd) != 0 && errno != EINVAL) ThrowLastError();
}

}  // namespace

// Removes `name` from `folder` when it still names the file `identity` stands for: never
// a file that someone put at the name meanwhile.
void RemoveIfStillNamed(int folder, const char* name, const Identity& identity) {
  if (NameStillNames(folder, name, identity)) Os().unlinkat(folder, name, 0);
}

void AbandonReplacement::operator()(Replacement* r) const noexcept {
  if (r->underWay != nullptr) {
    const bool removable = r->underWay->removable != 0;
    ForgetUnderWay(*r->underWay);
    if (removable && !r->inPlace) RemoveIfStillNamed(r->folder, r->collectorName.c_str(), r->collectorIdentity);
  }
  // A run that fails leaves no script where there was none.
  if (r->originalCreated && !r->inPlace && r->folder >= 0) {
    RemoveIfStillNamed(r->folder, r->name.c_str(), IdentityOf(r->status));
  }
  for (const int fd : {r->collector, r->original, r->folder}) {
    if (fd >= 0) Os().close(fd);
  }
  delete r;
}

ReplacingTarget OpenForReplacing(const std::string& path, std::string_view replacementSuffix) {
  for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
    PathWalk walk(path);
    bool created = false;
    const int fd = LockedForWriting(OpenScript(walk, created));
    ReplacementHold r(new Replacement);
    r->original = fd;
    r->originalCreated = created;
    if (Os().fstat(fd, &r->status) != 0) ThrowLastError();
    if (!S_ISREG(r->status.st_mode)) {
      r->original = -1;
      return {nullptr, fd};
    }
    r->name = walk.LastName();
    r->folderPath = walk.Folder().shown;
    r->folder = OpenForSyncing(walk.Folder());
    // The name given to another file between the open and the lock: taken again.
    if (!NameStillNames(r->folder, r->name.c_str(), IdentityOf(r->status))) continue;
    MakeSureItCanBeReplaced(*r);
    TakeCollector(*r, replacementSuffix);
    GiveCollectorTheOriginalsRights(*r);
    return {std::move(r), 0};
  }
  ThrowFileError(code::SharingViolation, path);
}

File ReplacementFile(Replacement& r) {
  if (r.leftoverUntouched) {
    if (Os().ftruncate(r.collector, 0) != 0) ThrowLastError();
    r.leftoverUntouched = false;
    r.underWay->removable = 1;
  }
  return r.collector;
}

void CompleteReplacement(ReplacementHold hold) {
  Replacement& r = *hold;
  ReplacementFile(r);
  SyncOrThrow(r.collector);
  const int collector = r.collector;
  r.collector = -1;
  Close(collector);
  // Only what this run took and wrote changes places: a name given meanwhile to another
  // file (a link, someone else's file) fails the run and leaves both as they are.
  if (!NameStillNames(r.folder, r.collectorName.c_str(), r.collectorIdentity)) {
    ThrowFileError(code::SharingViolation, r.PathOf(r.collectorName));
  }
  if (!NameStillNames(r.folder, r.name.c_str(), IdentityOf(r.status))) {
    ThrowFileError(code::SharingViolation, r.PathOf(r.name));
  }
  if (Os().renameat(r.folder, r.collectorName.c_str(), r.folder, r.name.c_str()) != 0) {
    ThrowLastError(r.PathOf(r.name).c_str());
  }
  r.inPlace = true;
  r.underWay->originalMade = 0;
  // The new name is on the disk only when the folder is.
  SyncOrThrow(r.folder);
}

namespace {

void RemoveNowIfStillNamed(int folder, const char* name, const Identity& identity) noexcept {
  struct stat status {};
  if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(status) == identity) {
    ::unlinkat(folder, name, 0);
  }
}

}  // namespace

void AbandonReplacementsNow() noexcept {
  for (UnderWay& slot : underWay) {
    if (!slot.taken) continue;
    if (slot.removable) RemoveNowIfStillNamed(slot.folder, slot.collectorName, slot.collector);
    if (slot.originalMade) RemoveNowIfStillNamed(slot.folder, slot.originalName, slot.original);
    slot.removable = 0;
    slot.originalMade = 0;
  }
}

// ---------------------------------------------------------------- plain files

File OpenForReading(const std::string& path) {
  const int fd = OpenOrThrow(path, O_RDONLY);
  if (IsFolder(fd)) CloseAndThrow(fd, code::AccessDenied);
  try {
    // A file this run is replacing is its own, whose lock would refuse the reading too.
    RefuseIfBeingReplaced(fd);
  } catch (...) {
    Os().close(fd);
    throw;
  }
  if (!TakeSharingLock(fd, F_RDLCK)) CloseAndThrow(fd, code::SharingViolation);
  return fd;
}

File StandardInput() {
  RefuseIfBeingReplaced(STDIN_FILENO);
  return STDIN_FILENO;
}

File StandardOutput() { return STDOUT_FILENO; }

bool OthersMayReadOrWrite(File file) {
  struct stat status {};
  return Os().fstat(Descriptor(file), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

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

std::optional<std::uint64_t> SizeOnDisk(File file) {
  struct stat status {};
  if (Os().fstat(Descriptor(file), &status) != 0) ThrowLastError();
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::size_t ReadAt(File file, std::uint64_t offset, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = Os().pread(Descriptor(file), buffer, size, static_cast<off_t>(offset));
  } while (count < 0 && errno == EINTR);
  if (count < 0) ThrowLastError();
  return static_cast<std::size_t>(count);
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
