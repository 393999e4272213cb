/*
 * Runs programs and functions as child processes and gives back what they printed and how they
 * ended. RunCommand makes a temporary folder, has Spawn send the program's streams to files there,
 * waits through ExitCodeOf and reads the files; RunInChild does the same for a function, with a
 * fork in place of a new program. The files are read after the wait, when the child has finished
 * writing.
 */
#include "tests/support/processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string_view>

#include "tests/support/test_support.h"

extern char** environ;

namespace testing_support {

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments, const Streams& streams,
            const std::string& outPath, const std::string& errPath, const std::vector<std::string>& extraEnvironment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (streams.input == "-") {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, streams.input.empty() ? "/dev/null" : streams.input.c_str(), O_RDONLY,
                                     0);
  }
  if (streams.output == "-") {
    posix_spawn_file_actions_addclose(&actions, 1);
  } else {
    const std::string& output = streams.output.empty() ? outPath : streams.output;
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argumentStrings{program};
  argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken once the list is complete, since a growing vector moves its strings; envp
  // below is built the same way.
  for (std::string& a : argumentStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentStrings;
  auto overridden = [&extraEnvironment](std::string_view entry) {
    for (const std::string& extra : extraEnvironment) {
      // Names are compared with their '=', so an extra "HOME=/x" replaces HOME but not HOMEDIR.
      if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1)) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!overridden(*e)) environmentStrings.emplace_back(*e);
  }
  environmentStrings.insert(environmentStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (std::string& e : environmentStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The program starts as from a user's shell, with the signals that stop it in force.
  posix_spawnattr_t attributes;
  // A signal the test process ignores would stay ignored in the program; the set takes effect only
  // with the flag below.
  posix_spawnattr_init(&attributes);
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, signal);
  posix_spawnattr_setsigdefault(&attributes, &stopping);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // On failure posix_spawn returns an error number and leaves pid unspecified, hence the reset to
  // -1.
  if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ExitCodeOf(pid_t pid) {
  int status = 0;
  // A negative pid must not reach waitpid, which would take -1 as any child. An end by SIGTERM
  // (15) gives 143.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProcessOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments, const Streams& streams,
                          const std::vector<std::string>& extraEnvironment) {
  TempFolder capture;
  const std::string outPath = capture.File("out"), errPath = capture.File("err");
  ProcessOutcome outcome;
  outcome.exitCode = ExitCodeOf(Spawn(program, arguments, streams, outPath, errPath, extraEnvironment));
  // The file is missing when the output was closed or sent elsewhere.
  if (FileExists(outPath)) outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  return outcome;
}

ProcessOutcome RunInChild(const std::function<int()>& body) {
  TempFolder capture;
  const std::string outPath = capture.File("out"), errPath = capture.File("err");
  // Text still buffered here would be copied by the fork and appear in the child's capture too.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    const int status = body();
    std::fflush(nullptr);
    // _exit keeps the child from returning into the test and removing the folder the parent still
    // has to read. It flushes nothing itself, hence the fflush before it.
    _exit(status);
  }
  ProcessOutcome outcome;
  outcome.exitCode = ExitCodeOf(child);
  if (FileExists(outPath)) outcome.out = ReadFile(outPath);
  if (FileExists(errPath)) outcome.err = ReadFile(errPath);
  return outcome;
}

}  // namespace testing_support
