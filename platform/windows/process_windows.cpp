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

}  // namespace platform
