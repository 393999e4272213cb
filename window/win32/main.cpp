// The program's start on Windows: the one window and its message loop.
#include <windows.h>
// after windows.h
#include <objbase.h>

#include "migration/migration_run.h"
#include "platform/process.h"
#include "platform/translation.h"
#include "window/win32/win32_form1.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
  // A program started from the desktop has no standard input; an empty file name fails
  // as it does there, also when the program is started from a console.
  platform::DetachStandardInput();
  // What the window adds to the form's texts (what a failure is about, what to do) in
  // the user's language; the form's own texts are never looked up and stay as they are.
  platform::UseTheUsersLanguage("migrar-medicos");
  // The window's thread is an apartment of its own: the file dialog wants one, and a
  // screen reader in another program reaches Form1's controls only through it.
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  int status = 0;
  {
    window::win32::Win32Form1 Form1(migration::ScriptPath());
    ShowWindow(Form1.Handle(), showCommand);
    status = window::win32::RunMessageLoop(Form1);
  }
  if (SUCCEEDED(apartment)) CoUninitialize();
  return status;
}
