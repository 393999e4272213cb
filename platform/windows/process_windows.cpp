#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/file_error.h"

namespace platform {

// Handles are not numbered as files are: one the program was started without stays
// missing, and using it fails with error code 6.
void ParkStandardHandles() {}

void DetachStandardInput() { SetStdHandle(STD_INPUT_HANDLE, nullptr); }

// A stopped write already fails with its error code on Windows.
void ReportStoppedWritesAsErrors() {}

bool StandardOutputIsTerminal() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  return output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) == FILE_TYPE_CHAR;
}

namespace {

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// In pieces a console takes at once, never parting a character's two halves.
int WriteToConsole(HANDLE console, std::wstring_view text) {
  constexpr std::size_t Piece = 8192;
  while (!text.empty()) {
    std::size_t count = std::min(text.size(), Piece);
    if (count < text.size() && IS_HIGH_SURROGATE(text[count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(count), &written, nullptr) || written == 0) {
      return static_cast<int>(GetLastError());
    }
    text.remove_prefix(written);
  }
  return 0;
}

int WriteBytes(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    if (!WriteFile(file, bytes.data(), count, &written, nullptr)) return static_cast<int>(GetLastError());
    bytes.remove_prefix(written);
  }
  return 0;
}

std::string WithTextLineEnds(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size() + utf8.size() / 32);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) text += '\r';
    text += utf8[i];
  }
  return text;
}

}  // namespace

bool IsConsole(StandardStream stream) { return IsConsoleHandle(HandleOf(stream)); }

// A console shows the characters whatever its code page; a file or a pipe takes UTF-8
// lines ended as Windows' programs read them.
int WriteText(StandardStream stream, std::string_view utf8) {
  const HANDLE handle = HandleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return code::InvalidHandle;
  if (IsConsoleHandle(handle)) return WriteToConsole(handle, WideFromUtf8(utf8));
  return WriteBytes(handle, WithTextLineEnds(utf8));
}

// The console is the user's: its own code page comes back when the program ends.
void ShowUtf8OnConsole() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
  consoleCodePage = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(&RestoreConsoleCodePage);
}

}  // namespace platform
