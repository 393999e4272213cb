#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// Programs the tests start as a user's shell would, and functions they run in a child
// process of their own, with what they print captured.
namespace testing_support {

struct ProcessOutcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Where a program's standard input comes from and its standard output goes: "" for
// /dev/null and for a file the test reads back, "-" for none at all, else a path.
struct Streams {
  std::string input;
  std::string output;
};

// Starts `program` with `arguments` and `extraEnvironment` added (NAME=value, replacing
// a variable of that name), its standard output and error going to `outPath` and
// `errPath`, the signals that stop it in force; -1 when it cannot start.
pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const Streams& streams,
            const std::string& outPath, const std::string& errPath, const std::vector<std::string>& extraEnvironment);

// Waits for the process: its exit status, or 128 and the signal that ended it.
int ExitCodeOf(pid_t pid);

// Runs `program` and waits for it.
ProcessOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const Streams& streams = {}, const std::vector<std::string>& extraEnvironment = {});

// Runs `body` in a child process of the test, as a program's main would run, with its
// standard output and error captured: what the child printed and the status `body`
// returned (or 128 and the signal that ended it).
ProcessOutcome RunInChild(const std::function<int()>& body);

// For as long as it lives, the programs a test starts speak the program's source texts
// (English) in UTF-8, whatever locale the tests themselves run under: LC_ALL is C.UTF-8
// and LANGUAGE is unset. A test of another language names it in the program's own
// environment (Spawn's `extraEnvironment`).
struct SourceTextsLocale {
  ScopedVariable all{"LC_ALL", "C.UTF-8"};
  // LANGUAGE chooses the texts' language even under C.UTF-8.
  ScopedVariable language{"LANGUAGE", std::nullopt};
};

}  // namespace testing_support
