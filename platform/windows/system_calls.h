#pragma once

#include <windows.h>

#include <aclapi.h>

namespace platform::windows {

// Every system call of the Windows file layer (native_file_windows.cpp, and the history
// file's append_file_windows.cpp) goes through this table, so that a test
// can force a sharing violation, a full disk or a refused access, or step in between two
// calls, without a real fault. A replacement reports its failure as the system does: it
// returns the call's failure and sets the thread's last error (SetLastError). Only the
// thread's last error itself and the lock over the replacements under way stay direct:
// they are the program's own state, not the system's files.
struct SystemCalls {
  decltype(&::CreateFileA) createFile;
  // The history file's name, in the wide characters of any name it may have.
  decltype(&::CreateFileW) createFileW;
  decltype(&::CloseHandle) closeHandle;
  decltype(&::GetFileType) getFileType;
  decltype(&::GetFileInformationByHandle) getFileInformationByHandle;
  decltype(&::GetFileInformationByHandleEx) getFileInformationByHandleEx;
  // Both the mark that has a file removed when its handle closes (FileDispositionInfo)
  // and the rename that puts a replacement in place (FileRenameInfo).
  decltype(&::SetFileInformationByHandle) setFileInformationByHandle;
  decltype(&::GetFinalPathNameByHandleA) getFinalPathNameByHandle;
  decltype(&::GetSecurityInfo) getSecurityInfo;
  decltype(&::GetSecurityDescriptorControl) getSecurityDescriptorControl;
  decltype(&::SetSecurityInfo) setSecurityInfo;
  // Frees what getSecurityInfo gave.
  decltype(&::LocalFree) localFree;
  decltype(&::SetFilePointerEx) setFilePointerEx;
  decltype(&::SetEndOfFile) setEndOfFile;
  decltype(&::GetFileSizeEx) getFileSizeEx;
  // The history file's turns: a byte-range lock, waited for, and its release.
  decltype(&::LockFileEx) lockFileEx;
  decltype(&::UnlockFileEx) unlockFileEx;
  decltype(&::FlushFileBuffers) flushFileBuffers;
  decltype(&::ReadFile) readFile;
  decltype(&::WriteFile) writeFile;
  decltype(&::GetStdHandle) getStdHandle;
  // The code page's bytes of a path as the wide characters a rename takes.
  decltype(&::MultiByteToWideChar) multiByteToWideChar;
  // The pause between two attempts at a rename that another program holds up.
  decltype(&::Sleep) sleep;
};

// The calls in force; the real ones unless a test replaced some.
SystemCalls& Os();

// Restores the calls in force at its construction when it goes. For tests only: the
// program never replaces a call.
class ScopedSystemCalls {
 public:
  ScopedSystemCalls() : saved_(Os()) {}
  ~ScopedSystemCalls() { Os() = saved_; }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls saved_;
};

}  // namespace platform::windows
