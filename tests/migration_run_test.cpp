/*
 * Drives MigrationRun over real files in a temporary folder and compares the SQL script, the
 * progress list and the completion messages with what the rules demand. The usual path is to write
 * a register, run, and read the script back, while the services object records what a user would
 * have been shown. Failure tests check the error code and also that an earlier script is unchanged
 * and no replacement file remains. The last group, left out on Windows, needs POSIX descriptors,
 * links, pipes and devices, and injects read and write faults.
 */
#include "migration/migration_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "migration/detail/run_lines.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "tests/reference/reference_rules.h"
#include "tests/support/test_support.h"
#include "tools/register_generator.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace migration {
namespace {

using testing_support::FileExists;
using testing_support::ProgressList;
using testing_support::ReadFile;
using testing_support::RecordingServices;
using testing_support::Statement;
using testing_support::TempFolder;
using testing_support::WorkedProgressList;
using testing_support::WorkedRegister;
using testing_support::WorkedScript;
using testing_support::WriteFile;
namespace code = platform::code;

// GoogleTest builds a new fixture for each test, so no script or recorded message passes from one
// test to the next. Within one test the paths and services are shared, and several tests run twice
// on purpose.
class MigrationRunTest : public ::testing::Test {
 protected:
  // Writes the register and hands back its path, so the call can stand as an argument of
  // MigrationRun. The path is fixed, so a second call in one test replaces the first register.
  std::string Register(const std::string& content) {
    WriteFile(registerPath, content);
    return registerPath;
  }
  // The name a new script bears until it takes the script's place. Tests check that it is absent
  // after successful and failed runs alike.
  std::string LeftoverPath() const { return scriptPath + std::string(platform::OutputTextFile::ReplacementSuffix); }

  // Must stay above the two paths: members are initialised in declaration order, and both
  // initialisers call folder.File.
  TempFolder folder;
  std::string registerPath = folder.File("MEDICOS.TXT");
  std::string scriptPath = folder.File("MedicosAtivos.sql");
  // The progress list starts with one line of instructions. Tests use it as a marker: if it is
  // still there, the run failed before clearing the list.
  RecordingServices services;
};

TEST_F(MigrationRunTest, WorkedRunListsAndLoadsTheActiveDoctors) {
  MigrationRun(Register(WorkedRegister()), services, scriptPath);
  EXPECT_EQ(services.progressList, WorkedProgressList);
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
  EXPECT_EQ(services.completionMessages, std::vector<std::string>{CompletionMessageFor(scriptPath).Text()});
  EXPECT_FALSE(FileExists(LeftoverPath()));
}

// The run against the rules written out plainly, on generated registers, hostile lines
// among them: the script and the progress list, byte for byte.
TEST_F(MigrationRunTest, AgreesWithThePlainReferenceOfTheRules) {
  // Three shares by three seeds give nine registers. The reference gets the same content in memory
  // that the run reads from disk, and the script path is reused, so later rounds also replace the
  // script of the round before.
  for (const double hostileShare : {0.0, 0.3, 1.0}) {
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      const std::string content = tools::RegisterGenerator({seed, 400, hostileShare}).Register();
      const reference::ReferenceRun expected = reference::ReferenceMigration(content);
      MigrationRun(Register(content), services, scriptPath);
      const std::string where = "seed " + std::to_string(seed) + ", hostile share " + std::to_string(hostileShare) +
                                ". A rule changed in one place only? Every place a rule lives is listed "
                                "under \"Where a change goes\" in docs/architecture.md.";
      EXPECT_EQ(ReadFile(scriptPath), expected.script) << where;
      EXPECT_EQ(services.progressList, expected.progressLines) << where;
    }
  }
}

// A register an editor saved as UTF-8, with or without a byte-order mark, gives the
// same list and the same script as the council's Windows-1252 file.
TEST_F(MigrationRunTest, ARegisterSavedAsUtf8RunsAsTheCouncilsFile) {
  // The same name in two encodings: É is the single byte C9 in Windows-1252 and the pair C3 89 in
  // UTF-8. The output must not show which one was read.
  const std::string windows1252 = "9\tx DR. JOS\xC9 D'\xC1VILA CONCEI\xC7\xC3O\tATIVO\tBH\r\n";
  const std::string utf8 = "9\tx DR. JOS\xC3\x89 D'\xC3\x81VILA CONCEI\xC3\x87\xC3\x83O\tATIVO\tBH\r\n";
  MigrationRun(Register(windows1252), services, scriptPath);
  const std::string script = ReadFile(scriptPath);
  // Copied before the loop, because the runs below refill the list in services.
  const ProgressList list = services.progressList;
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    MigrationRun(Register(mark + utf8), services, scriptPath);
    EXPECT_EQ(ReadFile(scriptPath), script);
    EXPECT_EQ(services.progressList, list);
  }
}

// The status must equal ATIVO exactly: INATIVO, lower-case ativo and ATIVO after a space all fail
// to select. The run still succeeds, so the list is cleared, the commit is written and one
// completion message is sent.
TEST_F(MigrationRunTest, NoActiveDoctorGivesOnlyTheCommit) {
  MigrationRun(Register("1\txANA\tINATIVO\t\r\n2\txBIA\tativo\t\r\n3\txCAIO\t ATIVO\t\r\n"), services, scriptPath);
  EXPECT_TRUE(services.progressList.empty());
  EXPECT_EQ(ReadFile(scriptPath), "Commit work;\r\n");
  EXPECT_EQ(services.completionMessages.size(), 1u);
}

// The counter follows selected doctors, not lines: CRM 3 stands on the third line but becomes
// 00002, since line two is inactive, and the blank line before CRM 4 takes no number either.
// Sixteen characters reach just past a one-digit CRM, so the closing space proves that the number
// ends there.
TEST_F(MigrationRunTest, ActiveDoctorsAreNumberedInFileOrderWithoutGaps) {
  MigrationRun(Register("1\txA\tATIVO\t\n2\txB\tINATIVO\t\n3\txC\tATIVO\t\n\n4\txD\tATIVO\t\n"), services, scriptPath);
  ASSERT_EQ(services.progressList.size(), 3u);
  EXPECT_EQ(services.progressList[0].substr(0, 16), "00001 -> CRM: 1 ");
  EXPECT_EQ(services.progressList[1].substr(0, 16), "00002 -> CRM: 3 ");
  EXPECT_EQ(services.progressList[2].substr(0, 16), "00003 -> CRM: 4 ");
}

// Here neither a tab nor a line end follows the status, so the end of the file has to close both
// the field and the line.
TEST_F(MigrationRunTest, AStatusThatEndsTheLineIsStillSelected) {
  MigrationRun(Register("7\txANA SOUZA\tATIVO"), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), Statement("7", "Ana Souza") + "Commit work;\r\n");
}

// A missing number does not drop the doctor. The four spaces in the list are the one after the
// colon and the three before Nome, with nothing between them.
TEST_F(MigrationRunTest, AnEmptyRegisterNumberIsLoadedEmpty) {
  MigrationRun(Register("\txJOSE\tATIVO\tSP\r\n"), services, scriptPath);
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM:    Nome: Jose"});
  EXPECT_EQ(ReadFile(scriptPath), Statement("", "Jose") + "Commit work;\r\n");
}

// Doubling the quote is how SQL writes one inside a literal. It belongs to the script alone, so
// the progress list shows the number as it was read.
TEST_F(MigrationRunTest, QuoteInRegisterNumberIsShownOnceAndWrittenTwice) {
  MigrationRun(Register("52'011\txPEDRO ALVES\tATIVO\t\r\n"), services, scriptPath);
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM: 52'011   Nome: Pedro Alves"});
  EXPECT_EQ(ReadFile(scriptPath), Statement("52''011", "Pedro Alves") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, NulBytesNeverReachTheScript) {
  // The explicit length keeps the bytes after the NUL, where a plain C string would end. The text
  // has 29 characters, so 30 also takes in the literal's closing NUL: the number holds one NUL
  // inside and one at its end. Both vanish from the script, yet the progress list keeps them.
  const std::string crm("1\0'); DELETE FROM MEDICOS; --", 30);
  MigrationRun(Register(crm + "\tx" + std::string("AN\0A SOUZA", 10) + "\tATIVO\t\r\n"), services, scriptPath);
  const std::string script = ReadFile(scriptPath);
  EXPECT_EQ(script.find('\0'), std::string::npos);
  EXPECT_EQ(script, Statement("1''); DELETE FROM MEDICOS; --", "Ana Souza") + "Commit work;\r\n");
  EXPECT_EQ(services.progressList, ProgressList{"00001 -> CRM: " + crm + "   Nome: " + std::string("An\0a Souza", 10)});
}

// Bytes without a Windows-1252 character and control bytes pass through in the number. In the
// name, E7 and D1 are neither folded nor changed in case, while the plain O after them becomes o.
TEST_F(MigrationRunTest, AccentedBytesAndUndefinedBytesAreWrittenAsTheyStand) {
  MigrationRun(Register("\x81\x8D\x01\txANA \xE7\xD1O\tATIVO\t\r\n"), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), Statement("\x81\x8D\x01", "Ana \xE7\xD1o") + "Commit work;\r\n");
}

TEST_F(MigrationRunTest, TwoRunsOverOneRegisterWriteTheSameScript) {
  Register(WorkedRegister());
  MigrationRun(registerPath, services, scriptPath);
  const std::string first = ReadFile(scriptPath);
  MigrationRun(registerPath, services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), first);
  // Two lines, not four: the second run clears the list before filling it.
  EXPECT_EQ(services.progressList.size(), 2u);
}

// The new script is a single line, so any x left over from the 100,000 would show that the old
// file was overwritten in place without being shortened.
TEST_F(MigrationRunTest, ReplacesALongerScriptOfAnEarlierRun) {
  WriteFile(scriptPath, std::string(100'000, 'x'));
  MigrationRun(Register(""), services, scriptPath);
  EXPECT_EQ(ReadFile(scriptPath), "Commit work;\r\n");
}

// Opening the register comes before anything the user could lose: the earlier script, the
// instructions on screen and the absence of a completion message all stay as they were.
TEST_F(MigrationRunTest, MissingRegisterLeavesTheEarlierScriptAsItWas) {
  WriteFile(scriptPath, "earlier script");
  EXPECT_FILE_ERROR(MigrationRun(folder.File("missing.txt"), services, scriptPath), code::FileNotFound);
  EXPECT_EQ(ReadFile(scriptPath), "earlier script");
  EXPECT_FALSE(FileExists(LeftoverPath()));
  EXPECT_EQ(services.progressList, ProgressList{"instructions shown before the first run"});
  EXPECT_TRUE(services.completionMessages.empty());
}

// A run that fails before its first byte leaves no new, empty script that could be
// taken for a load of no doctors.
TEST_F(MigrationRunTest, MissingRegisterWithNoEarlierScriptLeavesNoScript) {
  EXPECT_FILE_ERROR(MigrationRun(folder.File("missing.txt"), services, scriptPath), code::FileNotFound);
  EXPECT_FALSE(FileExists(scriptPath));
  EXPECT_FALSE(FileExists(LeftoverPath()));
}

TEST_F(MigrationRunTest, MissingScriptFolderFailsBeforeTheRegisterIsOpened) {
  // The register is missing too: had it been opened, the failure would be "File not found".
  EXPECT_FILE_ERROR(MigrationRun(folder.File("missing.txt"), services, folder.File("no-folder/MedicosAtivos.sql")),
                    code::PathNotFound);
  EXPECT_EQ(services.progressList, ProgressList{"instructions shown before the first run"});
}

// A missing folder and a missing file have different codes: PathNotFound here, FileNotFound when
// only the last part of the path does not exist.
TEST_F(MigrationRunTest, RegisterInAMissingFolderIsAnInvalidFilename) {
  EXPECT_FILE_ERROR(MigrationRun(folder.File("no-folder/MEDICOS.TXT"), services, scriptPath), code::PathNotFound);
}

TEST_F(MigrationRunTest, FolderAsRegisterIsRefused) {
  EXPECT_FILE_ERROR(MigrationRun(folder.Path(), services, scriptPath), code::AccessDenied);
}

// Naming the script as the register, by its own name or through a link, is refused
// before anything is written: neither file loses a byte.
TEST_F(MigrationRunTest, TheScriptItselfAsRegisterIsInUseAndBothStayWhole) {
  // The script holds a valid register, so nothing in its content could cause the failure, and a
  // truncated file would be noticed.
  WriteFile(scriptPath, WorkedRegister());
  std::vector<std::string> names = {scriptPath};
#if !defined(_WIN32)
  // A hard link shares no text with the script's path, so comparing names cannot find it; the
  // refusal has to rest on the identity of the file.
  std::filesystem::create_hard_link(scriptPath, folder.File("hard-link.txt"));
  std::filesystem::create_symlink(scriptPath, folder.File("symbolic-link.txt"));
  names.push_back(folder.File("hard-link.txt"));
  names.push_back(folder.File("symbolic-link.txt"));
#endif
  for (const std::string& name : names) {
    EXPECT_FILE_ERROR(MigrationRun(name, services, scriptPath), code::SharingViolation) << name;
    EXPECT_EQ(ReadFile(scriptPath), WorkedRegister()) << name;
    EXPECT_FALSE(FileExists(LeftoverPath())) << name;
  }
}

// The register is never a file the run writes or removes: named as the script's
// replacement, or handed over as standard input, it is refused as in use, and neither
// file loses a byte.
TEST_F(MigrationRunTest, TheScriptsReplacementOrTheScriptOnStandardInputIsInUse) {
  WriteFile(scriptPath, "earlier script");
  WriteFile(LeftoverPath(), WorkedRegister());
  EXPECT_FILE_ERROR(MigrationRun(LeftoverPath(), services, scriptPath), code::SharingViolation);
  EXPECT_EQ(ReadFile(LeftoverPath()), WorkedRegister());
  EXPECT_EQ(ReadFile(scriptPath), "earlier script");

  // An empty register name means standard input. There is no path to compare in that case, only
  // the open file behind the descriptor.
  WriteFile(scriptPath, WorkedRegister());
  testing_support::WithStandardInputFrom(
      scriptPath, [&] { EXPECT_FILE_ERROR(MigrationRun("", services, scriptPath), code::SharingViolation); });
  EXPECT_EQ(ReadFile(scriptPath), WorkedRegister());
}

// The register's path made exactly `length` bytes long with "./" steps, which name the same file.
std::string PaddedPath(const TempFolder& folder, std::size_t length) {
  const std::string name = "MEDICOS.TXT";
  std::string path = folder.Path() + "/";
  // A "./" step adds two bytes, so an odd remainder needs one extra slash first. With a 20-byte
  // folder path and length 259, 21 + 11 leaves 227: one slash and 113 steps. A folder path too
  // long for the target gets no steps and yields a longer result, which the size assertion in the
  // test catches.
  if ((length - path.size() - name.size()) % 2 != 0) path += "/";
  while (path.size() + name.size() < length) path += "./";
  return path + name;
}

// The limit is 259 bytes, counted on the path as given and not on its shortened form. The last
// check shows that the refused run left the script of the accepted one alone.
TEST_F(MigrationRunTest, OverlongRegisterPathIsRefusedNotCut) {
  Register(WorkedRegister());
  const std::string longest = PaddedPath(folder, 259);
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_NO_FILE_ERROR(MigrationRun(longest, services, scriptPath));
  // One byte more is refused, though it names the same file.
  EXPECT_FILE_ERROR(MigrationRun(PaddedPath(folder, 260), services, scriptPath), code::PathNotFound);
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
}

TEST_F(MigrationRunTest, UnreadableStandardInputFailsWithCodeSix) {
  testing_support::WithoutStandardInput(
      [&] { EXPECT_FILE_ERROR(MigrationRun("", services, scriptPath), code::InvalidHandle); });
  EXPECT_FALSE(FileExists(scriptPath));
}

// A file left by a run that was killed, under the replacement's name, goes with the next run.
TEST_F(MigrationRunTest, ALeftoverOfAKilledRunIsRemovedByTheNextRun) {
  // The text stops in the middle of a statement, so appending to the leftover instead of starting
  // afresh would spoil the script.
  WriteFile(LeftoverPath(), "Insert into MEDICOS half a statem");
  MigrationRun(Register(WorkedRegister()), services, scriptPath);
  EXPECT_FALSE(FileExists(LeftoverPath()));
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
}

// ShowsProgressList withholds the lines but not the clearing: the list began with the
// instructions, so an empty one proves that it was cleared.
TEST_F(MigrationRunTest, AQuietRunStillClearsTheListAndWritesTheScript) {
  class QuietServices : public RecordingServices {
    bool ShowsProgressList() const override { return false; }
  } quiet;
  MigrationRun(Register(WorkedRegister()), quiet, scriptPath);
  EXPECT_TRUE(quiet.progressList.empty());
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
}

TEST(CompletionMessageTest, NamesTheScriptOnThreeLinesAndHandsItsPathApart) {
  const CompletionMessage message = CompletionMessageFor("C:\\Drovante\\MedicosAtivos.sql");
  // The text is split after \xE9 because the d of "dicos" is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  EXPECT_EQ(message.Text(),
            "Foi criado o arquivo \"C:\\Drovante\\MedicosAtivos.sql\"\r"
            "contendo o script a ser executado no IBExpert para\r"
            "carregar o cadastro de m\xE9"
            "dicos do DROVANTE.");
  EXPECT_EQ(message.lead, "Foi criado o arquivo \"");
  EXPECT_EQ(message.scriptPath, "C:\\Drovante\\MedicosAtivos.sql");
}

// A path with a CR in it is the file system's business: only the words break lines.
TEST(CompletionMessageTest, IsShownWithLineFeedsInItsWordsOnly) {
  const CompletionMessage message = CompletionMessageFor("/tmp/a\rb.sql");
  // Only lead and tail go through ShownWords; converting the joined text would also change the CR
  // that belongs to the path.
  EXPECT_EQ(ShownWords(message.lead) + std::string(message.scriptPath) + ShownWords(message.tail),
            "Foi criado o arquivo \"/tmp/a\rb.sql\"\n"
            "contendo o script a ser executado no IBExpert para\n"
            "carregar o cadastro de m\xE9"
            "dicos do DROVANTE.");
}

#if !defined(_WIN32)
using testing_support::FileFaults;
using testing_support::OpenDescriptorCount;

TEST_F(MigrationRunTest, StandardInputIsTheUnnamedRegister) {
  const int saved = dup(STDIN_FILENO);
  const int fd = open(Register(WorkedRegister()).c_str(), O_RDONLY);
  dup2(fd, STDIN_FILENO);
  close(fd);
  // The error code is kept and checked only after descriptor 0 is restored, so that later tests in
  // this process do not inherit the register as their standard input. Zero means that no file
  // error was raised.
  const int failure = testing_support::FileErrorCode([&] { MigrationRun("", services, scriptPath); });
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_EQ(failure, 0);
  EXPECT_EQ(services.progressList.size(), 2u);
}

// Builds registers in which every line is selected, numbered upwards from 1000: a count of 40
// gives CRM 1000 to 1039.
std::string ManyDoctors(int count) {
  std::string content;
  for (int i = 0; i < count; ++i) content += std::to_string(1000 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
  return content;
}

// A run that fails leaves the script of the run before it, byte for byte, and no file open.
TEST_F(MigrationRunTest, AReadFailureMidwayLeavesTheEarlierScriptAndClosesBothFiles) {
  WriteFile(scriptPath, WorkedScript());
  Register(ManyDoctors(40));
  // Counted after the setup files are written and before the run, so a file the run left open
  // would raise the later count.
  const int descriptorsBefore = OpenDescriptorCount();
  FileFaults faults;
  faults.FailReadsAfter(5, 100);
  EXPECT_FILE_ERROR(MigrationRun(registerPath, services, scriptPath), code::DeviceError);
  EXPECT_FALSE(services.progressList.empty());
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
  EXPECT_FALSE(FileExists(LeftoverPath()));
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(MigrationRunTest, AFullDiskMidwayLeavesTheEarlierScriptAndClosesBothFiles) {
  WriteFile(scriptPath, WorkedScript());
  Register(ManyDoctors(10'000));  // more statements than the script's buffer holds
  const int descriptorsBefore = OpenDescriptorCount();
  FileFaults faults;
  // ENOSPC from the system must come out as DiskFull. No completion message may follow, since no
  // new script took the old one's place.
  faults.FailWrites(ENOSPC);
  EXPECT_FILE_ERROR(MigrationRun(registerPath, services, scriptPath), code::DiskFull);
  EXPECT_TRUE(services.completionMessages.empty());
  EXPECT_EQ(ReadFile(scriptPath), WorkedScript());
  EXPECT_FALSE(FileExists(LeftoverPath()));
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(MigrationRunTest, ScriptOnAFullDeviceEndsWithErrorCode112) {
  // Writes to /dev/full fail with ENOSPC, but not every POSIX system has the device.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
  EXPECT_FILE_ERROR(MigrationRun(Register(WorkedRegister()), services, "/dev/full"), code::DiskFull);
}

// A link at the script's path stays a link: the file it points to is replaced whole, in
// its own folder.
TEST_F(MigrationRunTest, ALinkAtTheScriptsPathIsKeptAndItsTargetReplaced) {
  std::filesystem::create_directory(folder.File("elsewhere"));
  const std::string target = folder.File("elsewhere/scripts.sql");
  WriteFile(target, "earlier script");
  std::filesystem::create_symlink(target, scriptPath);
  MigrationRun(Register(WorkedRegister()), services, scriptPath);
  // is_symlink examines the link itself, whereas reading scriptPath would follow it. A replacement
  // put at the link's own path would leave a plain file there and the old text in the target.
  EXPECT_TRUE(std::filesystem::is_symlink(scriptPath));
  EXPECT_EQ(ReadFile(target), WorkedScript());
  EXPECT_FALSE(FileExists(target + std::string(platform::OutputTextFile::ReplacementSuffix)));
  EXPECT_FALSE(FileExists(LeftoverPath()));
}

// The new script keeps the access rights the user gave the old one.
TEST_F(MigrationRunTest, TheReplacedScriptKeepsItsAccessRights) {
  // Mode 0640 differs from the 0644 a new file gets under the common umask 022, so rights that
  // were not carried over would show.
  WriteFile(scriptPath, "earlier script");
  ::chmod(scriptPath.c_str(), 0640);
  MigrationRun(Register(WorkedRegister()), services, scriptPath);
  struct stat status {};
  ASSERT_EQ(::stat(scriptPath.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A script path that is not a file on disk is written directly and stays what it is.
TEST_F(MigrationRunTest, ADeviceOrAPipeAsTheScriptIsWrittenDirectly) {
  MigrationRun(Register(WorkedRegister()), services, "/dev/null");
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));

  const std::string fifo = folder.File("script.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for writing waits until someone opens it for reading, so the reader must start
  // before the run. It ends when the run closes its side, and join must come before received is
  // read.
  std::thread reader([&] { received = ReadFile(fifo); });
  MigrationRun(registerPath, services, fifo);
  reader.join();
  EXPECT_EQ(received, WorkedScript());
  ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_FALSE(FileExists(fifo + std::string(platform::OutputTextFile::ReplacementSuffix)));
}
#endif  // !defined(_WIN32)

}  // namespace
}  // namespace migration
