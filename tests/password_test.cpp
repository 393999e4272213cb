// Where the command line's database password comes from, each case in a child process
// of its own: reading a password makes the process undumpable, which the test's own
// process stays free of.
#include "cli/password.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/processes.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RunInChild;
using testing_support::TempFolder;
using testing_support::WriteFile;

// What ReadDatabasePassword gives in a child with `variable` as ISC_PASSWORD (nullptr:
// none) and no terminal: "[password] mark blanks", "none", or "unavailable"; then
// whether ISC_PASSWORD is still set and whether the process may still be dumped.
std::string PasswordOf(const std::optional<std::string>& passwordFile, const char* variable) {
  const auto outcome = RunInChild([&] {
    if (variable != nullptr) ::setenv("ISC_PASSWORD", variable, 1);
    else ::unsetenv("ISC_PASSWORD");
    cli::Options options;
    options.passwordFile = passwordFile;
    std::string said;
    testing_support::WithStandardInputFrom("/dev/null", [&] {
      try {
        const std::optional<cli::DatabasePassword> password =
            cli::ReadDatabasePassword(options, "drovante.fdb", "SYSDBA");
        said = password ? "[" + std::string(password->secret.View()) + "]" + (password->startsWithMark ? " mark" : "") +
                              (password->endsWithBlanks ? " blanks" : "")
                        : "none";
      } catch (const cli::PasswordUnavailable&) {
        said = "unavailable";
      }
    });
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    said += std::getenv("ISC_PASSWORD") != nullptr ? "; ISC_PASSWORD set" : "";
    said += ::prctl(PR_GET_DUMPABLE) != 0 || core.rlim_cur != 0 ? "; dumpable" : "";
    std::printf("%s", said.c_str());
    return 0;
  });
  return outcome.out;
}

TEST(PasswordTest, ComesFromTheFileThenTheEnvironment) {
  const TempFolder folder;
  WriteFile(folder.File("senha"), "do arquivo\n");
  EXPECT_EQ(PasswordOf(folder.File("senha"), "do ambiente"), "[do arquivo]");
  EXPECT_EQ(PasswordOf(std::nullopt, "do ambiente"), "[do ambiente]");
  EXPECT_EQ(PasswordOf(std::nullopt, ""), "none");
  EXPECT_EQ(PasswordOf(std::nullopt, nullptr), "none");
}

TEST(PasswordTest, TellsTheMarkAndTheBlanksOfTheFilesLine) {
  const TempFolder folder;
  WriteFile(folder.File("marca"), "\xEF\xBB\xBFsenha\r\n");
  WriteFile(folder.File("espaco"), "senha \t\n");
  WriteFile(folder.File("ambos"), "\xEF\xBB\xBFsenha \n");
  EXPECT_EQ(PasswordOf(folder.File("marca"), nullptr), "[\xEF\xBB\xBFsenha] mark");
  EXPECT_EQ(PasswordOf(folder.File("espaco"), nullptr), "[senha \t] blanks");
  EXPECT_EQ(PasswordOf(folder.File("ambos"), nullptr), "[\xEF\xBB\xBFsenha ] mark blanks");
  // Blanks in ISC_PASSWORD are the environment's own: nothing to hint at.
  EXPECT_EQ(PasswordOf(std::nullopt, "senha "), "[senha ]");
}

TEST(PasswordTest, AFileThatCannotServeEndsTheProgram) {
  const TempFolder folder;
  WriteFile(folder.File("longa"), std::string(cli::PasswordLineLimit + 1, 'x'));
  EXPECT_EQ(PasswordOf(folder.File("longa"), "do ambiente"), "unavailable");
  EXPECT_EQ(PasswordOf(folder.File("nenhuma"), "do ambiente"), "unavailable");
}

}  // namespace
