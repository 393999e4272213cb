// migrar-medicos given the council's download as it comes, a ZIP archive: the same script
// and progress lines as for the unpacked register, or a refusal that leaves the script as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_archives.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::TempFolder;
using testing_support::WriteFile;
using testing_support::ZipArchive;
using testing_support::ZipEntry;
using Outcome = testing_support::ProcessOutcome;

Outcome RunProgram(const std::vector<std::string>& arguments) { return RunCommand(MIGRAR_CLI, arguments); }

std::string Example() { return ReadFile(MIGRAR_EXAMPLES "/MEDICOS.TXT"); }

// The example register many times over: an entry of several reads once inflated.
std::string LargeRegister() {
  std::string content;
  for (int i = 0; i < 2000; ++i) content += Example();
  return content;
}

ZipEntry Entry(std::string name, std::string content) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.content = std::move(content);
  return entry;
}

class ZipCommandLineTest : public ::testing::Test {
 protected:
  // The program's outcome for the register `content` saved as it is.
  Outcome Unpacked(const std::string& content) {
    WriteFile(folder.File("MEDICOS.TXT"), content);
    return RunProgram({"-o", folder.File("unpacked.sql"), folder.File("MEDICOS.TXT")});
  }

  // The program's texts are compared in English, whatever the locale the tests run under.
  testing_support::SourceTextsLocale locale;
  TempFolder folder;
  std::string archivePath = folder.File("medicos.zip");
  std::string scriptPath = folder.File("MedicosAtivos.sql");
};

TEST_F(ZipCommandLineTest, TheArchiveWritesTheSameScriptAsTheUnpackedRegister) {
  ZipEntry described = Entry("CRM-MG/MEDICOS.TXT", LargeRegister());
  described.dataDescriptor = true;
  ZipEntry zip64 = Entry("MEDICOS.TXT", Example());
  zip64.zip64 = true;
  struct Case {
    const char* what;
    std::string archive;
    std::string content;
  };
  const Case cases[] = {
      {"the example register", ZipArchive({Entry("MEDICOS.TXT", Example())}), Example()},
      {"beside a LEIAME.TXT, in a folder, with a data descriptor",
       ZipArchive({Entry("CRM-MG/LEIAME.TXT", "Leia-me\r\n"), described}), LargeRegister()},
      {"ZIP64", ZipArchive({zip64}), Example()},
  };
  for (const Case& c : cases) {
    WriteFile(archivePath, c.archive);
    const Outcome unpacked = Unpacked(c.content);
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    const Outcome outcome = RunProgram({"-o", scriptPath, archivePath});
    EXPECT_EQ(outcome.exitCode, 0) << c.what << ": " << outcome.err;
    EXPECT_EQ(ReadFile(scriptPath), ReadFile(folder.File("unpacked.sql"))) << c.what;
    EXPECT_EQ(outcome.out, unpacked.out) << c.what;
  }
}

// An archive as Python's zipfile writes it, as another archiver would.
TEST_F(ZipCommandLineTest, AnArchiveOfAnotherArchiverIsRead) {
  WriteFile(folder.File("MEDICOS.TXT"), Example());
  const Outcome zipped =
      RunCommand("/usr/bin/env", {"python3", "-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as a:\n"
                                  "    a.write(sys.argv[2], 'MEDICOS.TXT')\n",
                                  archivePath, folder.File("MEDICOS.TXT")});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
  const Outcome unpacked = Unpacked(Example());
  EXPECT_EQ(RunProgram({"-q", "-o", scriptPath, archivePath}).exitCode, 0);
  EXPECT_EQ(ReadFile(scriptPath), ReadFile(folder.File("unpacked.sql")));
}

// A cut or damaged download is refused before the script is replaced.
TEST_F(ZipCommandLineTest, ADamagedArchiveLeavesTheScriptAsItWas) {
  ZipEntry wrongCrc = Entry("MEDICOS.TXT", LargeRegister());
  wrongCrc.crc = 1;
  const std::string whole = ZipArchive({Entry("MEDICOS.TXT", LargeRegister())});
  for (const std::string& archive : {ZipArchive({wrongCrc}), whole.substr(0, whole.size() - 100)}) {
    WriteFile(archivePath, archive);
    WriteFile(scriptPath, "earlier");
    const Outcome outcome = RunProgram({"-q", "-o", scriptPath, archivePath});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err.rfind("migrar-medicos: " + archivePath + ": ", 0), 0u) << outcome.err;
    EXPECT_EQ(ReadFile(scriptPath), "earlier");
  }
}

// Through a pipe the archive's directory, at its end, cannot be read first: the file is asked for.
TEST_F(ZipCommandLineTest, AnArchiveThroughAPipeIsRefused) {
  WriteFile(archivePath, ZipArchive({Entry("MEDICOS.TXT", Example())}));
  WriteFile(scriptPath, "earlier");
  const Outcome outcome =
      RunCommand("/bin/sh", {"-c", "cat \"$1\" | \"$2\" -q -o \"$3\"", "sh", archivePath, MIGRAR_CLI, scriptPath});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err,
            "migrar-medicos: standard input: a ZIP archive cannot be read through a pipe: name its file instead.\n");
  EXPECT_EQ(ReadFile(scriptPath), "earlier");
}

}  // namespace
