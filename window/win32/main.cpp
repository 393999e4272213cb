// The program's start on Windows: the one window and its message loop.
#include <windows.h>

#include "migration/migration_run.h"
#include "platform/process.h"
#include "window/win32/win32_form1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // A program started from the desktop has no standard input; an empty file name fails
  // as it does there, also when the program is started from a console.
  platform::DetachStandardInput();
  window::win32::Win32Form1 Form1(migration::ScriptPath());
  ShowWindow(Form1.Handle(), showCommand);
  return window::win32::RunMessageLoop(Form1.Handle());
}
