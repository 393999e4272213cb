// migrar-medicos as a user meets it: a process with arguments, exit status and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// Runs `program` with `arguments`, standard input from `inputPath` ("" for
// /dev/null, "-" for none at all) and `extraEnvironment` added.
Outcome RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& inputPath = "", const std::vector<std::string>& extraEnvironment = {}) {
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

  std::vector<std::string> argumentStrings{program};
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
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.out = ReadFile(outPath);
  outcome.err = ReadFile(errPath);
  return outcome;
}

Outcome RunProgram(const std::vector<std::string>& arguments, const std::string& inputPath = "",
                   const std::vector<std::string>& extraEnvironment = {}) {
  return RunCommand(MIGRAR_CLI, arguments, inputPath, extraEnvironment);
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

TEST_F(CommandLineProgramTest, AScriptPathWithAccentsIsPrintedAsItIsNamed) {
  const std::string desktop = folder.File("\xC3\x81rea de Trabalho");  // "Área de Trabalho" in UTF-8
  std::filesystem::create_directory(desktop);
  WriteFile(registerPath, WorkedRegister);
  const Outcome outcome = RunProgram({"-o", desktop + "/MedicosAtivos.sql", registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, CompletionText(desktop + "/MedicosAtivos.sql"));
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

TEST_F(CommandLineProgramTest, AFullDiskEndsWithErrorCode112) {
  WriteFile(registerPath, WorkedRegister);
  const Outcome outcome = RunProgram({"-q", "-o", "/dev/full", registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "I/O error 112.\n");
}

TEST_F(CommandLineProgramTest, APipeWhoseWriterGoesAwayMidLineEndsTheRegister) {
  const std::string fifo = folder.File("register.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const std::string partial = "301\txANA SOUZA\tATIVO\tBH\r\n302\txBIA LIMA\tATI";
    const bool written = write(fd, partial.data(), partial.size()) == static_cast<ssize_t>(partial.size());
    _exit(written ? 0 : 1);
  }
  const Outcome outcome = RunProgram({"-q", "-o", scriptPath, fifo});
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(scriptPath), Statement("301", "Ana Souza") + "Commit work;\r\n");
}

TEST_F(CommandLineProgramTest, ALineOfTensOfMegabytesKeepsItsFirstBytes) {
  std::string name(40 * 1024 * 1024, 'A');
  WriteFile(registerPath, "9\tx" + name + "\tATIVO\tMG\r\n10\txBIA LIMA\tATIVO\r\n");
  const Outcome outcome = RunProgram({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  name = "A" + std::string(199, 'a');
  EXPECT_EQ(ReadFile(scriptPath), Statement("9", name) + Statement("10", "Bia Lima") + "Commit work;\r\n");
}

TEST_F(CommandLineProgramTest, RegistersThatAreNotRegularFiles) {
  struct Case {
    std::string registerPath;
    int exitCode;
    std::string err;
  };
  const std::string socketPath = folder.File("register.socket");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const Case cases[] = {
      {"/dev/null", 0, ""},
      {folder.Path(), 1, "File access denied.\n"},
      {socketPath, 1, "I/O error 21.\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram({"-q", "-o", scriptPath, c.registerPath});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.registerPath;
    EXPECT_EQ(outcome.err, c.err) << c.registerPath;
  }
  close(listener);
  EXPECT_EQ(ReadFile(scriptPath), "");
}

TEST_F(CommandLineProgramTest, ALineThatNeverEndsRunsOutOfMemoryWithoutACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit on this machine";
  const Outcome outcome =
      RunCommand("/usr/bin/prlimit", {"--as=" + std::to_string(768 << 20), MIGRAR_CLI, "-q", "-o", scriptPath, "/dev/zero"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Out of memory.\n");
  EXPECT_EQ(ReadFile(scriptPath), "");
}

// The checks of access rights need a user that the system refuses: as root, the
// program runs as nobody through setpriv.
class AccessRightsTest : public CommandLineProgramTest {
 protected:
  void SetUp() override {
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
    program = folder.File("migrar-medicos");
    std::filesystem::copy_file(MIGRAR_CLI, program);
    if (geteuid() == 0) {
      if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv: access rights not tested";
      prefix = {"--reuid=65534", "--regid=65534", "--clear-groups", program};
      program = "/usr/bin/setpriv";
    }
  }
  Outcome RunUnprivileged(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), prefix.begin(), prefix.end());
    return RunCommand(program, arguments);
  }
  std::string program;
  std::vector<std::string> prefix;
};

TEST_F(AccessRightsTest, AnUnreadableRegisterIsRefused) {
  WriteFile(registerPath, WorkedRegister);
  std::filesystem::permissions(registerPath, std::filesystem::perms::none);
  const Outcome outcome = RunUnprivileged({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "File access denied.\n");
}

TEST_F(AccessRightsTest, AScriptFolderWithoutWriteAccessIsRefused) {
  WriteFile(registerPath, WorkedRegister);
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  std::filesystem::create_directory(folder.File("locked"));
  std::filesystem::permissions(folder.File("locked"), std::filesystem::perms::owner_all);
  const Outcome outcome = RunUnprivileged({"-q", "-o", folder.File("locked/MedicosAtivos.sql"), registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "File access denied.\n");
}

// With no thread to spare (a process limit of one for the unprivileged user), the run
// reads the register on its own thread and writes the same script.
TEST_F(AccessRightsTest, WithoutASpareThreadTheRunWritesTheSameScript) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "LeakSanitizer needs a thread of its own when the program ends";
#endif
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit on this machine";
  std::string content;
  for (int i = 0; i < 20'000; ++i) content += std::to_string(10'000 + i) + "\txMARIA DA SILVA\t" + (i % 2 ? "ATIVO" : "INATIVO") + "\r\n";
  WriteFile(registerPath, content);
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  const std::string expectedPath = folder.File("expected.sql");
  ASSERT_EQ(RunCommand(MIGRAR_CLI, {"-q", "-o", expectedPath, registerPath}).exitCode, 0);

  std::vector<std::string> arguments = {"--nproc=1", program};
  arguments.insert(arguments.end(), prefix.begin(), prefix.end());
  arguments.insert(arguments.end(), {"-q", "-o", scriptPath, registerPath});
  const Outcome outcome = RunCommand("/usr/bin/prlimit", arguments);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(scriptPath), ReadFile(expectedPath));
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
