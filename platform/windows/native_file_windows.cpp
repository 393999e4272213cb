// Files on Windows: the sharing rules and error codes are the system's own.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/detail/native_file.h"
#include "platform/file_error.h"
#include "platform/windows/system_calls.h"

namespace platform::native {

namespace {

using windows::Os;

constexpr DWORD LargestPiece = 1 << 20;

[[noreturn]] void ThrowLastError() { ThrowFileError(static_cast<int>(GetLastError())); }

HANDLE AsHandle(File file) { return reinterpret_cast<HANDLE>(file); }
File AsFile(HANDLE handle) { return reinterpret_cast<File>(handle); }

// A final path as the system gives it, "\\?\C:\..." or "\\?\UNC\server\...", in the form
// that other calls take.
std::string WithoutLongPathPrefix(std::string path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\" + path.substr(7);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// Which file a handle stands for.
struct Identity {
  ULONGLONG volume = 0;
  FILE_ID_128 file{};

  // A handle the program was given (its standard input) may not tell its volume; its file
  // number then decides.
  bool operator==(const Identity& other) const {
    return (volume == other.volume || volume == 0 || other.volume == 0) &&
           std::memcmp(file.Identifier, other.file.Identifier, sizeof file.Identifier) == 0;
  }
};

bool IdentityOf(HANDLE file, Identity& identity) {
  FILE_ID_INFO information{};
  if (!Os().getFileInformationByHandleEx(file, FileIdInfo, &information, sizeof information)) return false;
  identity = {information.VolumeSerialNumber, information.FileId};
  return true;
}

// Whether `path`, itself and not a link's target, is the file `identity` stands for.
// Asking for its attributes only never meets another program's sharing rules.
bool PathStillNames(const std::string& path, const Identity& identity) {
  const HANDLE file =
      Os().createFile(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  Identity named;
  const bool same = IdentityOf(file, named) && named == identity;
  Os().closeHandle(file);
  return same;
}

// ---------------------------------------------------------------- replacements under way
//
// What the check of a register and a program being stopped need to know of the
// replacements under way. The console's stop runs on a thread of its own: it takes the
// lock and keeps it while the program ends, so that no rename starts meanwhile.
struct UnderWay {
  bool taken = false;
  bool removable = false;  // the collecting file is this run's to remove
  HANDLE collectorFile = INVALID_HANDLE_VALUE;
  HANDLE madeOriginal = INVALID_HANDLE_VALUE;  // the file replaced, made empty by this run
  Identity original;
  Identity collector;
};

SRWLOCK underWayLock = SRWLOCK_INIT;
constexpr int MaxUnderWay = 8;
UnderWay underWay[MaxUnderWay];

class UnderWayGuard {
 public:
  UnderWayGuard() { AcquireSRWLockExclusive(&underWayLock); }
  ~UnderWayGuard() { ReleaseSRWLockExclusive(&underWayLock); }
  UnderWayGuard(const UnderWayGuard&) = delete;
  UnderWayGuard& operator=(const UnderWayGuard&) = delete;
};

void RefuseIfBeingReplaced(HANDLE file) {
  Identity identity;
  if (Os().getFileType(file) != FILE_TYPE_DISK || !IdentityOf(file, identity)) return;
  UnderWayGuard guard;
  for (const UnderWay& slot : underWay) {
    if (slot.taken && (slot.original == identity || slot.collector == identity)) throw FileError::OwnFileInUse();
  }
}

bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return Os().setFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Another run of ours that opened the file in the moment between the release of the
// original and the rename lets it go again as soon as it meets the collecting file in use.
constexpr int RenameAttempts = 100;
constexpr DWORD RenamePauseMs = 20;

}  // namespace

// ---------------------------------------------------------------- replacing a file

struct Replacement {
  HANDLE original = INVALID_HANDLE_VALUE;  // held, so that no other run can take it
  bool originalMade = false;               // the run made it: a run that fails removes it
  Identity originalIdentity;
  std::string finalPath;  // the original's path once links are followed
  HANDLE collector = INVALID_HANDLE_VALUE;
  std::string collectorPath;
  Identity collectorIdentity;
  bool leftoverUntouched = false;
  bool inPlace = false;
  UnderWay* underWay = nullptr;
};

namespace {

// Holds the file for writing: other programs may read it meanwhile, but no other run of
// ours (nor any program that would write it) can take it. A missing one is made empty,
// with the right to remove it again, and `made` says so.
HANDLE OpenOriginal(const std::string& path, bool& made) {
  constexpr DWORD Sharing = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE file = Os().createFile(path.c_str(), GENERIC_WRITE | READ_CONTROL | DELETE, Sharing, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  made = file != INVALID_HANDLE_VALUE;
  if (!made && GetLastError() == ERROR_FILE_EXISTS) {
    file = Os().createFile(path.c_str(), GENERIC_WRITE | READ_CONTROL, Sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) ThrowLastError();
  return file;
}

// Nothing can take the place of a file that another program holds open without letting
// it go: such a file is refused at once, as in use, rather than after the whole run.
void MakeSureItCanBeReplaced(const std::string& path) {
  const HANDLE probe = Os().createFile(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) ThrowLastError();
  Os().closeHandle(probe);
}

std::string FinalPathOf(HANDLE file, const std::string& path) {
  char resolved[MAX_PATH * 4];
  const DWORD size = Os().getFinalPathNameByHandle(file, resolved, sizeof resolved, FILE_NAME_NORMALIZED);
  if (size == 0 || size >= sizeof resolved) return path;
  return WithoutLongPathPrefix(std::string(resolved, size));
}

// The collecting file's name taken by something that is not a leftover of this program
// (a folder, a link, a file with other names), or a leftover in use by another run.
HANDLE TakeLeftover(const std::string& path) {
  const HANDLE file =
      Os().createFile(path.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) ThrowFileError(code::SharingViolation);
    ThrowFileError(code::AccessDenied, path);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!Os().getFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      information.nNumberOfLinks != 1) {
    Os().closeHandle(file);
    ThrowFileError(code::AccessDenied, path);
  }
  return file;
}

void TakeCollector(Replacement& r, std::string_view suffix) {
  r.collectorPath = r.finalPath + std::string(suffix);
  HANDLE file =
      Os().createFile(r.collectorPath.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) ThrowLastError();
  r.leftoverUntouched = file == INVALID_HANDLE_VALUE;
  if (r.leftoverUntouched) file = TakeLeftover(r.collectorPath);
  r.collector = file;
  if (!IdentityOf(file, r.collectorIdentity)) {
    if (!r.leftoverUntouched) MarkForDeletion(file, true);
    ThrowLastError();
  }
  UnderWayGuard guard;
  for (UnderWay& slot : underWay) {
    if (slot.taken) continue;
    slot = {true,
            !r.leftoverUntouched,
            file,
            r.originalMade ? r.original : INVALID_HANDLE_VALUE,
            r.originalIdentity,
            r.collectorIdentity};
    r.underWay = &slot;
    return;
  }
  ThrowFileError(code::TooManyOpenFiles);
}

// The replacement is the same file to its users: it gets the original's access list.
void GiveCollectorTheOriginalsRights(const Replacement& r) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (Os().getSecurityInfo(r.original, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list, nullptr,
                           &descriptor) != ERROR_SUCCESS) {
    return;  // a file system without access lists
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  Os().getSecurityDescriptorControl(descriptor, &control, &revision);
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  const DWORD result = Os().setSecurityInfo(r.collector, SE_FILE_OBJECT, which, nullptr, nullptr, list, nullptr);
  Os().localFree(descriptor);
  if (result != ERROR_SUCCESS) ThrowFileError(static_cast<int>(result));
}

bool RenameOver(HANDLE file, const std::string& path) {
  const int length = Os().multiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  const std::size_t size = sizeof(FILE_RENAME_INFO) + static_cast<std::size_t>(length) * sizeof(wchar_t);
  std::vector<unsigned char> bytes(size);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = nullptr;
  Os().multiByteToWideChar(CP_ACP, 0, path.c_str(), -1, rename->FileName, length);
  rename->FileNameLength = static_cast<DWORD>(length - 1) * sizeof(wchar_t);
  return Os().setFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(size)) != 0;
}

void CloseIfOpen(HANDLE& file) {
  if (file != INVALID_HANDLE_VALUE) Os().closeHandle(file);
  file = INVALID_HANDLE_VALUE;
}

}  // namespace

void AbandonReplacement::operator()(Replacement* r) const noexcept {
  if (r->underWay != nullptr) {
    UnderWayGuard guard;
    // The system removes the file when its handle is closed: by its handle, never by a
    // name that someone could have given to another file.
    if (r->underWay->removable && !r->inPlace) MarkForDeletion(r->collector, true);
    *r->underWay = UnderWay{};
  }
  // A run that fails leaves no script where there was none.
  if (r->originalMade && !r->inPlace && r->original != INVALID_HANDLE_VALUE) MarkForDeletion(r->original, true);
  CloseIfOpen(r->collector);
  CloseIfOpen(r->original);
  delete r;
}

ReplacingTarget OpenForReplacing(const std::string& path, std::string_view replacementSuffix) {
  bool made = false;
  const HANDLE file = OpenOriginal(path, made);
  if (Os().getFileType(file) != FILE_TYPE_DISK) return {nullptr, AsFile(file)};
  ReplacementHold r(new Replacement);
  r->original = file;
  r->originalMade = made;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!Os().getFileInformationByHandle(file, &information)) ThrowLastError();
  // Read-only is read-only for everyone, administrators included.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) ThrowFileError(code::AccessDenied);
  if (!IdentityOf(file, r->originalIdentity)) ThrowLastError();
  r->finalPath = FinalPathOf(file, path);
  MakeSureItCanBeReplaced(r->finalPath);
  TakeCollector(*r, replacementSuffix);
  GiveCollectorTheOriginalsRights(*r);
  return {std::move(r), 0};
}

File ReplacementFile(Replacement& r) {
  if (r.leftoverUntouched) {
    LARGE_INTEGER start{};
    if (!Os().setFilePointerEx(r.collector, start, nullptr, FILE_BEGIN) || !Os().setEndOfFile(r.collector))
      ThrowLastError();
    r.leftoverUntouched = false;
    UnderWayGuard guard;
    r.underWay->removable = true;
  }
  return AsFile(r.collector);
}

void CompleteReplacement(ReplacementHold hold) {
  Replacement& r = *hold;
  ReplacementFile(r);
  if (!Os().flushFileBuffers(r.collector)) ThrowLastError();
  if (!PathStillNames(r.finalPath, r.originalIdentity)) ThrowFileError(code::SharingViolation, r.finalPath);
  // Nothing can take the place of a file held open, the original included: it is let go
  // now, while the collecting file, still held, keeps every other run of ours away.
  {
    UnderWayGuard guard;
    r.underWay->madeOriginal = INVALID_HANDLE_VALUE;
  }
  CloseIfOpen(r.original);
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < RenameAttempts; ++attempt) {
    {
      UnderWayGuard guard;
      // Others may read the collecting file, and so open it; none may have it removed.
      MarkForDeletion(r.collector, false);
      if (RenameOver(r.collector, r.finalPath)) {
        r.inPlace = true;
        r.underWay->removable = false;
        break;
      }
      error = GetLastError();
    }
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) break;
    Os().sleep(RenamePauseMs);
  }
  if (!r.inPlace) ThrowFileError(static_cast<int>(error));
  // The rename reaches the disk with the file: write-through, as the system's own moves.
  Os().flushFileBuffers(r.collector);
}

void AbandonReplacementsNow() noexcept {
  // Taken for good: the program is ending, and no rename may start now.
  AcquireSRWLockExclusive(&underWayLock);
  for (UnderWay& slot : underWay) {
    if (slot.taken && slot.removable) MarkForDeletion(slot.collectorFile, true);
    if (slot.taken && slot.madeOriginal != INVALID_HANDLE_VALUE) MarkForDeletion(slot.madeOriginal, true);
  }
}

// ---------------------------------------------------------------- plain files

// A file in use because this run writes it (its script named as the register) is this
// run's own: told apart from another program's by its identity, which a handle with no
// access rights gives whoever holds the file.
void RefuseIfOurs(const std::string& path) {
  const HANDLE file = Os().createFile(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  try {
    RefuseIfBeingReplaced(file);
  } catch (...) {
    Os().closeHandle(file);
    throw;
  }
  Os().closeHandle(file);
}

File OpenForReading(const std::string& path) {
  const HANDLE file = Os().createFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) RefuseIfOurs(path);
    SetLastError(error);
    ThrowLastError();
  }
  try {
    RefuseIfBeingReplaced(file);
  } catch (...) {
    Os().closeHandle(file);
    throw;
  }
  return AsFile(file);
}

File StandardInput() {
  const HANDLE input = Os().getStdHandle(STD_INPUT_HANDLE);
  // A program started from the desktop has no standard input at all.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) ThrowFileError(code::InvalidHandle);
  RefuseIfBeingReplaced(input);
  return AsFile(input);
}

// A missing standard output is handed on as it is: writing to it fails with code 6.
File StandardOutput() { return AsFile(Os().getStdHandle(STD_OUTPUT_HANDLE)); }

// Who may read a file is its access list's matter on Windows: not told here.
bool OthersMayReadOrWrite(File) { return false; }

std::size_t Read(File file, char* buffer, std::size_t size) {
  DWORD count = 0;
  const DWORD wanted = size > LargestPiece ? LargestPiece : static_cast<DWORD>(size);
  if (Os().readFile(AsHandle(file), buffer, wanted, &count, nullptr)) return count;
  // A writer that went away mid-stream ends the file; it is not a failure.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ThrowLastError();
}

std::optional<std::uint64_t> SizeOnDisk(File file) {
  LARGE_INTEGER size{};
  if (Os().getFileType(AsHandle(file)) != FILE_TYPE_DISK) return std::nullopt;
  if (!Os().getFileSizeEx(AsHandle(file), &size)) ThrowLastError();
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadAt(File file, std::uint64_t offset, char* buffer, std::size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  const DWORD wanted = size > LargestPiece ? LargestPiece : static_cast<DWORD>(size);
  if (Os().readFile(AsHandle(file), buffer, wanted, &count, &at)) return count;
  // A read from the end on says so instead of reading nothing.
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  ThrowLastError();
}

void WriteAll(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > LargestPiece ? LargestPiece : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!Os().writeFile(AsHandle(file), bytes, piece, &written, nullptr)) ThrowLastError();
    bytes += written;
    size -= written;
  }
}

void Close(File file) {
  if (!Os().closeHandle(AsHandle(file))) ThrowLastError();
}

void CloseQuietly(File file) { Os().closeHandle(AsHandle(file)); }

}  // namespace platform::native
