#include "platform/stops.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/detail/native_file.h"

namespace platform {

namespace {

// What the handler reads, changed only under the lock.
struct Notice {
  char text[1024];
  DWORD length;
};
SRWLOCK stopLock = SRWLOCK_INIT;
Notice stopNotice{};
Notice firstStopNotice{};
Notice secondStopNotice{};
bool recording = false;
int secondStopStatus = 0;
volatile LONG received = 0;

void Write(const Notice& notice) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), notice.text, notice.length, &written, nullptr);
}

// The console's own exit status for a stop.
constexpr int StopStatus = static_cast<int>(STATUS_CONTROL_C_EXIT);

// Runs on a thread of its own. Returning FALSE hands the stop to the console's default
// handling, which ends the program; TRUE keeps the program going.
BOOL WINAPI OnStop(DWORD event) {
  AcquireSRWLockExclusive(&stopLock);
  if (recording) {
    const bool first = InterlockedCompareExchange(&received, StopStatus, 0) == 0;
    const int status = secondStopStatus;
    if (!first && status != 0) {
      Write(secondStopNotice);
      ExitProcess(static_cast<UINT>(status == StatusOfTheStop ? StopStatus : status));
    }
    if (first) Write(firstStopNotice);
    ReleaseSRWLockExclusive(&stopLock);
    // A closed console ends the program when the handler returns: the handler waits for
    // the step the program is waiting for, as long as the system lets it.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
    return TRUE;
  }
  ReleaseSRWLockExclusive(&stopLock);
  native::AbandonReplacementsNow();
  Write(stopNotice);
  return FALSE;
}

void Keep(Notice& notice, std::string_view line) {
  notice.length = static_cast<DWORD>(std::min(line.size(), sizeof notice.text));
  std::memcpy(notice.text, line.data(), notice.length);
}

}  // namespace

// The file collecting a replacement is marked to go when its handle is closed, which the
// system does as the program ends.
void EndAtOnceWhenStopped() {
  AcquireSRWLockExclusive(&stopLock);
  recording = false;
  ReleaseSRWLockExclusive(&stopLock);
  static const bool installed = SetConsoleCtrlHandler(&OnStop, TRUE) != 0;
  (void)installed;
}

void SetStopNotice(std::string_view line) {
  AcquireSRWLockExclusive(&stopLock);
  Keep(stopNotice, line);
  ReleaseSRWLockExclusive(&stopLock);
}

void RecordStops(std::string_view firstNotice, std::string_view secondNotice, int secondStatus) {
  AcquireSRWLockExclusive(&stopLock);
  Keep(firstStopNotice, firstNotice);
  Keep(secondStopNotice, secondNotice);
  secondStopStatus = secondStatus;
  recording = true;
  ReleaseSRWLockExclusive(&stopLock);
}

int StopReceived() { return static_cast<int>(received); }

}  // namespace platform
