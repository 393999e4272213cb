// Files on Windows: the sharing rules and error codes are the system's own.
#include <windows.h>

#include "file_error.h"
#include "native_file.h"

namespace platform::native {

namespace {

constexpr DWORD LargestPiece = 1 << 20;

[[noreturn]] void ThrowLastError() { ThrowFileError(static_cast<int>(GetLastError())); }

HANDLE AsHandle(File file) { return reinterpret_cast<HANDLE>(file); }
File AsFile(HANDLE handle) { return reinterpret_cast<File>(handle); }

}  // namespace

File OpenForReading(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError();
  return AsFile(file);
}

File StandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // A program started from the desktop has no standard input at all.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) ThrowFileError(code::InvalidHandle);
  return AsFile(input);
}

File CreateForWriting(const std::string& path) {
  const HANDLE file =
      CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError();
  return AsFile(file);
}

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
