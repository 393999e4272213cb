// Files on Windows: the sharing rules and error codes are the system's own.
#include <windows.h>

#include "platform/detail/native_file.h"
#include "platform/file_error.h"

namespace platform::native {

namespace {

constexpr DWORD LargestPiece = 1 << 20;

[[noreturn]] void ThrowLastError() { ThrowFileError(static_cast<int>(GetLastError())); }

HANDLE AsHandle(File file) { return reinterpret_cast<HANDLE>(file); }
File AsFile(HANDLE handle) { return reinterpret_cast<File>(handle); }

File OpenedOrThrow(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) ThrowLastError();
  return AsFile(file);
}

// A final path as the system gives it, "\\?\C:\..." or "\\?\UNC\server\...", in the form
// that other calls take.
std::string WithoutLongPathPrefix(std::string path) {
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\" + path.substr(7);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

File OpenForReading(const std::string& path) {
  return OpenedOrThrow(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

File StandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // A program started from the desktop has no standard input at all.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) ThrowFileError(code::InvalidHandle);
  return AsFile(input);
}

// A missing standard output is handed on as it is: writing to it fails with code 6.
File StandardOutput() { return AsFile(GetStdHandle(STD_OUTPUT_HANDLE)); }

File OpenForReplacing(const std::string& path) {
  return OpenedOrThrow(
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool IsOnDisk(File file) { return GetFileType(AsHandle(file)) == FILE_TYPE_DISK; }

std::string FinalPath(const std::string& path, File file) {
  char resolved[MAX_PATH * 4];
  const DWORD size = GetFinalPathNameByHandleA(AsHandle(file), resolved, sizeof resolved, FILE_NAME_NORMALIZED);
  if (size == 0 || size >= sizeof resolved) return path;
  return WithoutLongPathPrefix(std::string(resolved, size));
}

File CreateReplacement(const std::string& path, File) {
  // A leftover of a run that was killed goes first.
  DeleteFileA(path.c_str());
  return OpenedOrThrow(
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void SyncToDisk(File file) {
  if (!FlushFileBuffers(AsHandle(file))) ThrowLastError();
}

void MoveIntoPlace(const std::string& from, const std::string& to) {
  if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) ThrowLastError();
}

void RemoveQuietly(const std::string& path) { DeleteFileA(path.c_str()); }

std::size_t Read(File file, char* buffer, std::size_t size) {
  DWORD count = 0;
  const DWORD wanted = size > LargestPiece ? LargestPiece : static_cast<DWORD>(size);
  if (ReadFile(AsHandle(file), buffer, wanted, &count, nullptr)) return count;
  // A writer that went away mid-stream ends the file; it is not a failure.
  if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
  ThrowLastError();
}

void WriteAll(File file, const char* bytes, std::size_t size) {
  while (size > 0) {
    const DWORD piece = size > LargestPiece ? LargestPiece : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(AsHandle(file), bytes, piece, &written, nullptr)) ThrowLastError();
    bytes += written;
    size -= written;
  }
}

void Close(File file) {
  if (!CloseHandle(AsHandle(file))) ThrowLastError();
}

void CloseQuietly(File file) { CloseHandle(AsHandle(file)); }

}  // namespace platform::native
