#include "migration_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "active_doctor_reader.h"
#include "file_error.h"
#include "name_normalisation.h"
#include "test_support.h"
#include "text_file.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include "posix/system_calls.h"
#endif

namespace migration {
namespace {

using testing_support::ReadFile;
using testing_support::RecordingServices;
using testing_support::Statement;
using testing_support::TempFolder;
using testing_support::WriteFile;

const std::string WorkedRegister =
    "301\txDR. JOSE CARLOS DA SILVA SANTOS\tATIVO\tBH\r\n"
    "302\txANA SOUZA\tINATIVO\tBH\r\n"
    "303\txDRA. MARIA DE LOURDES PEREIRA\tATIVO\tBH\r\n";

class MigrationRunTest : public ::testing::Test {
 protected:
  std::string Register(const std::string& content) {
    WriteFile(registerPath, content);
    return registerPath;
  }
  // Runs and returns the text of the failure that ended the run, or "" when none did.
  std::string RunFailure(const std::string& input, const std::string& script) {
    try {
      MigrationRun(input, services, script);
    } catch (const platform::FileError& failure) {
      return failure.what();
    }
    return {};
  }

  TempFolder folder;
  std::string registerPath = folder.File("MEDICOS.TXT");
  std::string scriptPath = folder.File("MedicosAtivos.sql");
  RecordingServices services;
};

TEST_F(MigrationRunTest, WorkedRunListsAndLoadsTheActiveDoctors) {
  MigrationRun(Register(WorkedRegister), services, scriptPath);
  EXPECT_EQ(services.progressList, (ProgressList{"00001 -> CRM: 301   Nome: Jose Carlos S. Santos",
                                                 "00002 -> CRM: 303   Nome: Maria de Lourdes Pereira"}));
  EXPECT_EQ(ReadFile(scriptPath), Statement("301", "Jose Carlos S. Santos") +
                                      Statement("303", "Maria de Lourdes Pereira") + "Commit work;\r\n");
  ASSERT_EQ(services.completionMessages.size(), 1u);
  EXPECT_EQ(services.completionMessages[0], CompletionMessage(scriptPath));
}

TEST_F(MigrationRunTest, NoActiveDoctorGivesOnlyTheCommit) {
  MigrationRun(Register("1\txANA\tINATIVO\t\r\n2\txBIA\tativo\t\r\n3\txCAIO\t ATIVO\t\r\n"), services, scriptPath);
  EXPECT_TRUE(services.progressList.empty());
  EXPECT_EQ(ReadFile(scriptPath), "Commit work;\r\n");
  EXPECT_EQ(services.completionMessages.size(), 1u);
}

TEST_F(MigrationRunTest, ActiveDoctorsAreNumberedInFileOrderWithoutGaps) {
  MigrationRun(Register("1\txA\tATIVO\t\n2\txB\tINATIVO\t\n3\txC\tATIVO\t\n\n4\txD\tATIVO\t\n"), services, scriptPath);
  ASSERT_EQ(services.progressList.size(), 3u);
  EXPECT_EQ(services.progressList[0].substr(0, 16), "00001 -> CRM: 1 ");
  EXPECT_EQ(services.progressList[1].substr(0, 16), "00002 -> CRM: 3 ");
  EXPECT_EQ(services.progressList[2].substr(0, 16), "00003 -> CRM: 4 ");
}

TEST_F(MigrationRunTest, AStatusThatEndsTheLineIsStillSelected) {
  MigrationRun(Register("7\txANA SOUZA\tATIVO"), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), Statement("7", "Ana Souza") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, AnEmptyRegisterNumberIsLoadedEmpty) {
  MigrationRun(Register("\txJOSE\tATIVO\tSP\r\n"), services, scriptPath);
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM:    Nome: Jose"});
  EXPECT_EQ(ReadFile(scriptPath), Statement("", "Jose") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, QuoteInRegisterNumberIsShownOnceAndWrittenTwice) {
  MigrationRun(Register("52'011\txPEDRO ALVES\tATIVO\t\r\n"), services, scriptPath);
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM: 52'011   Nome: Pedro Alves"});
  EXPECT_EQ(ReadFile(scriptPath), Statement("52''011", "Pedro Alves") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, NulBytesNeverReachTheScript) {
  const std::string crm("1\0'); DELETE FROM MEDICOS; --", 30);
  MigrationRun(Register(crm + "\tx" + std::string("AN\0A SOUZA", 10) + "\tATIVO\t\r\n"), services, scriptPath);
  const std::string script = ReadFile(scriptPath);
  EXPECT_EQ(script.find('\0'), std::string::npos);
  EXPECT_EQ(script, Statement("1''); DELETE FROM MEDICOS; --", "Ana Souza") + "Commit work;\r\n");
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM: " + crm + "   Nome: " + std::string("An\0a Souza", 10)});
}

TEST_F(MigrationRunTest, AccentedBytesAndUndefinedBytesAreWrittenAsTheyStand) {
  MigrationRun(Register("\x81\x8D\x01\txANA \xE7\xD1O\tATIVO\t\r\n"), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), Statement("\x81\x8D\x01", "Ana \xE7\xD1o") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, TwoRunsOverOneRegisterWriteTheSameScript) {
  Register(WorkedRegister);
  MigrationRun(registerPath, services, scriptPath);
  const std::string first = ReadFile(scriptPath);
  MigrationRun(registerPath, services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), first);
  EXPECT_EQ(services.progressList.size(), 2u);
}

TEST_F(MigrationRunTest, ReplacesALongerScriptOfAnEarlierRun) {
  WriteFile(scriptPath, std::string(100'000, 'x'));
  MigrationRun(Register(""), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), "Commit work;\r\n");
}

TEST_F(MigrationRunTest, MissingRegisterFailsAfterCreatingAnEmptyScript) {
  WriteFile(scriptPath, "old script");
  EXPECT_EQ(RunFailure(folder.File("missing.txt"), scriptPath), "File not found");
  EXPECT_EQ(ReadFile(scriptPath), "");
  EXPECT_EQ(services.progressList, ProgressList{"instructions shown before the first run"});
  EXPECT_TRUE(services.completionMessages.empty());
}

TEST_F(MigrationRunTest, MissingScriptFolderFailsBeforeTheRegisterIsOpened) {
  // The register is missing too: had it been opened, the failure would be "File not found".
  EXPECT_EQ(RunFailure(folder.File("missing.txt"), folder.File("no-folder/MedicosAtivos.sql")), "Invalid filename");
  EXPECT_EQ(services.progressList, ProgressList{"instructions shown before the first run"});
}

TEST_F(MigrationRunTest, RegisterInAMissingFolderIsAnInvalidFilename) {
  EXPECT_EQ(RunFailure(folder.File("no-folder/MEDICOS.TXT"), scriptPath), "Invalid filename");
}

TEST_F(MigrationRunTest, FolderAsRegisterIsRefused) {
  EXPECT_EQ(RunFailure(folder.Path(), scriptPath), "File access denied");
}

TEST_F(MigrationRunTest, TheScriptItselfAsRegisterIsInUse) {
  EXPECT_EQ(RunFailure(scriptPath, scriptPath), "I/O error 32");
}

// The register's path made exactly `length` bytes long with "./" steps, which name the same file.
std::string PaddedPath(const TempFolder& folder, std::size_t length) {
  const std::string name = "MEDICOS.TXT";
  std::string path = folder.Path() + "/";
  if ((length - path.size() - name.size()) % 2 != 0) path += "/";
  while (path.size() + name.size() < length) path += "./";
  return path + name;
}

TEST_F(MigrationRunTest, OverlongRegisterPathIsRefusedNotCut) {
  Register(WorkedRegister);
  const std::string longest = PaddedPath(folder, 259);
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_EQ(RunFailure(longest, scriptPath), "");
  // One byte more is refused, though it names the same file.
  EXPECT_EQ(RunFailure(PaddedPath(folder, 260), scriptPath), "Invalid filename");
  EXPECT_EQ(ReadFile(scriptPath), "");
}

TEST_F(MigrationRunTest, UnreadableStandardInputFailsWithCodeSix) {
  std::string failure;
  testing_support::WithoutStandardInput([&] { failure = RunFailure("", scriptPath); });
  EXPECT_EQ(failure, "I/O error 6");
  EXPECT_EQ(ReadFile(scriptPath), "");
}

#if !defined(_WIN32)
using testing_support::OpenDescriptorCount;

TEST_F(MigrationRunTest, StandardInputIsTheUnnamedRegister) {
  const int saved = dup(STDIN_FILENO);
  const int fd = open(Register(WorkedRegister).c_str(), O_RDONLY);
  dup2(fd, STDIN_FILENO);
  close(fd);
  const std::string failure = RunFailure("", scriptPath);
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(services.progressList.size(), 2u);
}

// A register read through a device that fails after its first reads.
class FailingReads {
 public:
  static ssize_t Read(int fd, void* buffer, size_t size) {
    if (fd != watched) return real(fd, buffer, size);
    if (readsLeft-- == 0) {
      errno = EIO;
      return -1;
    }
    return real(fd, buffer, std::min<size_t>(size, 100));
  }
  static inline int watched = -1;
  static inline int readsLeft = 0;
  static inline ssize_t (*real)(int, void*, size_t) = nullptr;
};

TEST_F(MigrationRunTest, AReadFailureKeepsEveryStatementWrittenAndClosesBothFiles) {
  std::string content;
  for (int i = 0; i < 40; ++i) content += std::to_string(1000 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
  Register(content);
  const int descriptorsBefore = OpenDescriptorCount();
  platform::posix::ScopedSystemCalls restore;
  FailingReads::real = platform::posix::Os().read;
  FailingReads::readsLeft = 5;
  platform::posix::Os().open = [](const char* path, int flags, mode_t mode) {
    const int fd = ::open(path, flags, mode);
    if ((flags & O_ACCMODE) == O_RDONLY) FailingReads::watched = fd;
    return fd;
  };
  platform::posix::Os().read = &FailingReads::Read;

  EXPECT_EQ(RunFailure(registerPath, scriptPath), "I/O error 1117");
  ASSERT_FALSE(services.progressList.empty());
  std::string expected;
  for (std::size_t i = 0; i < services.progressList.size(); ++i) expected += Statement(std::to_string(1000 + i), "Ana Souza");
  EXPECT_EQ(ReadFile(scriptPath), expected);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(MigrationRunTest, AFullDiskEndsTheRunWithErrorCode112) {
  platform::posix::ScopedSystemCalls restore;
  platform::posix::Os().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const int descriptorsBefore = OpenDescriptorCount();
  EXPECT_EQ(RunFailure(Register(WorkedRegister), scriptPath), "I/O error 112");
  EXPECT_TRUE(services.completionMessages.empty());
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(MigrationRunTest, ScriptOnAFullDeviceEndsWithErrorCode112) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_EQ(RunFailure(Register(WorkedRegister), "/dev/full"), "I/O error 112");
}

#endif  // !defined(_WIN32)

TEST(ProgressLineTest, NumbersHaveAtLeastFiveDigits) {
  const std::pair<unsigned long, std::string_view> cases[] = {
      {1, "00001 -> CRM: 9   Nome: Ana"},
      {99999, "99999 -> CRM: 9   Nome: Ana"},
      {123456, "123456 -> CRM: 9   Nome: Ana"},
  };
  LineBuilder line;
  for (const auto& [number, expected] : cases) {
    BuildProgressLine(number, "9", "Ana", line);
    EXPECT_EQ(line.View(), expected);
  }
}

// The statement is written into the script's buffer with no bound of its own, so the
// longest values must fit the room the run reserves (the sanitizer build checks it).
TEST(StatementLineTest, TheLongestValuesFitAndLongerOnesAreCut) {
  const std::string quotes(300, '\''), letters(300, 'N');
  const std::string name = "N" + std::string(199, 'n');
  struct Case {
    ActiveDoctor doctor;
    std::string expected;
  };
  const Case cases[] = {
      {{quotes, letters, true}, Statement(std::string(400, '\''), name)},
      {{letters, letters, false}, Statement(std::string(200, 'N'), name)},
  };
  DoctorNameNormaliser normalise;
  for (const Case& c : cases) {
    std::vector<char> room(StatementLineRoom);
    const WrittenStatement statement = WriteStatementLine(c.doctor, normalise, room.data());
    EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(statement.end - room.data())), c.expected);
    EXPECT_EQ(statement.name, name);
  }
  LineBuilder line;
  BuildProgressLine(~0UL, std::string(300, 'C'), std::string(300, 'N'), line);
  EXPECT_EQ(line.View(), std::to_string(~0UL) + " -> CRM: " + std::string(200, 'C') + "   Nome: " + std::string(200, 'N'));
}

TEST_F(MigrationRunTest, AQuietRunStillClearsTheListAndWritesTheScript) {
  class QuietServices : public RecordingServices {
    bool ShowsProgressList() const override { return false; }
  } quiet;
  MigrationRun(Register(WorkedRegister), quiet, scriptPath);
  EXPECT_TRUE(quiet.progressList.empty());
  EXPECT_EQ(ReadFile(scriptPath), Statement("301", "Jose Carlos S. Santos") +
                                      Statement("303", "Maria de Lourdes Pereira") + "Commit work;\r\n");
}

TEST(CompletionMessageTest, CutsAroundTheScriptPath) {
  const std::string message = CompletionMessage("/home/ana/\xC3\x81rea/x.sql");
  const MessageAroundPath parts = CutAtScriptPath(message, "/home/ana/\xC3\x81rea/x.sql");
  EXPECT_EQ(parts.before, "Foi criado o arquivo \"");
  EXPECT_EQ(parts.path, "/home/ana/\xC3\x81rea/x.sql");
  EXPECT_EQ(parts.after.substr(0, 2), "\"\r");
  const MessageAroundPath unnamed = CutAtScriptPath("no path here", "/x.sql");
  EXPECT_EQ(unnamed.before, "no path here");
  EXPECT_EQ(unnamed.path, "");
  EXPECT_EQ(unnamed.after, "");
}

TEST(CompletionMessageTest, NamesTheScriptOnThreeLines) {
  EXPECT_EQ(CompletionMessage("C:\\Drovante\\MedicosAtivos.sql"),
            "Foi criado o arquivo \"C:\\Drovante\\MedicosAtivos.sql\"\r"
            "contendo o script a ser executado no IBExpert para\r"
            "carregar o cadastro de m\xE9" "dicos do DROVANTE.");
}

}  // namespace
}  // namespace migration
