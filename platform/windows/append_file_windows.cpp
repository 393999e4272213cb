// The history file on Windows: a handle that may only add (FILE_APPEND_DATA without
// FILE_WRITE_DATA), so that every write lands at the end whoever wrote last; additions
// and readings take turns through a byte-range lock that two programs (or two handles in
// one program) hold apart.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/code_page.h"
#include "platform/file_error.h"
#include "platform/windows/system_calls.h"

namespace platform {

namespace {

using windows::Os;

[[noreturn]] void ThrowLastError() { ThrowFileError(static_cast<int>(GetLastError())); }

HANDLE AsHandle(native::File file) { return reinterpret_cast<HANDLE>(file); }
native::File AsFile(HANDLE handle) { return reinterpret_cast<native::File>(handle); }

constexpr DWORD LargestPiece = 1 << 20;

// The byte whose lock is the right to add: one far past the end of any history, because
// Windows' locks keep others (Notepad too) from reading the bytes they cover. The POSIX
// build locks the same byte.
constexpr ULONGLONG TurnByte = 1ull << 62;

OVERLAPPED At(ULONGLONG offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

// File systems that take no locks (some network ones) are added to without them.
bool TakesNoLocks(DWORD error) { return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION; }

// Holds the turn for as long as it lives: alone to add (exclusive), or beside other
// readers (shared); waits for whoever holds it now.
class Turn {
 public:
  Turn(HANDLE file, bool alone) : file_(file) {
    OVERLAPPED place = At(TurnByte);
    if (!Os().lockFileEx(file_, alone ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &place)) {
      if (TakesNoLocks(GetLastError())) return;
      ThrowLastError();
    }
    held_ = true;
  }
  ~Turn() {
    if (!held_) return;
    OVERLAPPED place = At(TurnByte);
    Os().unlockFileEx(file_, 0, 1, 0, &place);
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  HANDLE file_;
  bool held_ = false;
};

// Whether the handle is a file on disk itself: not a link, a junction or another
// reparse point (opened as itself, never followed), nor a device.
bool IsPlainFileOnDisk(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information{};
  return Os().getFileType(file) == FILE_TYPE_DISK && Os().getFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

}  // namespace

native::File AppendFile::OpenNative(const std::string& path) {
  const std::wstring name = WideFromFileName(path);
  // Others may read and add as well (Notepad, another run); nobody may remove or rename
  // it while it is held.
  const HANDLE file =
      Os().createFileW(name.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError();
  if (!IsPlainFileOnDisk(file)) {
    Os().closeHandle(file);
    ThrowFileError(code::AccessDenied);
  }
  return AsFile(file);
}

std::string AppendFile::ReadAllNative(native::File held) {
  const HANDLE file = AsHandle(held);
  const Turn turn(file, false);
  LARGE_INTEGER size{};
  if (!Os().getFileSizeEx(file, &size)) ThrowLastError();
  // The size as it is now, and one byte more to find the end at once; a file that grew
  // meanwhile (a writer that takes no turn) is read to its new end.
  std::string bytes(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const std::size_t room = bytes.size() - used;
    const DWORD wanted = room > LargestPiece ? LargestPiece : static_cast<DWORD>(room);
    // Read at a place of its own: the handle's position is nobody's business here.
    OVERLAPPED place = At(used);
    DWORD count = 0;
    if (!Os().readFile(file, bytes.data() + used, wanted, &count, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      ThrowLastError();
    }
    if (count == 0) break;
    used += count;
  }
  bytes.resize(used);
  return bytes;
}

void AppendFile::AppendNative(native::File held, std::string_view bytes) {
  const HANDLE file = AsHandle(held);
  const Turn turn(file, true);
  // A handle that may only add cannot take back the part of a failed write; a disk file
  // refuses a write it has no room for before writing any of it.
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > LargestPiece ? LargestPiece : static_cast<DWORD>(bytes.size());
    // 0xFFFFFFFF in both halves: at the file's end, as the handle's access says too.
    OVERLAPPED atTheEnd = At(~0ull);
    DWORD written = 0;
    if (!Os().writeFile(file, bytes.data(), piece, &written, &atTheEnd)) ThrowLastError();
    bytes.remove_prefix(written);
  }
  // On the disk before the turn passes: the history's order on disk is the order it reads in.
  if (!Os().flushFileBuffers(file)) ThrowLastError();
}

}  // namespace platform
