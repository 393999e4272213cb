// The Windows file layer when the system fails it: another program holding the script at
// the rename, a full disk, a refused access, a device that fails, for the script, the
// register and the loads' history. The file layer's
// system-call seam (platform/windows/system_calls.h) forces each at the exact call, under
// Wine as on the clinic's desktops, and lets a test step in between two calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/append_file.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "platform/windows/system_calls.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using testing_support::FileErrorCode;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The real calls, and what the replaced ones do.
windows::SystemCalls real;
int renamesToFail = 0;  // -1: every one
DWORD renameError = 0;
int renameAttempts = 0;
std::function<void()> beforeEachRename;

BOOL WINAPI RenameThatMayFail(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
  if (kind == FileRenameInfo) {
    ++renameAttempts;
    if (beforeEachRename) beforeEachRename();
    if (renamesToFail != 0) {
      if (renamesToFail > 0) --renamesToFail;
      SetLastError(renameError);
      return FALSE;
    }
  }
  return real.setFileInformationByHandle(file, kind, information, size);
}

// The pause between two attempts at the rename costs the test no time.
void WINAPI NoPause(DWORD) {}

class WindowsFileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    real = windows::Os();
    windows::Os().setFileInformationByHandle = &RenameThatMayFail;
    windows::Os().sleep = &NoPause;
    renamesToFail = 0;
    renameAttempts = 0;
    WriteFile(path, "earlier script");
  }
  void TearDown() override { beforeEachRename = nullptr; }

  // More than the buffer holds, so that writing it calls the system before the close.
  static std::string NewScript() { return std::string(OutputTextFile::BufferSize + 1, 'x'); }

  // The script replaced as a run replaces it: the code of the failure, 0 for none.
  int ReplaceScript() {
    OutputTextFile file;
    return FileErrorCode([&] {
      file.Create(path);
      file.Write(NewScript());
      file.Close();
    });
  }

  bool ScriptIsTheNewOne() const { return ReadFile(path) == NewScript(); }

  windows::ScopedSystemCalls restore;
  TempFolder folder;
  std::string path = folder.File("MedicosAtivos.sql");
  std::string collector = path + std::string(OutputTextFile::ReplacementSuffix);
};

// Another program that holds the script open without sharing its removal (an editor, a
// virus scanner) keeps the replacement from taking its place. The rename is tried again
// while the system says the file is in use or refused, and the run fails only when it
// stays so; any other failure fails it at once. A run that fails keeps the earlier script
// and leaves nothing behind.
TEST_F(WindowsFileFaultTest, ARenameHeldUpByAnotherProgramIsTriedAgainBeforeTheRunFails) {
  struct Case {
    const char* what;
    int failures;
    DWORD error;
    int code;  // 0: the new script takes the place
    bool triedAgain;
  };
  const Case cases[] = {
      {"in use for a moment", 3, ERROR_SHARING_VIOLATION, 0, true},
      {"refused for a moment", 2, ERROR_ACCESS_DENIED, 0, true},
      {"in use throughout", -1, ERROR_SHARING_VIOLATION, code::SharingViolation, true},
      {"refused throughout", -1, ERROR_ACCESS_DENIED, code::AccessDenied, true},
      {"the disk full", -1, ERROR_DISK_FULL, code::DiskFull, false},
  };
  for (const Case& c : cases) {
    WriteFile(path, "earlier script");
    renamesToFail = c.failures;
    renameError = c.error;
    renameAttempts = 0;
    EXPECT_EQ(ReplaceScript(), c.code) << c.what;
    EXPECT_EQ(ScriptIsTheNewOne(), c.code == 0) << c.what;
    EXPECT_FALSE(FileExists(collector)) << c.what;
    EXPECT_EQ(renameAttempts > 1, c.triedAgain) << c.what;
    if (c.failures > 0) {
      EXPECT_EQ(renameAttempts, c.failures + 1) << c.what;
    }
  }
}

// The script is let go just before the rename, while the collecting file, still held,
// keeps every other run of ours away: a second run that starts then is refused as in use
// and touches nothing; one that holds the script through the first rename only delays it.
TEST_F(WindowsFileFaultTest, ASecondRunAtTheRenameIsRefusedAndTheFirstReplacesTheScript) {
  beforeEachRename = [&] {
    if (renameAttempts != 1) return;
    OutputTextFile second;
    EXPECT_EQ(FileErrorCode([&] { second.Create(path); }), code::SharingViolation);
    EXPECT_EQ(ReadFile(path), "earlier script");
  };
  EXPECT_EQ(ReplaceScript(), 0);
  EXPECT_TRUE(ScriptIsTheNewOne());
  EXPECT_FALSE(FileExists(collector));

  // The script opened as a second run opens it, and held through the first attempt.
  HANDLE held = INVALID_HANDLE_VALUE;
  beforeEachRename = [&] {
    if (renameAttempts == 1) {
      held = real.createFile(path.c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      EXPECT_NE(held, INVALID_HANDLE_VALUE);
    } else if (renameAttempts == 2) {
      real.closeHandle(held);
    }
  };
  WriteFile(path, "earlier script");
  EXPECT_EQ(ReplaceScript(), 0);
  EXPECT_GE(renameAttempts, 2);
  EXPECT_TRUE(ScriptIsTheNewOne());
  EXPECT_FALSE(FileExists(collector));
}

// Each step that fills the replacement and puts it on the disk can fail; each failure is
// reported with the system's code, the script keeps what it held, nothing is left behind,
// and the script is free again for the next run.
TEST_F(WindowsFileFaultTest, AFailureWhileReplacingIsReportedAndLeavesTheScriptAsItWas) {
  struct Case {
    const char* step;
    void (*fail)(windows::SystemCalls&);
    int code;
  };
  const Case cases[] = {
      {"a full disk while writing",
       [](windows::SystemCalls& os) {
         os.writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
           SetLastError(ERROR_DISK_FULL);
           return FALSE;
         };
       },
       code::DiskFull},
      {"a disk that fills halfway",
       [](windows::SystemCalls& os) {
         // Half of each piece goes, then the disk is full.
         os.writeFile = [](HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) -> BOOL {
           static bool filled = false;
           if (std::exchange(filled, !filled)) {
             SetLastError(ERROR_DISK_FULL);
             return FALSE;
           }
           return real.writeFile(file, bytes, size / 2, written, overlapped);
         };
       },
       code::DiskFull},
      {"a device that fails at the flush",
       [](windows::SystemCalls& os) {
         os.flushFileBuffers = [](HANDLE) -> BOOL {
           SetLastError(ERROR_IO_DEVICE);
           return FALSE;
         };
       },
       code::DeviceError},
  };
  for (const Case& c : cases) {
    WriteFile(path, "earlier script");
    {
      windows::ScopedSystemCalls restoreAfterTheCase;
      c.fail(windows::Os());
      EXPECT_EQ(ReplaceScript(), c.code) << c.step;
    }
    EXPECT_EQ(ReadFile(path), "earlier script") << c.step;
    EXPECT_FALSE(FileExists(collector)) << c.step;
    EXPECT_EQ(ReplaceScript(), 0) << c.step;
  }
}

// A refused access is reported before anything is written: the script, a replacement
// that cannot be given the script's access list, the register.
TEST_F(WindowsFileFaultTest, ARefusedAccessIsReportedBeforeAnythingIsWritten) {
  static std::string refused;
  windows::Os().createFile = [](LPCSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) -> HANDLE {
    if (name == refused) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    return real.createFile(name, access, sharing, security, disposition, flags, model);
  };
  const std::string registerPath = folder.File("MEDICOS.TXT");
  WriteFile(registerPath, "301\txJOSE\tATIVO\tBH\r\n");

  refused = path;
  OutputTextFile script;
  EXPECT_EQ(FileErrorCode([&] { script.Create(path); }), code::AccessDenied);
  refused = registerPath;
  InputTextFile reader;
  EXPECT_EQ(FileErrorCode([&] { reader.Open(registerPath); }), code::AccessDenied);
  refused.clear();

  windows::Os().setSecurityInfo = [](HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL) -> DWORD {
    return ERROR_ACCESS_DENIED;
  };
  OutputTextFile withoutRights;
  EXPECT_EQ(FileErrorCode([&] { withoutRights.Create(path); }), code::AccessDenied);
  EXPECT_EQ(ReadFile(path), "earlier script");
  EXPECT_FALSE(FileExists(collector));
}

// A register read through a pipe whose writer went away ends there; a device that fails
// midway fails the read with its code.
TEST_F(WindowsFileFaultTest, AReadEndsAtABrokenPipeAndFailsWithAFailingDevice) {
  const std::string registerPath = folder.File("MEDICOS.TXT");
  WriteFile(registerPath, "301\txJOSE\tATIVO\tBH\r\n");
  static DWORD readError = 0;
  windows::Os().readFile = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
    SetLastError(readError);
    return FALSE;
  };
  readError = ERROR_BROKEN_PIPE;
  InputTextFile broken;
  broken.Open(registerPath);
  EXPECT_TRUE(broken.Buffered().empty());
  readError = ERROR_IO_DEVICE;
  InputTextFile failing;
  failing.Open(registerPath);
  EXPECT_EQ(FileErrorCode([&] { failing.Buffered(); }), code::DeviceError);
}

// ---------------------------------------------------------------- the loads' history

// The history in a folder of its own, holding one record.
struct History {
  History() {
    file.Open(path);
    file.Append("first\r\n");
  }
  TempFolder folder;
  std::string path = folder.File("history.txt");
  AppendFile file;
};

// An addition to the history lands whole or not at all: a disk without room refuses it
// before any of it is written; a device that fails at the flush leaves it written but
// reports it; a file system that takes no locks is added to without them; a lock the
// system refuses stops the addition. Each failure names the file.
TEST(WindowsAppendFileFaultTest, AnAdditionLandsWholeOrNotAtAll) {
  struct Case {
    const char* what;
    void (*fail)(windows::SystemCalls&);
    int code;
    std::string left;
  };
  const Case cases[] = {
      {"a full disk",
       [](windows::SystemCalls& os) {
         os.writeFile = [](HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
           SetLastError(ERROR_DISK_FULL);
           return FALSE;
         };
       },
       code::DiskFull, "first\r\n"},
      {"a device that fails at the flush",
       [](windows::SystemCalls& os) {
         os.flushFileBuffers = [](HANDLE) -> BOOL {
           SetLastError(ERROR_IO_DEVICE);
           return FALSE;
         };
       },
       code::DeviceError, "first\r\nsecond record\r\n"},
      {"a file system without locks",
       [](windows::SystemCalls& os) {
         os.lockFileEx = [](HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED) -> BOOL {
           SetLastError(ERROR_NOT_SUPPORTED);
           return FALSE;
         };
       },
       0, "first\r\nsecond record\r\n"},
      {"a lock refused",
       [](windows::SystemCalls& os) {
         os.lockFileEx = [](HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED) -> BOOL {
           SetLastError(ERROR_ACCESS_DENIED);
           return FALSE;
         };
       },
       code::AccessDenied, "first\r\n"},
  };
  for (const Case& c : cases) {
    History history;
    {
      windows::ScopedSystemCalls restore;
      c.fail(windows::Os());
      try {
        history.file.Append("second record\r\n");
        EXPECT_EQ(c.code, 0) << c.what;
      } catch (const FileError& failure) {
        EXPECT_EQ(failure.Code(), c.code) << c.what;
        EXPECT_EQ(failure.Subject(), history.path) << c.what;
      }
    }
    history.file.Close();
    EXPECT_EQ(ReadFile(history.path), c.left) << c.what;
  }
}

TEST(WindowsAppendFileFaultTest, AReadingFailureNamesTheFile) {
  History history;
  windows::ScopedSystemCalls restore;
  windows::Os().readFile = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
  };
  try {
    history.file.ReadAll();
    ADD_FAILURE() << "the reading did not fail";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), code::DeviceError);
    EXPECT_EQ(failure.Subject(), history.path);
  }
}

}  // namespace
}  // namespace platform
