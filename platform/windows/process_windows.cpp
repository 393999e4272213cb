#include "platform/process.h"

#include <windows.h>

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

void ShowUtf8OnConsole() {
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) SetConsoleOutputCP(CP_UTF8);
}

}  // namespace platform
