#pragma once

#include <string_view>

// What happens when the user or the system stops the program: Ctrl+C, a closed terminal,
// a plain kill or a shutdown (SIGINT, SIGHUP, SIGTERM; on Windows a console's Ctrl+C,
// Ctrl+Break or close).
namespace platform {

// From now on a stop ends the program at once: the files collecting replacements are
// removed, so that the earlier files are all that remains, the notice given by
// SetStopNotice is written to standard error, and the program ends as the signal ends it
// (exit status 130 for Ctrl+C, 143 for a plain kill, 129 for a closed terminal). This
// holds even while a call into a library that never returns is under way, and whatever
// handler a library put in front of the program's: the handler ends the program itself,
// never raising the signal back into another's handler. A signal the program was started
// to ignore stays ignored. Called again, it puts this handling back in front, where a
// library took the signals for itself.
void EndAtOnceWhenStopped();

// The line (UTF-8, with its line break) written to standard error when a stop ends the
// program at once; empty: none. Kept in a buffer of its own, at most 1 KiB.
void SetStopNotice(std::string_view line);

// The exit status a stop asks for itself (130 for Ctrl+C, and so on), as a second stop's.
constexpr int StatusOfTheStop = -1;

// From now on a stop is only recorded, for a step whose outcome the program must wait
// for and then tell (a commit): StopReceived says which stop came. The first stop writes
// `firstStopNotice` (the program is waiting for an answer) and the program goes on. A
// second stop meanwhile ends the program at once, the files collecting replacements
// removed, writing `secondStopNotice` and exiting with `secondStopStatus` (or as the
// stop ends a program: StatusOfTheStop); a status of 0 records the second stop too. Each
// notice is kept in a buffer of its own, at most 1 KiB. Called again, it puts the new
// notices in force; a stop recorded before stays recorded.
void RecordStops(std::string_view firstStopNotice = {}, std::string_view secondStopNotice = {},
                 int secondStopStatus = 0);

// The exit status the first recorded stop asks for (130, 143, 129), or 0 when none came.
int StopReceived();

// A wait with a bound, for a call that may never return (a commit whose answer never
// comes): unless the wait ends within `seconds`, the program ends at the bound, the files
// collecting replacements removed, `notice` written to standard error and `status` its
// exit status. At most one at a time; it ends when the object goes.
class BoundedWait {
 public:
  BoundedWait(int seconds, std::string_view notice, int status);
  ~BoundedWait();
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;

 private:
  struct Watch;
  Watch* watch_;
};

}  // namespace platform
