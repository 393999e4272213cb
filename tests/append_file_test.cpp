#include "platform/append_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_calls.h"
#include "tests/support/processes.h"
#endif

namespace platform {
namespace {

using testing_support::FileErrorCode;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// ---------------------------------------------------------------- the appender
//
// The test of two programs adding at once starts this same program twice as the
// appender: told so by the variable below ("TAG|FOLDER"), it says it is ready, waits for
// the word to go, adds its records to FOLDER/history.txt and ends, before any test runs.

constexpr const char* AppenderVariable = "MIGRAR_APPEND_FILE_APPENDER";
constexpr int RecordsEach = 1000;

// A record of the history: its program's tag, its number, and a body whose length
// varies from a few bytes to several kilobytes, so that additions cross the system's
// pages; a few are longer than the piece that one write takes (1 MiB on Windows).
std::string Record(const std::string& tag, int number) {
  const std::string digits = std::to_string(number);
  const std::size_t bodyLength = number % 250 == 249 ? (5u << 18) : static_cast<std::size_t>(number * 37 % 6000);
  return tag + "\t" + std::string(4 - digits.size(), '0') + digits + "\t" + std::string(bodyLength, tag[0]) + "\r\n";
}

bool WaitFor(const std::string& path, std::chrono::seconds most) {
  const auto until = std::chrono::steady_clock::now() + most;
  while (!FileExists(path)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int RunAppender(const std::string& role) {
  const std::string tag = role.substr(0, role.find('|'));
  const std::string folder = role.substr(role.find('|') + 1);
  try {
#if !defined(_WIN32)
    // Linux writes one call's bytes to a local file in one go; a network file system
    // may take them in pieces. In pieces here, so that only the turn keeps records whole.
    posix::Os().write = [](int fd, const void* bytes, size_t size) {
      return ::write(fd, bytes, size < 4096 ? size : 4096);
    };
#endif
    AppendFile history;
    history.Open(folder + "/history.txt");
    WriteFile(folder + "/ready-" + tag, "");
    if (!WaitFor(folder + "/go", std::chrono::seconds(120))) return 2;
    for (int number = 0; number < RecordsEach; ++number) history.Append(Record(tag, number));
    history.Close();
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "appender %s: %s\n", tag.c_str(), failure.what());
    return 1;
  }
}

[[maybe_unused]] const bool ranAsAppender = [] {
  const char* role = std::getenv(AppenderVariable);
  if (role == nullptr) return false;
  std::exit(RunAppender(role));
}();

// ---------------------------------------------------------------- starting appenders

#if defined(_WIN32)
struct Appender {
  PROCESS_INFORMATION process{};
};

Appender StartAppender(const std::string& tag, const std::string& folder) {
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  SetEnvironmentVariableA(AppenderVariable, (tag + "|" + folder).c_str());
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  Appender appender;
  const BOOL started = CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                      &startup, &appender.process);
  SetEnvironmentVariableA(AppenderVariable, nullptr);
  EXPECT_TRUE(started);
  return appender;
}

int ExitCodeOf(Appender& appender) {
  WaitForSingleObject(appender.process.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(appender.process.hProcess, &exitCode);
  CloseHandle(appender.process.hProcess);
  CloseHandle(appender.process.hThread);
  return static_cast<int>(exitCode);
}
#else
struct Appender {
  pid_t pid = -1;
};

Appender StartAppender(const std::string& tag, const std::string& folder) {
  return {testing_support::Spawn("/proc/self/exe", {}, {}, folder + "/out-" + tag, folder + "/err-" + tag,
                                 {std::string(AppenderVariable) + "=" + tag + "|" + folder})};
}

int ExitCodeOf(Appender& appender) { return testing_support::ExitCodeOf(appender.pid); }
#endif

// The history's records, one a line, each checked whole: every appender's records in
// the order it added them, none cut and none mixed with another's. Empty when all are.
std::string WhatIsWrongWith(const std::string& history, const std::vector<std::string>& tags) {
  std::vector<int> next(tags.size(), 0);
  std::size_t start = 0;
  while (start < history.size()) {
    const std::size_t end = history.find("\r\n", start);
    if (end == std::string::npos) return "a record without its line break at byte " + std::to_string(start);
    const std::string line = history.substr(start, end + 2 - start);
    std::size_t which = 0;
    while (which < tags.size() && line.rfind(tags[which] + "\t", 0) != 0) ++which;
    if (which == tags.size() || line != Record(tags[which], next[which])) {
      return "a cut or mixed record at byte " + std::to_string(start) + ": " + line.substr(0, 40);
    }
    ++next[which];
    start = end + 2;
  }
  for (std::size_t which = 0; which < tags.size(); ++which) {
    if (next[which] != RecordsEach) return tags[which] + " added " + std::to_string(next[which]) + " records";
  }
  return "";
}

// ---------------------------------------------------------------- opening, reading, adding

TEST(AppendFileTest, CreatesAMissingFileEmpty) {
  TempFolder folder;
#if !defined(_WIN32)
  const mode_t saved = ::umask(027);
#endif
  AppendFile history;
  history.Open(folder.File("MedicosHistorico.txt"));
#if !defined(_WIN32)
  ::umask(saved);
  struct stat status {};
  ASSERT_EQ(::stat(folder.File("MedicosHistorico.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "the user's usual rights: 0666 less the umask";
#endif
  EXPECT_EQ(history.ReadAll(), "");
  EXPECT_TRUE(FileExists(folder.File("MedicosHistorico.txt")));
}

TEST(AppendFileTest, KeepsWhatTheFileHeldAndAddsAfterIt) {
  TempFolder folder;
  WriteFile(folder.File("history.txt"), "2026-11\tfirst load\r\n");
  AppendFile history;
  history.Open(folder.File("history.txt"));
  EXPECT_EQ(history.ReadAll(), "2026-11\tfirst load\r\n");
  history.Append("2026-12\tsecond load\r\n");
  EXPECT_EQ(history.ReadAll(), "2026-11\tfirst load\r\n2026-12\tsecond load\r\n");
  history.Close();
  EXPECT_EQ(ReadFile(folder.File("history.txt")), "2026-11\tfirst load\r\n2026-12\tsecond load\r\n");
}

TEST(AppendFileTest, EveryAdditionLandsAtTheEndWhoeverAddedLast) {
  TempFolder folder;
  AppendFile first, second;
  first.Open(folder.File("history.txt"));
  second.Open(folder.File("history.txt"));
  first.Append("a1\r\n");
  EXPECT_EQ(second.ReadAll(), "a1\r\n");
  second.Append("b1\r\n");
  first.Append("a2\r\n");
  second.Append("");
  second.Append("b2\r\n");
  EXPECT_EQ(first.ReadAll(), "a1\r\nb1\r\na2\r\nb2\r\n");
  EXPECT_EQ(second.ReadAll(), "a1\r\nb1\r\na2\r\nb2\r\n");
}

TEST(AppendFileTest, OthersMayReadTheFileWhileItIsHeld) {
  TempFolder folder;
  AppendFile history;
  history.Open(folder.File("history.txt"));
  history.Append("one\r\n");
  EXPECT_EQ(ReadFile(folder.File("history.txt")), "one\r\n");
}

TEST(AppendFileTest, AFileNotOpenHasNoHandle) {
  TempFolder folder;
  AppendFile history;
  EXPECT_FILE_ERROR(history.Append("one\r\n"), code::InvalidHandle);
  history.Open(folder.File("history.txt"));
  EXPECT_FILE_ERROR(history.Open(folder.File("other.txt")), code::InvalidHandle);
  history.Close();
  EXPECT_FILE_ERROR(history.ReadAll(), code::InvalidHandle);
  EXPECT_FALSE(FileExists(folder.File("other.txt")));
}

TEST(AppendFileTest, TwoProgramsAddingAtOnceNeverCutEachOthersRecords) {
  TempFolder folder;
  const std::vector<std::string> tags = {"A", "B"};
  std::vector<Appender> appenders;
  for (const std::string& tag : tags) appenders.push_back(StartAppender(tag, folder.Path()));
  // Both hold the file before either adds: they add at the same time.
  for (const std::string& tag : tags) EXPECT_TRUE(WaitFor(folder.File("ready-" + tag), std::chrono::seconds(120)));
  WriteFile(folder.File("go"), "");
  for (Appender& appender : appenders) EXPECT_EQ(ExitCodeOf(appender), 0);
  AppendFile history;
  history.Open(folder.File("history.txt"));
  EXPECT_EQ(WhatIsWrongWith(history.ReadAll(), tags), "");
}

// ---------------------------------------------------------------- what is refused

// Puts a link to `target` at `link`; false where the system makes none (Windows asks for a
// right that not every user has, and not every Wine makes them).
bool MakeLink(const std::string& target, const std::string& link) {
#if defined(_WIN32)
  if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) return false;
  const DWORD attributes = GetFileAttributesA(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

TEST(AppendFileTest, ALinkAtTheNameIsRefusedAndNotFollowed) {
  TempFolder folder;
  WriteFile(folder.File("elsewhere.txt"), "someone else's file\r\n");
  const std::string toAFile = folder.File("history.txt"), toNothing = folder.File("dangling.txt");
  const bool made =
      MakeLink(folder.File("elsewhere.txt"), toAFile) && MakeLink(folder.File("made-through-the-link.txt"), toNothing);
#if defined(_WIN32)
  if (!made) GTEST_SKIP() << "this system makes no links for this user";
#else
  ASSERT_TRUE(made);
#endif
  for (const std::string& link : {toAFile, toNothing}) {
    AppendFile history;
    try {
      history.Open(link);
      ADD_FAILURE() << link << " was opened";
    } catch (const FileError& failure) {
      EXPECT_EQ(failure.Code(), code::AccessDenied);
      EXPECT_EQ(failure.Subject(), link);
    }
  }
  EXPECT_EQ(ReadFile(folder.File("elsewhere.txt")), "someone else's file\r\n");
  EXPECT_FALSE(FileExists(folder.File("made-through-the-link.txt")));
}

// A case's label as its test's name.
template <typename Case>
std::string Label(const ::testing::TestParamInfo<Case>& test) {
  return test.param.label;
}

struct RefusalCase {
  const char* label;
  // Prepares the folder and gives the name to open.
  std::function<std::string(const TempFolder&)> name;
  int code;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class AppendFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AppendFileRefusalTest, FailsWithTheSystemsCodeNamingTheFile) {
  TempFolder folder;
  const std::string name = GetParam().name(folder);
  AppendFile history;
  try {
    history.Open(name);
    ADD_FAILURE() << name << " was opened";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), GetParam().code);
    EXPECT_EQ(failure.Subject(), name);
  }
}

std::vector<RefusalCase> RefusalCases() {
  std::vector<RefusalCase> cases = {
      {"AMissingFolder", [](const TempFolder& f) { return f.File("Drovante/history.txt"); }, code::PathNotFound},
      {"AFileWhereTheFolderShouldBe",
       [](const TempFolder& f) {
         WriteFile(f.File("Drovante"), "");
         return f.File("Drovante/history.txt");
       },
       code::PathNotFound},
      {"AFolderAtTheName",
       [](const TempFolder& f) {
         std::filesystem::create_directory(f.File("history.txt"));
         return f.File("history.txt");
       },
       code::AccessDenied},
  };
#if defined(_WIN32)
  cases.push_back({"ADeviceAtTheName", [](const TempFolder&) { return std::string("NUL"); }, code::AccessDenied});
#else
  cases.push_back({"ADeviceAtTheName", [](const TempFolder&) { return std::string("/dev/null"); }, code::AccessDenied});
  cases.push_back({"APipeAtTheName",
                   [](const TempFolder& f) {
                     ::mkfifo(f.File("history.txt").c_str(), 0600);
                     return f.File("history.txt");
                   },
                   code::AccessDenied});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, AppendFileRefusalTest, ::testing::ValuesIn(RefusalCases()), Label<RefusalCase>);

#if !defined(_WIN32)
// ---------------------------------------------------------------- faults, through the system-call seam

// What a fault leaves: the code the addition fails with (0 for none) and the file's bytes.
struct FaultCase {
  const char* label;
  std::function<void()> install;
  int code;
  std::string left;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class AppendFileFaultTest : public ::testing::TestWithParam<FaultCase> {};

int calls = 0;  // of the call a fault stands in for

TEST_P(AppendFileFaultTest, AnAdditionLandsWholeOrNotAtAll) {
  TempFolder folder;
  const posix::ScopedSystemCalls restored;
  AppendFile history;
  history.Open(folder.File("history.txt"));
  history.Append("first\r\n");
  calls = 0;
  GetParam().install();
  try {
    history.Append("second record\r\n");
    EXPECT_EQ(GetParam().code, 0);
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), GetParam().code);
    EXPECT_EQ(failure.Subject(), folder.File("history.txt"));
  }
  EXPECT_EQ(ReadFile(folder.File("history.txt")), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Faults, AppendFileFaultTest,
                         ::testing::Values(FaultCase{"TheDiskFillsMidway",
                                                     [] {
                                                       // Half the record goes in, then the disk is full.
                                                       posix::Os().write = [](int fd, const void* bytes,
                                                                              size_t size) -> ssize_t {
                                                         if (size < 10) {
                                                           errno = ENOSPC;
                                                           return -1;
                                                         }
                                                         return ::write(fd, bytes, size / 2);
                                                       };
                                                     },
                                                     code::DiskFull, "first\r\n"},
                                           FaultCase{"TheDeviceFailsToSync",
                                                     [] {
                                                       posix::Os().fsync = [](int) {
                                                         errno = EIO;
                                                         return -1;
                                                       };
                                                     },
                                                     code::DeviceError, "first\r\nsecond record\r\n"},
                                           FaultCase{"TheWaitForTheTurnIsInterrupted",
                                                     [] {
                                                       posix::Os().lockWaiting = [](int fd, struct flock* range) {
                                                         if (++calls == 1) {
                                                           errno = EINTR;
                                                           return -1;
                                                         }
                                                         return ::fcntl(fd, F_OFD_SETLKW, range);
                                                       };
                                                     },
                                                     0, "first\r\nsecond record\r\n"},
                                           FaultCase{"AFileSystemWithoutLocks",
                                                     [] {
                                                       posix::Os().lockWaiting = [](int, struct flock*) {
                                                         errno = ENOLCK;
                                                         return -1;
                                                       };
                                                     },
                                                     0, "first\r\nsecond record\r\n"},
                                           FaultCase{"AnInterruptedWrite",
                                                     [] {
                                                       posix::Os().write = [](int fd, const void* bytes,
                                                                              size_t size) -> ssize_t {
                                                         if (++calls == 1) {
                                                           errno = EINTR;
                                                           return -1;
                                                         }
                                                         return ::write(fd, bytes, size);
                                                       };
                                                     },
                                                     0, "first\r\nsecond record\r\n"}),
                         Label<FaultCase>);

TEST(AppendFileTest, AReadingFailureNamesTheFile) {
  TempFolder folder;
  const posix::ScopedSystemCalls restored;
  AppendFile history;
  history.Open(folder.File("history.txt"));
  posix::Os().pread = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  try {
    history.ReadAll();
    ADD_FAILURE() << "the reading did not fail";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), code::DeviceError);
    EXPECT_EQ(failure.Subject(), folder.File("history.txt"));
  }
}
#endif

}  // namespace
}  // namespace platform
