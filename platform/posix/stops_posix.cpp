#include "platform/stops.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/detail/native_file.h"

namespace platform {

namespace {

constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: plain fields, changed only while the stop signals are blocked.
struct Notice {
  char text[1024];
  std::size_t length;
};
Notice stopNotice{};
Notice firstStopNotice{};
Notice secondStopNotice{};
volatile sig_atomic_t recording = 0;
volatile sig_atomic_t secondStopStatus = 0;
volatile sig_atomic_t received = 0;

void Write(const Notice& notice) {
  const char* bytes = notice.text;
  std::size_t left = notice.length;
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, left);
    if (written <= 0) return;
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Ends the program as `signal` ends it: with the default action in force and the signal
// let through, the system ends the process before raise returns, whoever called this.
[[noreturn]] void EndAsTheSignalEnds(int signal) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  ::sigaction(signal, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

void OnStop(int signal) {
  if (recording) {
    if (received == 0) {
      received = 128 + signal;
      Write(firstStopNotice);
      return;
    }
    if (secondStopStatus != 0) {
      native::AbandonReplacementsNow();
      Write(secondStopNotice);
      if (secondStopStatus == StatusOfTheStop) EndAsTheSignalEnds(signal);
      ::_exit(secondStopStatus);
    }
    return;
  }
  native::AbandonReplacementsNow();
  Write(stopNotice);
  EndAsTheSignalEnds(signal);
}

bool IgnoredNow(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Runs `change` with the stop signals held back, so that the handler never reads a
// half-changed field.
template <typename Change>
void WithStopsHeld(Change change) {
  sigset_t stops, saved;
  sigemptyset(&stops);
  for (const int signal : StopSignals) sigaddset(&stops, signal);
  ::pthread_sigmask(SIG_BLOCK, &stops, &saved);
  change();
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

void Keep(Notice& notice, std::string_view line) {
  notice.length = std::min(line.size(), sizeof notice.text);
  std::memcpy(notice.text, line.data(), notice.length);
}

}  // namespace

void EndAtOnceWhenStopped() {
  // Whether each signal was ignored when the program started, told by the first call.
  static const bool ignoredAtStart[] = {IgnoredNow(SIGINT), IgnoredNow(SIGTERM), IgnoredNow(SIGHUP)};
  WithStopsHeld([] { recording = 0; });
  int index = 0;
  for (const int signal : StopSignals) {
    if (ignoredAtStart[index++]) {
      // A signal the program was started to ignore (a script's background job) stays
      // ignored, whatever a library put in its place meanwhile.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(signal, &ignore, nullptr);
      continue;
    }
    struct sigaction handler {};
    handler.sa_handler = &OnStop;
    sigemptyset(&handler.sa_mask);
    for (const int other : StopSignals) sigaddset(&handler.sa_mask, other);
    // A call that a recorded stop interrupts goes on where it was.
    handler.sa_flags = SA_RESTART;
    ::sigaction(signal, &handler, nullptr);
  }
}

void SetStopNotice(std::string_view line) {
  WithStopsHeld([line] { Keep(stopNotice, line); });
}

void RecordStops(std::string_view firstNotice, std::string_view secondNotice, int secondStatus) {
  WithStopsHeld([&] {
    Keep(firstStopNotice, firstNotice);
    Keep(secondStopNotice, secondNotice);
    secondStopStatus = secondStatus;
    recording = 1;
  });
}

int StopReceived() { return received; }

}  // namespace platform
