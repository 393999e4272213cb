// migrar-medicos as a user meets it: a process with arguments, exit status and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "test_support.h"

extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::Statement;
using testing_support::TempFolder;
using testing_support::WriteFile;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs migrar-medicos with `arguments`, standard input from `inputPath` ("" for
// /dev/null, "-" for none at all) and `extraEnvironment` added.
Outcome RunProgram(const std::vector<std::string>& arguments, const std::string& inputPath = "",
                   const std::vector<std::string>& extraEnvironment = {}) {
  TempFolder capture;
  const std::string outPath = capture.File("out"), errPath = capture.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputPath == "-") {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argumentStrings{MIGRAR_CLI};
  argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argumentStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environmentStrings;
  auto overridden = [&extraEnvironment](std::string_view entry) {
    for (const std::string& extra : extraEnvironment) {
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

  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, MIGRAR_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  return outcome;
}

const std::string WorkedScript = Statement("301", "Jose Carlos S. Santos") +
                                 Statement("303", "Maria de Lourdes Pereira") + "Commit work;\r\n";

const std::string WorkedRegister =
    "301\txDR. JOSE CARLOS DA SILVA SANTOS\tATIVO\tBH\r\n"
    "302\txANA SOUZA\tINATIVO\tBH\r\n"
    "303\txDRA. MARIA DE LOURDES PEREIRA\tATIVO\tBH\r\n";

std::string CompletionText(const std::string& scriptPath) {
  return "Foi criado o arquivo \"" + scriptPath +
         "\"\ncontendo o script a ser executado no IBExpert para\ncarregar o cadastro de médicos do DROVANTE.\n";
}

class CommandLineProgramTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string registerPath = folder.File("MEDICOS.TXT");
  std::string scriptPath = folder.File("MedicosAtivos.sql");
};

TEST_F(CommandLineProgramTest, WorkedRunPrintsProgressAndCompletion) {
  WriteFile(registerPath, WorkedRegister);
  const Outcome outcome = RunProgram({"-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out,
            "00001 -> CRM: 301   Nome: Jose Carlos S. Santos\n00002 -> CRM: 303   Nome: Maria de Lourdes Pereira\n");
  EXPECT_EQ(outcome.err, CompletionText(scriptPath));
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript);
}

TEST_F(CommandLineProgramTest, ProgressIsConvertedToUtf8AndTheScriptIsNot) {
  WriteFile(registerPath, "9\txJOS\xC9 ANT\xF4NIO\tATIVO\t\r\n");
  const Outcome outcome = RunProgram({"--output=" + scriptPath, registerPath});
  EXPECT_EQ(outcome.out, "00001 -> CRM: 9   Nome: Jose Ant\xC3\xB4nio\n");
  EXPECT_EQ(ReadFile(scriptPath), Statement("9", "Jose Ant\xF4nio") + "Commit work;\r\n");
}

TEST_F(CommandLineProgramTest, QuietPrintsNothing) {
  WriteFile(registerPath, WorkedRegister);
  const Outcome outcome = RunProgram({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript);
}

TEST_F(CommandLineProgramTest, ReadsStandardInputWithoutRegisterOrWithDash) {
  WriteFile(registerPath, WorkedRegister);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "-o", scriptPath}, std::vector<std::string>{"-q", "-o", scriptPath, "-"}}) {
    const Outcome outcome = RunProgram(arguments, registerPath);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ReadFile(scriptPath), WorkedScript) << arguments.size();
  }
}

TEST_F(CommandLineProgramTest, FailuresEndWithTheirTextAndExitOne) {
  WriteFile(registerPath, WorkedRegister);
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  };
  const Case cases[] = {
      {{"-o", scriptPath, folder.File("missing.txt")}, "", "File not found.\n"},
      {{"-o", folder.File("no/MedicosAtivos.sql"), registerPath}, "", "Invalid filename.\n"},
      {{"-o", scriptPath, folder.Path()}, "", "File access denied.\n"},
      {{"-o", scriptPath, scriptPath}, "", "I/O error 32.\n"},
      {{"-o", scriptPath}, "-", "I/O error 6.\n"},
      {{"-o", scriptPath, std::string(300, 'x')}, "", "Invalid filename.\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram(c.arguments, c.input);
    EXPECT_EQ(outcome.exitCode, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CommandLineProgramTest, DefaultScriptGoesToTheDrovanteFolderOfHome) {
  WriteFile(registerPath, WorkedRegister);
  const Outcome missingFolder = RunProgram({registerPath}, "", {"HOME=" + folder.Path()});
  EXPECT_EQ(missingFolder.exitCode, 1);
  EXPECT_EQ(missingFolder.err, "Invalid filename.\n");

  std::filesystem::create_directory(folder.File("Drovante"));
  const Outcome outcome = RunProgram({registerPath}, "", {"HOME=" + folder.Path()});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, CompletionText(folder.File("Drovante/MedicosAtivos.sql")));
  EXPECT_EQ(ReadFile(folder.File("Drovante/MedicosAtivos.sql")), WorkedScript);
}

TEST_F(CommandLineProgramTest, UsageErrorsExitTwo) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--bogus"},
                                                    std::vector<std::string>{"a.txt", "b.txt"},
                                                    std::vector<std::string>{"-o"}}) {
    const Outcome outcome = RunProgram(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << arguments[0];
    EXPECT_NE(outcome.err.find("Usage: migrar-medicos"), std::string::npos);
  }
}

TEST_F(CommandLineProgramTest, HelpAndVersion) {
  const Outcome help = RunProgram({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: migrar-medicos", 0), 0u);
  const Outcome version = RunProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("migrar-medicos ", 0), 0u);
}

TEST(ParseCommandLineTest, ReadsOptionsAndTheRegister) {
  const auto parsed = cli::ParseCommandLine({"-q", "-o", "out.sql", "--", "-weird.txt"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->quiet);
  EXPECT_EQ(parsed.options->scriptPath, "out.sql");
  EXPECT_EQ(parsed.options->registerPath, "-weird.txt");

  const auto attached = cli::ParseCommandLine({"-oout.sql", "-"});
  ASSERT_TRUE(attached.options);
  EXPECT_EQ(attached.options->scriptPath, "out.sql");
  EXPECT_EQ(attached.options->registerPath, "");
  EXPECT_FALSE(cli::ParseCommandLine({""}).options);
}

}  // namespace
