#include "platform/process.h"

#include <windows.h>

#include <cstdlib>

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

}  // namespace

// The console is the user's: its own code page comes back when the program ends.
void ShowUtf8OnConsole() {
  DWORD mode = 0;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;
  consoleCodePage = GetConsoleOutputCP();
  if (SetConsoleOutputCP(CP_UTF8)) std::atexit(&RestoreConsoleCodePage);
}

std::optional<std::string> AskWithoutEcho(std::string_view prompt) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return std::nullopt;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteFile(error, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
  SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  std::string answer;
  char buffer[256];
  DWORD read = 0;
  while (ReadConsoleA(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    answer.append(buffer, read);
    if (answer.find('\n') != std::string::npos) break;
  }
  SetConsoleMode(input, mode);
  WriteFile(error, "\r\n", 2, &written, nullptr);
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  return answer;
}

}  // namespace platform
