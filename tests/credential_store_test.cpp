// The system's store of passwords, for real: on Linux a Secret Service of the test's
// own (GNOME's keyring daemon on a session bus that dbus-run-session starts for it,
// never the user's), on Windows Credential Manager (Wine's, under Wine).
#include "platform/credential_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

using platform::Secret;
using testing_support::TempFolder;

// A database name no other run of the tests uses (Wine's store outlives the test).
std::string FreshDatabase(std::string_view name) {
  static int count = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
#if defined(_WIN32)
  const unsigned long process = GetCurrentProcessId();
#else
  const auto process = static_cast<unsigned long>(::getpid());
#endif
  return std::string(name) + "-" + std::to_string(process) + "-" + std::to_string(now) + "-" + std::to_string(++count);
}

std::string Found(std::string_view database, std::string_view user) {
  const std::optional<Secret> found = platform::StoredPassword(database, user);
  return found ? "[" + std::string(found->View()) + "]" : "none";
}

#if !defined(_WIN32)
bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// `environ` without the variables named, and with `added`.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names,
                                            const std::vector<std::string>& added) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    bool named = false;
    for (const std::string& name : names) named = named || variable.substr(0, name.size() + 1) == name + "=";
    if (!named) kept.emplace_back(variable);
  }
  kept.insert(kept.end(), added.begin(), added.end());
  return kept;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A Secret Service of the test's own, for the whole suite: the session bus's address is
// put in the test's environment before libsecret is first loaded.
class PrivateSecretService {
 public:
  PrivateSecretService() {
    for (const char* sub : {"/home", "/home/.local/share", "/run"}) ::mkdir((folder_.Path() + sub).c_str(), 0700);
    std::vector<std::string> environment = EnvironmentWithout(
        {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
         "XDG_CONFIG_HOME"},
        {"HOME=" + folder_.Path() + "/home", "XDG_DATA_HOME=" + folder_.Path() + "/home/.local/share",
         "XDG_CONFIG_HOME=" + folder_.Path() + "/home/.config", "XDG_RUNTIME_DIR=" + folder_.Path() + "/run"});
    std::vector<std::string> arguments{"dbus-run-session", "--", "bash", MIGRAR_PRIVATE_SECRET_SERVICE, folder_.Path()};
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, ended whole.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&streams, STDOUT_FILENO, folder_.File("bus.log").c_str(), O_WRONLY | O_CREAT,
                                     0600);
    posix_spawn_file_actions_adddup2(&streams, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&pid_, "dbus-run-session", &streams, &attributes, Pointers(arguments).data(),
                     Pointers(environment).data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&streams);
    posix_spawnattr_destroy(&attributes);
    for (int tries = 0; pid_ > 0 && tries < 600 && !testing_support::FileExists(folder_.File("address")); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (testing_support::FileExists(folder_.File("address"))) {
      address_ = testing_support::ReadFile(folder_.File("address"));
      while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    }
  }
  ~PrivateSecretService() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  const std::string& Address() const { return address_; }
  std::string Log() const {
    std::string log;
    for (const char* name : {"bus.log", "keyring.log"}) {
      if (testing_support::FileExists(folder_.File(name))) log += testing_support::ReadFile(folder_.File(name));
    }
    return log;
  }

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  std::string address_;
};
#endif

class CredentialStoreTest : public ::testing::Test {
 protected:
#if !defined(_WIN32)
  static void SetUpTestSuite() {
    if (!Installed("dbus-run-session") || !Installed("gnome-keyring-daemon")) return;
    service_ = new PrivateSecretService();
    if (!service_->Address().empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", service_->Address().c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override {
    if (service_ == nullptr) GTEST_SKIP() << "no Secret Service to test against: install dbus and gnome-keyring";
    ASSERT_FALSE(service_->Address().empty()) << "GNOME's keyring did not start: " << service_->Log();
  }
  static PrivateSecretService* service_;
#endif
  void TearDown() override {
    for (const auto& [database, user] : stored_) platform::ForgetStoredPassword(database, user);
  }
  // Stores `password` and remembers to forget it when the test ends.
  bool Store(const std::string& database, const std::string& user, std::string_view password) {
    stored_.emplace_back(database, user);
    return platform::StorePassword(database, user, Secret::CopyOf(password));
  }

  std::vector<std::pair<std::string, std::string>> stored_;
};
#if !defined(_WIN32)
PrivateSecretService* CredentialStoreTest::service_ = nullptr;
#endif

TEST_F(CredentialStoreTest, TheStoreRuns) { EXPECT_TRUE(platform::CredentialStoreRuns()); }

TEST_F(CredentialStoreTest, NothingStoredIsNothing) { EXPECT_EQ(Found(FreshDatabase("DROVANTE"), "SYSDBA"), "none"); }

TEST_F(CredentialStoreTest, FindsWhatWasStoredForTheUserAtTheDatabase) {
  struct Stored {
    const char* database;
    const char* user;
    std::string password;
  };
  for (const Stored& stored :
       {Stored{"servidor:/dados/DROVANTE.FDB", "SYSDBA", "masterkey"},
        Stored{"/dados/Clínica São José.fdb", "RECEPCAO", "senha com espaços e ç"},
        Stored{"127.0.0.1/3050:C:\\Dados\\DROVANTE.FDB", "", " "},
        Stored{"servidor:DROVANTE", "SYSDBA", std::string("a\0b", 3)}, Stored{"servidor:DROVANTE", "SYSDBA", ""}}) {
#if defined(_WIN32)
    // The file system's encoding on Windows is the ANSI code page.
    const std::string databaseName = platform::FileNameFromWide(platform::WideFromUtf8(stored.database));
#else
    const std::string databaseName = stored.database;
#endif
    const std::string database = FreshDatabase(databaseName);
    ASSERT_TRUE(Store(database, stored.user, stored.password)) << database;
    EXPECT_EQ(Found(database, stored.user), "[" + stored.password + "]") << database;
  }
}

TEST_F(CredentialStoreTest, AnotherUsersPasswordIsNotFound) {
  const std::string database = FreshDatabase("servidor:DROVANTE");
  ASSERT_TRUE(Store(database, "SYSDBA", "masterkey"));
  EXPECT_EQ(Found(database, "RECEPCAO"), "none");
  EXPECT_EQ(Found(database, "sysdba"), "none");
  EXPECT_EQ(Found(FreshDatabase("servidor:OUTRO"), "SYSDBA"), "none");
}

TEST_F(CredentialStoreTest, StoringAgainReplaces) {
  const std::string database = FreshDatabase("servidor:DROVANTE");
  ASSERT_TRUE(Store(database, "SYSDBA", "antiga"));
  ASSERT_TRUE(Store(database, "SYSDBA", "nova"));
  EXPECT_EQ(Found(database, "SYSDBA"), "[nova]");
}

TEST_F(CredentialStoreTest, ARefusedLoginForgetsThePassword) {
  const std::string database = FreshDatabase("servidor:DROVANTE");
  ASSERT_TRUE(Store(database, "SYSDBA", "masterkey"));
  platform::ForgetStoredPassword(database, "RECEPCAO");
  EXPECT_EQ(Found(database, "SYSDBA"), "[masterkey]");
  platform::ForgetStoredPassword(database, "SYSDBA");
  EXPECT_EQ(Found(database, "SYSDBA"), "none");
  platform::ForgetStoredPassword(database, "SYSDBA");
}

TEST_F(CredentialStoreTest, AnotherUserAtTheSameDatabase) {
  const std::string database = FreshDatabase("servidor:DROVANTE");
  ASSERT_TRUE(Store(database, "SYSDBA", "masterkey"));
  ASSERT_TRUE(Store(database, "RECEPCAO", "recepcao"));
  EXPECT_EQ(Found(database, "RECEPCAO"), "[recepcao]");
#if defined(_WIN32)
  // One credential for each database: the later user's replaced the first's.
  EXPECT_EQ(Found(database, "SYSDBA"), "none");
#else
  EXPECT_EQ(Found(database, "SYSDBA"), "[masterkey]");
#endif
}

TEST(StoredPasswordNameTest, NamesTheDatabase) {
  EXPECT_EQ(platform::StoredPasswordName("servidor:/dados/DROVANTE.FDB"),
            "Migrar medicos: servidor:/dados/DROVANTE.FDB");
}

#if !defined(_WIN32)
// Where no session bus runs (a server, a cron job, a console login), nothing is stored
// or found, and nothing waits. Run in a process of its own, started without the bus's
// address, so that libsecret has never been loaded with one.
TEST(CredentialStoreWithoutSessionBusTest, NothingIsStoredNorFound) {
  if (std::getenv("MIGRAR_TEST_WITHOUT_SESSION_BUS") != nullptr) {
    EXPECT_FALSE(platform::CredentialStoreRuns());
    EXPECT_EQ(Found("servidor:DROVANTE", "SYSDBA"), "none");
    EXPECT_FALSE(platform::StorePassword("servidor:DROVANTE", "SYSDBA", Secret::CopyOf("masterkey")));
    platform::ForgetStoredPassword("servidor:DROVANTE", "SYSDBA");
    return;
  }
  const TempFolder runtime;
  std::vector<std::string> environment =
      EnvironmentWithout({"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"},
                         {"XDG_RUNTIME_DIR=" + runtime.Path(), "MIGRAR_TEST_WITHOUT_SESSION_BUS=1"});
  std::vector<std::string> arguments{"/proc/self/exe",
                                     "--gtest_filter=CredentialStoreWithoutSessionBusTest.NothingIsStoredNorFound"};
  posix_spawn_file_actions_t output;
  posix_spawn_file_actions_init(&output);
  posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, runtime.File("out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_adddup2(&output, STDOUT_FILENO, STDERR_FILENO);
  pid_t child = -1;
  const int spawned =
      posix_spawn(&child, "/proc/self/exe", &output, nullptr, Pointers(arguments).data(), Pointers(environment).data());
  posix_spawn_file_actions_destroy(&output);
  ASSERT_EQ(spawned, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string said = testing_support::ReadFile(runtime.File("out"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
}
#endif

}  // namespace
