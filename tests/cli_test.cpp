// migrar-medicos as a user meets it: a process with arguments, exit status and output.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::Statement;
using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WorkedScript;
using testing_support::WriteFile;

using testing_support::ExitCodeOf;
using testing_support::RunCommand;
using testing_support::Spawn;
using Outcome = testing_support::ProcessOutcome;

Outcome RunProgram(const std::vector<std::string>& arguments, const std::string& inputPath = "",
                   const std::vector<std::string>& extraEnvironment = {}) {
  return RunCommand(MIGRAR_CLI, arguments, {inputPath, ""}, extraEnvironment);
}

// A register of many active doctors: more progress lines than a pipe holds, more
// statements than the script's buffer.
std::string LargeRegister() {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += WorkedRegister();
  return content;
}

std::string CompletionText(const std::string& scriptPath) {
  return "Foi criado o arquivo \"" + scriptPath +
         "\"\ncontendo o script a ser executado no IBExpert para\ncarregar o cadastro de médicos do DROVANTE.\n";
}

// What the program says of a failure: what it is about, then the clinic's text for it.
std::string Failed(const std::string& about, const std::string& text) {
  return "migrar-medicos: " + about + ": " + text + "\n";
}

// The advice the program adds to "I/O error 32.": another program holds the file, or the
// register named is a file the run writes.
const std::string InUse =
    "I/O error 32. Another program is using the file: close it there, or wait for it to finish, and try again.";
const std::string OwnFile =
    "I/O error 32. It is a file this run writes (the script, the list of changes, or the file that collects one): "
    "give each file a name of its own.";

class CommandLineProgramTest : public ::testing::Test {
 protected:
  // The program's texts are compared in English, whatever the locale the tests run under.
  testing_support::SourceTextsLocale locale;
  TempFolder folder;
  std::string registerPath = folder.File("MEDICOS.TXT");
  std::string scriptPath = folder.File("MedicosAtivos.sql");
};

TEST_F(CommandLineProgramTest, WorkedRunPrintsProgressAndCompletion) {
  WriteFile(registerPath, WorkedRegister());
  const Outcome outcome = RunProgram({"-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out,
            "00001 -> CRM: 301   Nome: Jose Carlos S. Santos\n00002 -> CRM: 303   Nome: Maria de Lourdes Pereira\n");
  EXPECT_EQ(outcome.err, CompletionText(scriptPath));
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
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
  WriteFile(registerPath, WorkedRegister());
  const Outcome outcome = RunProgram({"-o", desktop + "/MedicosAtivos.sql", registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, CompletionText(desktop + "/MedicosAtivos.sql"));
}

TEST_F(CommandLineProgramTest, QuietPrintsNothing) {
  WriteFile(registerPath, WorkedRegister());
  const Outcome outcome = RunProgram({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
}

TEST_F(CommandLineProgramTest, ReadsStandardInputWithoutRegisterOrWithDash) {
  WriteFile(registerPath, WorkedRegister());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "-o", scriptPath}, std::vector<std::string>{"-q", "-o", scriptPath, "-"}}) {
    const Outcome outcome = RunProgram(arguments, registerPath);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ReadFile(scriptPath), WorkedScript()) << arguments.size();
  }
}

// A failed run says why and leaves the script of the run before it as it was.
TEST_F(CommandLineProgramTest, FailuresEndWithTheirTextAndExitOne) {
  WriteFile(registerPath, WorkedRegister());
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::string err;
  };
  const std::string noFolder = folder.File("no");
  const Case cases[] = {
      {{"-o", scriptPath, folder.File("missing.txt")}, "", Failed(folder.File("missing.txt"), "File not found.")},
      {{"-o", noFolder + "/MedicosAtivos.sql", registerPath},
       "",
       Failed(noFolder + "/MedicosAtivos.sql", "Invalid filename. The folder " + noFolder +
                                                   " must exist, and the program does not make it: make it once "
                                                   "with mkdir \"" +
                                                   noFolder + "\".")},
      {{"-o", scriptPath, folder.Path()}, "", Failed(folder.Path(), "File access denied.")},
      {{"-o", scriptPath, scriptPath}, "", Failed(scriptPath, OwnFile)},
      {{"-o", scriptPath}, "-", Failed("standard input", "I/O error 6.")},
      {{"-o", scriptPath, std::string(300, 'x')}, "", Failed(std::string(300, 'x'), "Invalid filename.")},
  };
  for (const Case& c : cases) {
    WriteFile(scriptPath, WorkedScript());
    const Outcome outcome = RunProgram(c.arguments, c.input);
    EXPECT_EQ(outcome.exitCode, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(scriptPath), WorkedScript()) << c.err;
    EXPECT_FALSE(FileExists(scriptPath + ".incompleto")) << c.err;
  }
}

bool LocaleInstalled(const std::string& name) {
  return std::system(("locale -a 2>/dev/null | grep -qix '" + name + "'").c_str()) == 0;
}

// The program speaks the user's language; under English and the C locale its texts are
// the clinic's desktops' own, verbatim, as scripts that read them expect.
TEST_F(CommandLineProgramTest, FailuresAreSaidInTheUsersLanguage) {
  if (!LocaleInstalled("pt_BR.utf8")) GTEST_SKIP() << "the pt_BR.UTF-8 locale is not installed (./dev setup makes it)";
  const std::string missing = folder.File("missing.txt");
  struct Case {
    std::vector<std::string> environment;
    std::string err;
  };
  const Case cases[] = {
      {{"LANG=pt_BR.UTF-8", "LC_ALL=", "LANGUAGE="}, Failed(missing, "Arquivo n\u00e3o encontrado.")},
      {{"LANG=C.UTF-8", "LC_ALL=", "LANGUAGE=pt_BR"}, Failed(missing, "Arquivo n\u00e3o encontrado.")},
      {{"LANG=pt_BR.UTF-8", "LC_ALL=C", "LANGUAGE="}, Failed(missing, "File not found.")},
      {{"LANG=C", "LC_ALL=", "LANGUAGE="}, Failed(missing, "File not found.")},
      {{"LANG=en_US.UTF-8", "LC_ALL=", "LANGUAGE="}, Failed(missing, "File not found.")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram({"-q", "-o", scriptPath, missing}, "", c.environment);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, c.err) << c.environment[0] << " " << c.environment[2];
  }
  const Outcome help = RunProgram({"--help"}, "", {"LANG=pt_BR.UTF-8", "LC_ALL=", "LANGUAGE="});
  EXPECT_EQ(help.out.rfind("Uso: migrar-medicos", 0), 0u);
  const Outcome usage = RunProgram({"--bogus"}, "", {"LANG=pt_BR.UTF-8", "LC_ALL=", "LANGUAGE="});
  EXPECT_EQ(usage.err.rfind("migrar-medicos: op\u00e7\u00e3o desconhecida: --bogus\nUso:", 0), 0u) << usage.err;
}

TEST_F(CommandLineProgramTest, DefaultScriptGoesToTheDrovanteFolderOfHome) {
  WriteFile(registerPath, WorkedRegister());
  const Outcome missingFolder = RunProgram({registerPath}, "", {"HOME=" + folder.Path()});
  EXPECT_EQ(missingFolder.exitCode, 1);
  const std::string drovante = folder.File("Drovante");
  EXPECT_EQ(missingFolder.err,
            Failed(drovante + "/MedicosAtivos.sql",
                   "Invalid filename. The folder " + drovante +
                       " must exist, and the program does not make it: make it once with mkdir \"" + drovante + "\"."));

  std::filesystem::create_directory(folder.File("Drovante"));
  const Outcome outcome = RunProgram({registerPath}, "", {"HOME=" + folder.Path()});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, CompletionText(folder.File("Drovante/MedicosAtivos.sql")));
  EXPECT_EQ(ReadFile(folder.File("Drovante/MedicosAtivos.sql")), WorkedScript());
}

TEST_F(CommandLineProgramTest, UsageErrorsExitTwo) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"a.txt", "b.txt"},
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

// The system's own links (/dev/stdout names the open standard output through /proc) are
// the system's to follow: the script can go to the standard output.
TEST_F(CommandLineProgramTest, TheScriptCanGoToTheStandardOutput) {
  WriteFile(registerPath, WorkedRegister());
  const Outcome outcome = RunProgram({"-q", "-o", "/dev/stdout", registerPath});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(outcome.out, WorkedScript());
}

TEST_F(CommandLineProgramTest, AFullDiskEndsWithErrorCode112) {
  WriteFile(registerPath, WorkedRegister());
  const Outcome outcome = RunProgram({"-q", "-o", "/dev/full", registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, Failed("/dev/full", "I/O error 112."));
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

// The memory a run takes does not grow with its lines: a line of tens of megabytes, or a
// register with no line break at all, runs within a few megabytes of address space.
Outcome RunWithinMemory(const std::vector<std::string>& arguments) {
  std::vector<std::string> limited = {"--as=" + std::to_string(64 << 20), MIGRAR_CLI};
  limited.insert(limited.end(), arguments.begin(), arguments.end());
  return RunCommand("/usr/bin/prlimit", limited);
}

bool CanLimitMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return false;  // AddressSanitizer reserves more address space than any such limit
#else
  return access("/usr/bin/prlimit", X_OK) == 0;
#endif
}

TEST_F(CommandLineProgramTest, ALineOfTensOfMegabytesKeepsItsFirstBytesInLittleMemory) {
  if (!CanLimitMemory()) GTEST_SKIP() << "the address space cannot be limited here";
  std::string name(40 * 1024 * 1024, 'A');
  WriteFile(registerPath, "9\tx" + name + "\tATIVO\tMG\r\n10\txBIA LIMA\tATIVO\r\n");
  const Outcome outcome = RunWithinMemory({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  name = "A" + std::string(199, 'a');
  EXPECT_EQ(ReadFile(scriptPath), Statement("9", name) + Statement("10", "Bia Lima") + "Commit work;\r\n");
}

TEST_F(CommandLineProgramTest, ARegisterWithoutALineBreakRunsInLittleMemory) {
  if (!CanLimitMemory()) GTEST_SKIP() << "the address space cannot be limited here";
  WriteFile(registerPath, std::string(40 * 1024 * 1024, '7') + "\tx" + std::string(1 << 20, 'N') + "\tATIVO");
  const Outcome outcome = RunWithinMemory({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(scriptPath), Statement(std::string(200, '7'), "N" + std::string(199, 'n')) + "Commit work;\r\n");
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
      {folder.Path(), 1, Failed(folder.Path(), "File access denied.")},
      {socketPath, 1, Failed(socketPath, "I/O error 21.")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunProgram({"-q", "-o", scriptPath, c.registerPath});
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.registerPath;
    EXPECT_EQ(outcome.err, c.err) << c.registerPath;
  }
  close(listener);
  EXPECT_EQ(ReadFile(scriptPath), "Commit work;\r\n");  // the failed runs left the first run's script
}

// Peak resident memory of a running process, in KiB.
long PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A device that never ends its line is read for as long as it gives bytes, in the same
// memory all along; the earlier script is left as it was when the run is stopped.
TEST_F(CommandLineProgramTest, ALineThatNeverEndsIsReadInConstantMemory) {
  WriteFile(scriptPath, WorkedScript());
  TempFolder capture;
  const pid_t pid =
      Spawn(MIGRAR_CLI, {"-q", "-o", scriptPath, "/dev/zero"}, {}, capture.File("out"), capture.File("err"), {});
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long early = PeakMemoryKiB(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long late = PeakMemoryKiB(pid);
  kill(pid, SIGKILL);
  EXPECT_EQ(ExitCodeOf(pid), 128 + SIGKILL);  // still reading when it was stopped
  EXPECT_GT(early, 0);
  EXPECT_LE(late, early + 1024) << "the peak grew from " << early << " KiB to " << late << " KiB";
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
}

// A register fed through a pipe whose writer then stalls, for `stallSeconds`; returns the
// writer, to be stopped by the test.
pid_t StallingWriter(const std::string& fifo, const std::string& content, int stallSeconds) {
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    sleep(static_cast<unsigned>(stallSeconds));
    _exit(written ? 0 : 1);
  }
  return writer;
}

// A run whose script cannot be written ends at once, though its register has not ended.
TEST_F(CommandLineProgramTest, AFailedWriteEndsTheRunWhileTheInputStalls) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  const std::string fifo = folder.File("register.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = StallingWriter(fifo, LargeRegister(), 30);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = RunCommand(MIGRAR_CLI, {"-q", "-o", "/dev/full", "-"}, {fifo, ""});
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, Failed("/dev/full", "I/O error 112."));
  EXPECT_LT(seconds, 10.0);
}

// Starts a run on a register that stalls midway, waits until the run has written part of
// its script, stops it with `signal` and gives its exit status.
int StopMidRun(const TempFolder& folder, const std::string& scriptPath, int signal) {
  const std::string fifo = folder.File("register.fifo");
  const std::string leftover = scriptPath + ".incompleto";
  std::filesystem::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) return -1;
  const pid_t writer = StallingWriter(fifo, LargeRegister(), 30);
  TempFolder capture;
  const pid_t run =
      Spawn(MIGRAR_CLI, {"-q", "-o", scriptPath, "-"}, {fifo, ""}, capture.File("out"), capture.File("err"), {});
  for (int wait = 0; wait < 200 && !(FileExists(leftover) && std::filesystem::file_size(leftover) > 0); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const bool midway = FileExists(leftover) && std::filesystem::file_size(leftover) > 0;
  kill(run, signal);
  const int exitCode = ExitCodeOf(run);
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  return midway ? exitCode : -1;
}

// A run that is killed midway leaves the script of the run before it, byte for byte; what
// it had written lies in a file whose name says it is incomplete, which the next run takes over.
TEST_F(CommandLineProgramTest, AKilledRunLeavesTheEarlierScriptWhole) {
  WriteFile(scriptPath, WorkedScript());
  const std::string leftover = scriptPath + ".incompleto";
  EXPECT_EQ(StopMidRun(folder, scriptPath, SIGKILL), 128 + SIGKILL);
  EXPECT_TRUE(FileExists(leftover));
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());

  WriteFile(registerPath, WorkedRegister());
  EXPECT_EQ(RunProgram({"-q", "-o", scriptPath, registerPath}).exitCode, 0);
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
  EXPECT_FALSE(FileExists(leftover));
}

// A run stopped by the user or the system removes what it had written and leaves the
// earlier script; its exit status says which signal stopped it.
TEST_F(CommandLineProgramTest, AStoppedRunRemovesItsReplacementAndLeavesTheEarlierScript) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    WriteFile(scriptPath, WorkedScript());
    EXPECT_EQ(StopMidRun(folder, scriptPath, signal), 128 + signal) << signal;
    EXPECT_FALSE(FileExists(scriptPath + ".incompleto")) << signal;
    EXPECT_EQ(ReadFile(scriptPath), WorkedScript()) << signal;
  }
}

// The register is never the script the run writes: handed over as standard input, or
// named as the script's replacement, it is refused and stays as it was.
TEST_F(CommandLineProgramTest, TheScriptAsTheRegisterIsRefusedHoweverItIsNamed) {
  WriteFile(scriptPath, WorkedRegister());
  const Outcome throughInput = RunProgram({"-q", "-o", scriptPath, "-"}, scriptPath);
  EXPECT_EQ(throughInput.exitCode, 1);
  EXPECT_EQ(throughInput.err, Failed("standard input", OwnFile));
  EXPECT_EQ(ReadFile(scriptPath), WorkedRegister());

  const std::string replacementName = scriptPath + ".incompleto";
  WriteFile(replacementName, WorkedRegister());
  const Outcome byName = RunProgram({"-q", "-o", scriptPath, replacementName});
  EXPECT_EQ(byName.exitCode, 1);
  EXPECT_EQ(byName.err, Failed(replacementName, OwnFile));
  EXPECT_EQ(ReadFile(replacementName), WorkedRegister());
}

// Two programs run over and over on one script, as two windows or a window and a
// scheduled run would: every script a reader sees is whole, each run either writes it or
// is refused as in use, and none says it succeeded without its script in place.
TEST_F(CommandLineProgramTest, TwoProgramsOnOneScriptNeverLeaveItHalfWritten) {
  std::string doctors;
  for (int i = 0; i < 200; ++i) doctors += WorkedRegister();
  WriteFile(registerPath, doctors);
  const std::string expectedPath = folder.File("expected.sql");
  ASSERT_EQ(RunProgram({"-q", "-o", expectedPath, registerPath}).exitCode, 0);
  const std::string expected = ReadFile(expectedPath);
  WriteFile(scriptPath, expected);

  std::atomic<bool> running{true};
  std::atomic<int> torn{0}, seen{0};
  std::thread reader([&] {
    while (running) {
      std::ifstream in(scriptPath, std::ios::binary);
      std::ostringstream script;
      script << in.rdbuf();
      ++seen;
      if (script.str() != expected) ++torn;
    }
  });
  std::atomic<int> written{0}, refused{0}, wrong{0};
  auto runner = [&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (int i = 0; i < 250 && std::chrono::steady_clock::now() < end; ++i) {
      const Outcome outcome = RunProgram({"-q", "-o", scriptPath, registerPath});
      if (outcome.exitCode == 0) {
        ++written;
      } else if (outcome.exitCode == 1 && outcome.err == Failed(scriptPath, InUse)) {
        ++refused;
      } else {
        ++wrong;
        ADD_FAILURE() << outcome.exitCode << ": " << outcome.err;
      }
    }
  };
  std::thread first(runner), second(runner);
  first.join();
  second.join();
  running = false;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << seen << " scripts read";
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(written, 0);
  EXPECT_EQ(ReadFile(scriptPath), expected);
  EXPECT_FALSE(FileExists(scriptPath + ".incompleto"));
}

// On a terminal the register's control bytes cannot drive it: they show as ^[ and the
// like. Redirected, the output stays exactly the UTF-8 of the register's bytes.
TEST_F(CommandLineProgramTest, ControlBytesShowSafelyOnATerminalOnly) {
  if (access("/usr/bin/script", X_OK) != 0) GTEST_SKIP() << "no script(1) to give the program a terminal";
  WriteFile(registerPath, "9\x1B]0;pwned\x07\txANA\x1B[2J\tATIVO\r\n");
  const Outcome piped = RunProgram({"-o", scriptPath, registerPath});
  EXPECT_EQ(piped.out, "00001 -> CRM: 9\x1B]0;pwned\x07   Nome: Ana\x1B[2j\n");
  const std::string command = std::string(MIGRAR_CLI) + " -o " + scriptPath + " " + registerPath;
  const Outcome onTerminal = RunCommand("/usr/bin/script", {"-qec", command, "/dev/null"});
  EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.out.find("00001 -> CRM: 9^[]0;pwned^G   Nome: Ana^[[2j"), std::string::npos) << onTerminal.out;
  EXPECT_EQ(onTerminal.out.find('\x1B'), std::string::npos);
}

// Progress lines that cannot be written fail the program, though the script is written
// whole; a reader that stops reading them ends the output quietly.
TEST_F(CommandLineProgramTest, StandardOutputFailuresAreReportedAndTheScriptIsWhole) {
  WriteFile(registerPath, LargeRegister());
  ASSERT_EQ(RunProgram({"-q", "-o", folder.File("expected.sql"), registerPath}).exitCode, 0);
  const std::string expected = ReadFile(folder.File("expected.sql"));
  struct Case {
    std::string output;
    std::string failure;
  };
  const Case cases[] = {
      {"/dev/full", "migrar-medicos: standard output: I/O error 112.\n"},
      {"-", "migrar-medicos: standard output: I/O error 6.\n"},
  };
  for (const Case& c : cases) {
    if (c.output == "/dev/full" && access("/dev/full", W_OK) != 0) continue;
    const Outcome outcome = RunCommand(MIGRAR_CLI, {"-o", scriptPath, registerPath}, {"", c.output});
    EXPECT_EQ(outcome.exitCode, 1) << c.output;
    EXPECT_NE(outcome.err.find(c.failure), std::string::npos) << outcome.err;
    EXPECT_EQ(ReadFile(scriptPath), expected) << c.output;
  }
  const std::string pipeline = std::string(MIGRAR_CLI) + " -o " + scriptPath + " " + registerPath +
                               " | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}";
  const Outcome headed = RunCommand("/bin/bash", {"-c", pipeline});
  EXPECT_EQ(headed.exitCode, 0);
  EXPECT_EQ(headed.err.find("standard output"), std::string::npos) << headed.err;
  EXPECT_EQ(ReadFile(scriptPath), expected);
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
      if (access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as root without setpriv: access rights not tested";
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
  WriteFile(registerPath, WorkedRegister());
  std::filesystem::permissions(registerPath, std::filesystem::perms::none);
  const Outcome outcome = RunUnprivileged({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, Failed(registerPath, "File access denied."));
}

TEST_F(AccessRightsTest, AScriptFolderWithoutWriteAccessIsRefused) {
  WriteFile(registerPath, WorkedRegister());
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  std::filesystem::create_directory(folder.File("locked"));
  std::filesystem::permissions(folder.File("locked"), std::filesystem::perms::owner_all);
  const Outcome outcome = RunUnprivileged({"-q", "-o", folder.File("locked/MedicosAtivos.sql"), registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, Failed(folder.File("locked/MedicosAtivos.sql"), "File access denied."));
}

// With a process limit of one for the unprivileged user, the run writes the same script.
TEST_F(AccessRightsTest, UnderAProcessLimitOfOneTheRunWritesTheSameScript) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "LeakSanitizer needs a thread of its own when the program ends";
#endif
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit on this machine";
  std::string content;
  for (int i = 0; i < 20'000; ++i)
    content += std::to_string(10'000 + i) + "\txMARIA DA SILVA\t" + (i % 2 ? "ATIVO" : "INATIVO") + "\r\n";
  WriteFile(registerPath, content);
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  const std::string expectedPath = folder.File("expected.sql");
  ASSERT_EQ(RunProgram({"-q", "-o", expectedPath, registerPath}).exitCode, 0);

  std::vector<std::string> arguments = {"--nproc=1", program};
  arguments.insert(arguments.end(), prefix.begin(), prefix.end());
  arguments.insert(arguments.end(), {"-q", "-o", scriptPath, registerPath});
  const Outcome outcome = RunCommand("/usr/bin/prlimit", arguments);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_EQ(ReadFile(scriptPath), ReadFile(expectedPath));
}

// A script the user may not write is refused before anything is written, even where its
// folder would let a new file take its place.
TEST_F(AccessRightsTest, AReadOnlyScriptIsRefusedAndLeftAsItWas) {
  WriteFile(registerPath, WorkedRegister());
  WriteFile(scriptPath, "earlier script");
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  std::filesystem::permissions(scriptPath, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  const Outcome outcome = RunUnprivileged({"-q", "-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, Failed(scriptPath, "File access denied."));
  EXPECT_EQ(ReadFile(scriptPath), "earlier script");
  EXPECT_FALSE(FileExists(scriptPath + ".incompleto"));
}

// In a shared folder with the sticky bit, only the script's or the folder's owner may put
// a new script in its place: anyone else is refused before the register is read.
TEST_F(AccessRightsTest, AnotherUsersScriptInAStickyFolderIsRefusedAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "the folder's and the script's owner must be another user";
  const std::string shared = folder.File("shared");
  std::filesystem::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string script = shared + "/MedicosAtivos.sql";
  WriteFile(script, "earlier script");
  ASSERT_EQ(chmod(script.c_str(), 0666), 0);
  WriteFile(registerPath, WorkedRegister());
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  const Outcome outcome = RunUnprivileged({"-o", script, registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");  // no doctor was listed: the register was not read
  EXPECT_EQ(outcome.err, Failed(script, "File access denied."));
  EXPECT_EQ(ReadFile(script), "earlier script");
  EXPECT_FALSE(FileExists(script + ".incompleto"));
}

// A script the user may write but whose owner the user cannot give a new file is
// refused at once, rather than replaced by a file of another owner.
TEST_F(AccessRightsTest, AScriptWhoseOwnerCannotBeKeptIsRefusedAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "the script's owner must be another user";
  WriteFile(scriptPath, "earlier script");
  ASSERT_EQ(chmod(scriptPath.c_str(), 0666), 0);
  WriteFile(registerPath, WorkedRegister());
  std::filesystem::permissions(registerPath, std::filesystem::perms::all);
  const Outcome outcome = RunUnprivileged({"-o", scriptPath, registerPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, Failed(scriptPath, "File access denied."));
  EXPECT_EQ(ReadFile(scriptPath), "earlier script");
  EXPECT_FALSE(FileExists(scriptPath + ".incompleto"));
}

}  // namespace
