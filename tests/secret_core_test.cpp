// No core dump holds the database password: a process that holds one, read as the
// program reads it (a password file, ISC_PASSWORD), is sent SIGQUIT with no limit on
// its core, in a folder of the test's own, and every file it leaves there is searched
// for the password. Where the system hands cores to a collector instead of the folder
// (a core_pattern that is a pipe or a path), gdb's gcore takes the core instead, which
// leaves out what the kernel leaves out (pages marked MADV_DONTDUMP).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// A password no file of the build holds: made anew for each test.
std::string FreshPassword() {
  std::random_device random;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%08x%08x", random(), random());
  return std::string("Senha-") + digits + "-Drovante";
}

std::string CorePattern() {
  std::ifstream pattern("/proc/sys/kernel/core_pattern");
  std::string line;
  std::getline(pattern, line);
  return line;
}

// Whether the kernel writes a core into the dumping process's own folder.
bool CoresLandInTheFolder() {
  const std::string pattern = CorePattern();
  return !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos;
}

// Whether the system dumps processes that are not dumpable too (fs.suid_dumpable 2),
// to a collector that is then told the core size limit (0) and may keep the core.
bool DumpsUndumpableProcesses() {
  std::ifstream setting("/proc/sys/fs/suid_dumpable");
  int value = 0;
  setting >> value;
  return value == 2;
}

// The files under `folder` that hold `password`, and how many files there are.
struct Search {
  std::vector<std::string> files;
  std::vector<std::string> holding;
};
Search SearchFolder(const std::string& folder, const std::string& password) {
  Search search;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    search.files.push_back(path);
    if (ReadFile(path).find(password) != std::string::npos) search.holding.push_back(path);
  }
  return search;
}

// A process started in `folder` with no limit on its core, `environment` added to the
// test's own; its standard output goes to `folder`/../out.
class Started {
 public:
  Started(const std::string& folder, const std::string& output, const std::vector<std::string>& argv,
          const std::vector<std::string>& environment) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(folder.c_str()) != 0) _exit(120);
    // A test started as a background job inherits SIGQUIT ignored.
    ::signal(SIGQUIT, SIG_DFL);
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    ::setrlimit(RLIMIT_CORE, &core);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> arguments;
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    ::execv(arguments[0], arguments.data());
    _exit(121);
  }
  ~Started() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t Pid() const { return pid_; }
  // Sends `signal` and waits for the process's end: its wait status.
  int EndWith(int signal) {
    ::kill(pid_, signal);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// Waits until the file at `path` holds `text`, or a minute passes (a busy machine).
bool WaitForText(const std::string& path, const std::string& text) {
  for (int tries = 0; tries < 600; ++tries) {
    if (testing_support::FileExists(path) && ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

bool GdbIsThere() { return std::system("command -v gcore >/dev/null 2>&1") == 0; }

// gdb's core of the running process `pid`, in `folder`; false when gdb cannot take it.
bool TakeGcore(pid_t pid, const std::string& folder) {
  const std::string command =
      "gcore -o '" + folder + "/gcore' " + std::to_string(pid) + " >'" + folder + "/gcore.log' 2>&1";
  return std::system(command.c_str()) == 0 && testing_support::FileExists(folder + "/gcore." + std::to_string(pid));
}

// What the system shows of the process's environment; nothing when it may not be read.
std::optional<std::string> EnvironmentShown(pid_t pid) {
  std::ifstream shown("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!shown) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(shown)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

// AddressSanitizer turns core dumps off in the processes it watches and reserves
// terabytes of shadow memory that gdb would walk: the cores are looked at in the other
// builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool CoresCanBeTaken = false;
#else
constexpr bool CoresCanBeTaken = true;
#endif
#define SKIP_WITHOUT_CORES() \
  if (!CoresCanBeTaken) GTEST_SKIP() << "AddressSanitizer's build makes no cores"

enum class Source { File, Variable };
struct HolderCase {
  const char* name;
  const char* how;
  Source source;
  bool dumped;        // a core is made
  bool corePassword;  // and it holds the password
};

class SecretCoreTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(SecretCoreTest, NoCoreHoldsThePassword) {
  SKIP_WITHOUT_CORES();
  const HolderCase& c = GetParam();
  const TempFolder work;
  const std::string cores = work.File("cores"), gcores = work.File("gcores"), given = work.File("given");
  std::filesystem::create_directories(cores);
  std::filesystem::create_directories(gcores);
  std::filesystem::create_directories(given);
  const std::string password = FreshPassword();
  std::vector<std::string> argv{MIGRAR_SECRET_HOLDER, c.how};
  std::vector<std::string> environment{"ISC_PASSWORD=" + std::string(c.source == Source::Variable ? password : "")};
  if (c.source == Source::File) {
    WriteFile(given + "/senha", password + "\n");
    argv.push_back(given + "/senha");
  }
  Started holder(cores, work.File("out"), argv, environment);
  ASSERT_TRUE(WaitForText(work.File("out"), "holding")) << ReadFile(work.File("out"));

  if (const std::optional<std::string> shown = EnvironmentShown(holder.Pid())) {
    EXPECT_EQ(shown->find(password), std::string::npos) << "/proc/PID/environ still shows ISC_PASSWORD";
  }
  const bool gcoreTaken = GdbIsThere() && TakeGcore(holder.Pid(), gcores);
  if (gcoreTaken) {
    EXPECT_EQ(!SearchFolder(gcores, password).holding.empty(), c.corePassword) << "gdb's core";
  }

  const int status = holder.EndWith(SIGQUIT);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  if (CoresLandInTheFolder() || !DumpsUndumpableProcesses()) {
    EXPECT_EQ(WCOREDUMP(status) != 0, c.dumped) << "core_pattern: " << CorePattern();
  }
  const Search search = SearchFolder(cores, password);
  if (CoresLandInTheFolder()) {
    EXPECT_EQ(!search.files.empty(), c.dumped);
    EXPECT_EQ(!search.holding.empty(), c.corePassword);
  } else if (!gcoreTaken) {
    GTEST_SKIP() << "cores go to " << CorePattern() << " and gdb's gcore is not there: the cores were not searched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, SecretCoreTest,
    ::testing::Values(HolderCase{"ProgramFromAFile", "program", Source::File, false, false},
                      HolderCase{"ProgramFromTheEnvironment", "program", Source::Variable, false, false},
                      HolderCase{"DumpableFromAFile", "dumpable", Source::File, true, false},
                      HolderCase{"DumpableFromTheEnvironment", "dumpable", Source::Variable, true, false},
                      HolderCase{"CopiedFromAFile", "copied", Source::File, true, true},
                      HolderCase{"CopiedFromTheEnvironment", "copied", Source::Variable, true, true}),
    [](const ::testing::TestParamInfo<HolderCase>& holder) { return std::string(holder.param.name); });

// A Firebird server that takes the connection and never answers, on 127.0.0.1 and a
// port of its own: the program holds the password while it waits.
class SilentServer {
 public:
  SilentServer() {
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listening_, 4) != 0 ||
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (taken_ >= 0) ::close(taken_);
    ::close(listening_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }
  // Waits a minute at most for the program to connect.
  bool Connected() {
    pollfd ready{listening_, POLLIN, 0};
    if (::poll(&ready, 1, 60000) != 1) return false;
    taken_ = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    return taken_ >= 0;
  }

 private:
  int listening_ = -1;
  int taken_ = -1;
  int port_ = 0;
};

bool FirebirdClientLoads() { return std::system("/sbin/ldconfig -p 2>/dev/null | grep -q libfbclient.so.2") == 0; }

class ProgramCoreTest : public ::testing::TestWithParam<Source> {};

TEST_P(ProgramCoreTest, MigrarMedicosWaitingForTheDatabaseLeavesNoCore) {
  SKIP_WITHOUT_CORES();
  if (!FirebirdClientLoads()) GTEST_SKIP() << "Firebird's client (libfbclient2) is not installed";
  const TempFolder work;
  const std::string cores = work.File("cores"), given = work.File("given");
  std::filesystem::create_directories(cores);
  std::filesystem::create_directories(given);
  const std::string password = FreshPassword();
  SilentServer server;
  ASSERT_NE(server.Port(), 0);
  std::vector<std::string> argv{MIGRAR_CLI,   "-q",
                                "--database", "127.0.0.1/" + std::to_string(server.Port()) + ":/clinica/DROVANTE.FDB",
                                "--user",     "SYSDBA"};
  std::vector<std::string> environment{"FIREBIRD_LOCK=" + given, "LANGUAGE=", "LC_ALL=C.UTF-8"};
  if (GetParam() == Source::File) {
    WriteFile(given + "/senha", password + "\n");
    argv.insert(argv.end(), {"--password-file", given + "/senha"});
    environment.push_back("ISC_PASSWORD=");
  } else {
    environment.push_back("ISC_PASSWORD=" + password);
  }
  argv.push_back(std::string(MIGRAR_EXAMPLES) + "/MEDICOS.TXT");
  Started program(cores, work.File("out"), argv, environment);
  ASSERT_TRUE(server.Connected()) << ReadFile(work.File("out"));

  const int status = program.EndWith(SIGQUIT);
  ASSERT_TRUE(WIFSIGNALED(status)) << ReadFile(work.File("out"));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_EQ(WCOREDUMP(status), 0);
  const Search search = SearchFolder(cores, password);
  EXPECT_TRUE(search.files.empty());
  EXPECT_TRUE(search.holding.empty());
}

INSTANTIATE_TEST_SUITE_P(Sources, ProgramCoreTest, ::testing::Values(Source::File, Source::Variable),
                         [](const ::testing::TestParamInfo<Source>& source) {
                           return std::string(source.param == Source::File ? "PasswordFile" : "IscPassword");
                         });

}  // namespace
