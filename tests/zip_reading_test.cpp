// The council's download, a ZIP archive, read as it comes: the register's entry, or a
// refusal that says why.
#include "platform/detail/zip_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "migration/migration_run.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "tests/support/register_bytes.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_archives.h"

#if !defined(_WIN32)
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_calls.h"
#endif

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::RegisterBytes;
using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;
using testing_support::ZipArchive;
using testing_support::ZipEntry;

// The council's register, long enough to take several reads once inflated.
const std::string& LongRegister() {
  static const std::string bytes = [] {
    std::string repeated;
    for (int i = 0; i < 20000; ++i) repeated += WorkedRegister();
    return repeated;
  }();
  return bytes;
}

ZipEntry Text(std::string name, std::string content = "Leia-me\r\n") {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.content = std::move(content);
  return entry;
}
ZipEntry Register(std::string name = "MEDICOS.TXT") { return Text(std::move(name), LongRegister()); }

TEST(ZipReadingTest, TheRegistersEntryIsReadAsTheUnpackedFile) {
  TempFolder folder;
  const std::string path = folder.File("medicos.zip");
  ZipEntry stored = Register();
  stored.deflated = false;
  ZipEntry described = Register();
  described.dataDescriptor = true;
  ZipEntry storedDescribed = stored;
  storedDescribed.dataDescriptor = true;
  ZipEntry zip64 = Register();
  zip64.zip64 = true;
  ZipEntry zip64Described = zip64;
  zip64Described.dataDescriptor = true;
  struct Case {
    const char* what;
    std::vector<ZipEntry> entries;
    std::string read;
  };
  const Case cases[] = {
      {"deflated", {Register()}, LongRegister()},
      {"stored", {stored}, LongRegister()},
      {"with a data descriptor", {described}, LongRegister()},
      {"stored, with a data descriptor", {storedDescribed}, LongRegister()},
      {"ZIP64", {zip64}, LongRegister()},
      {"ZIP64, with a data descriptor", {zip64Described}, LongRegister()},
      {"in a folder, in small letters", {Register("CRM-MG/2024/medicos.txt")}, LongRegister()},
      {"a folder's name written with backslashes", {Register("CRM\\Medicos.Txt")}, LongRegister()},
      {"beside a LEIAME.TXT", {Text("LEIAME.TXT"), Register(), Text("outros/NOTAS.TXT")}, LongRegister()},
      {"the one text entry, by another name",
       {Text("logo.png", "\x89PNG"), Text("cadastro.txt", "301\tx ANA\r\n")},
       "301\tx ANA\r\n"},
      {"an empty register", {Text("MEDICOS.TXT", "")}, ""},
      {"a register saved as UTF-8",
       {Text("MEDICOS.TXT", "301\tx JOS\xC3\x89\tATIVO\r\n")},
       "301\tx JOS\xC9\tATIVO\r\n"},
      {"a register saved as UTF-16", {Text("MEDICOS.TXT", std::string("\xFF\xFE\x33\0\xC9\0", 6))}, "3\xC9"},
      {"folders beside it", {Text("CRM/"), Text("CRM/MEDICOS.TXT/"), Register("CRM/MEDICOS.TXT")}, LongRegister()},
  };
  for (const Case& c : cases) {
    WriteFile(path, ZipArchive(c.entries));
    try {
      EXPECT_EQ(RegisterBytes(path), c.read) << c.what;
    } catch (const FileError& failure) {
      ADD_FAILURE() << c.what << ": " << failure.what();
    }
  }
}

// An entry that inflates past the size the directory gives: a zip bomb.
ZipEntry Bomb() {
  ZipEntry bomb = Text("MEDICOS.TXT", std::string(20'000'000, '0'));
  bomb.size = 1000;
  return bomb;
}

TEST(ZipReadingTest, AnArchiveThatCannotGiveTheRegisterIsRefusedSayingWhy) {
  TempFolder folder;
  const std::string path = folder.File("medicos.zip");
  ZipEntry encrypted = Register();
  encrypted.flags = 1;
  ZipEntry bzip2 = Register();
  bzip2.method = 12;
  ZipEntry wrongCrc = Register();
  wrongCrc.crc = 0x12345678;
  ZipEntry storedWrongCrc = wrongCrc;
  storedWrongCrc.deflated = false;
  ZipEntry tooLong = Register();
  tooLong.size = LongRegister().size() + 1;
  ZipEntry notDeflate = Register();
  notDeflate.compressed = std::string(1000, '\xFF');
  ZipEntry storedSizes = Register();
  storedSizes.deflated = false;
  storedSizes.size = 10;
  const std::string whole = ZipArchive({Register()});
  struct Case {
    const char* what;
    std::string archive;
    ArchiveProblem problem;
    int code;
    std::vector<std::string> entries;
    std::uint64_t count;
  };
  const Case cases[] = {
      {"encrypted", ZipArchive({encrypted}), ArchiveProblem::Encrypted, 6002, {"MEDICOS.TXT"}, 1},
      {"bzip2", ZipArchive({bzip2}), ArchiveProblem::MethodUnsupported, 50, {"MEDICOS.TXT"}, 1},
      {"two registers",
       ZipArchive({Register("2023/MEDICOS.TXT"), Text("LEIAME.TXT"), Register("2024/medicos.txt")}),
       ArchiveProblem::SeveralRegisters,
       52,
       {"2023/MEDICOS.TXT", "2024/medicos.txt"},
       2},
      {"two text entries",
       ZipArchive({Text("LEIAME.TXT"), Text("cadastro.txt")}),
       ArchiveProblem::SeveralRegisters,
       52,
       {"LEIAME.TXT", "cadastro.txt"},
       2},
      {"no text entry",
       ZipArchive({Text("logo.png"), Text("CRM/"), Text("lista.pdf")}),
       ArchiveProblem::WithoutText,
       1168,
       {"logo.png", "lista.pdf"},
       2},
      {"an empty archive", ZipArchive({}), ArchiveProblem::WithoutText, 1168, {}, 0},
      {"a Word document",
       ZipArchive({Text("[Content_Types].xml"), Text("word/document.xml")}),
       ArchiveProblem::Document,
       11,
       {},
       0},
      {"cut short", whole.substr(0, whole.size() / 2), ArchiveProblem::Cut, 38, {}, 0},
      {"cut in its end record", whole.substr(0, whole.size() - 1), ArchiveProblem::Cut, 38, {}, 0},
      {"a wrong CRC", ZipArchive({wrongCrc}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"a wrong CRC, stored", ZipArchive({storedWrongCrc}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"shorter than it says", ZipArchive({tooLong}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"a bomb", ZipArchive({Bomb()}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"not deflate data", ZipArchive({notDeflate}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"stored with two sizes", ZipArchive({storedSizes}), ArchiveProblem::Damaged, 23, {"MEDICOS.TXT"}, 1},
      {"a directory past its end",
       whole.substr(0, whole.size() - 6) + std::string("\xFF\xFF\xFF\x7F\0\0", 6),
       ArchiveProblem::Damaged,
       23,
       {},
       0},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.archive);
    try {
      RegisterBytes(path);
      ADD_FAILURE() << c.what << ": read";
    } catch (const FileError& failure) {
      EXPECT_EQ(failure.Problem(), c.problem) << c.what;
      EXPECT_EQ(failure.Code(), c.code) << c.what;
      EXPECT_EQ(failure.ArchiveEntries(), c.entries) << c.what;
      EXPECT_EQ(failure.ArchiveEntryCount(), c.count) << c.what;
      EXPECT_EQ(failure.Subject(), path) << c.what;
      EXPECT_EQ(failure.ArchiveMethod(), c.problem == ArchiveProblem::MethodUnsupported ? 12u : 0u) << c.what;
    }
  }
}

TEST(ZipReadingTest, TheRefusalsTextNamesTheEntries) {
  const std::pair<FileError, std::string> cases[] = {
      {FileError::Archive(ArchiveProblem::SeveralRegisters, {"a/MEDICOS.TXT", "b/MEDICOS.TXT"}, 3),
       "I/O error 52: more than one register in the archive: a/MEDICOS.TXT, b/MEDICOS.TXT and 1 more"},
      {FileError::Archive(ArchiveProblem::Damaged, {"MEDICOS.TXT"}), "I/O error 23: MEDICOS.TXT is damaged"},
      {FileError::Archive(ArchiveProblem::Cut), "I/O error 38: the archive is cut short"},
      {FileError::Archive(ArchiveProblem::MethodUnsupported, {"MEDICOS.TXT"}, 1, 14),
       "I/O error 50: MEDICOS.TXT is compressed with method 14"},
  };
  for (const auto& [failure, text] : cases) EXPECT_EQ(std::string(failure.what()), text);
}

// Names that are not UTF-8 (an old archiver's code page) and control bytes are shown as '?'.
TEST(ZipReadingTest, EntriesAreNamedInUtf8) {
  TempFolder folder;
  WriteFile(folder.File("a.zip"), ZipArchive({Text("CADASTRO \x87\xC6O.TXT"), Text("M\xC3\x89"
                                                                                   "DICOS\x1B.TXT")}));
  try {
    RegisterBytes(folder.File("a.zip"));
    ADD_FAILURE() << "read";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.ArchiveEntries(), (std::vector<std::string>{"CADASTRO ??O.TXT",
                                                                  "M\xC3\x89"
                                                                  "DICOS?.TXT"}));
  }
}

// A damaged download is refused by the read that reaches the entry's end, before its last
// bytes are given: the run never gets to replace the script.
TEST(ZipReadingTest, ADamagedEntryFailsTheReadThatReachesItsEnd) {
  TempFolder folder;
  const std::string path = folder.File("medicos.zip");
  ZipEntry wrongCrc = Register();
  wrongCrc.crc = 1;
  WriteFile(path, ZipArchive({wrongCrc}));
  InputTextFile file;
  file.Open(path);
  file.ReadAsRegister();
  std::uint64_t given = 0;
  try {
    for (std::string_view ahead = file.Buffered(); !ahead.empty(); ahead = file.Buffered()) {
      given += ahead.size();
      file.Consume(ahead.size());
    }
    ADD_FAILURE() << "read to the end";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Problem(), ArchiveProblem::Damaged);
  }
  EXPECT_LT(given, LongRegister().size());
  EXPECT_NO_THROW(file.Close());

  const std::string script = folder.File("MedicosAtivos.sql");
  WriteFile(script, "earlier");
  testing_support::RecordingServices services;
  EXPECT_THROW(migration::MigrationRun(path, services, script), FileError);
  EXPECT_EQ(ReadFile(script), "earlier");
}

// The archive's bytes in memory, read at most `piece` at a time.
detail::ArchiveReader InMemory(const std::string& archive, std::size_t piece = SIZE_MAX,
                               std::uint64_t* calls = nullptr) {
  return [&archive, piece, calls](std::uint64_t offset, char* buffer, std::size_t size) {
    if (calls != nullptr) ++*calls;
    const std::size_t from = std::min<std::uint64_t>(offset, archive.size());
    const std::size_t count = std::min({size, piece, archive.size() - from});
    std::copy_n(archive.data() + from, count, buffer);
    return count;
  };
}

// Reads of the archive and of the entry of any size, down to one byte, give the same entry.
TEST(ZipReadingTest, ShortReadsGiveTheSameEntry) {
  ZipEntry described = Register();
  described.dataDescriptor = true;
  ZipEntry stored = Register();
  stored.deflated = false;
  for (const ZipEntry& entry : {described, stored}) {
    const std::string archive = ZipArchive({Text("LEIAME.TXT"), entry});
    for (const auto& [piece, wanted] : {std::pair{std::size_t{1}, std::size_t{4096}}, {7, 1}, {65536, 3}}) {
      detail::ZipEntryReading reading(InMemory(archive, piece), archive.size());
      std::string read;
      std::vector<char> buffer(wanted);
      for (std::size_t got; (got = reading.Read(buffer.data(), wanted)) != 0;) read.append(buffer.data(), got);
      EXPECT_EQ(read, LongRegister()) << piece << " " << wanted;
      EXPECT_EQ(reading.EntryName(), "MEDICOS.TXT");
    }
  }
}

// A bomb stops as soon as it has inflated past its size: its 20 MB of zeros are never made.
TEST(ZipReadingTest, ABombStopsAtItsDeclaredSize) {
  const std::string archive = ZipArchive({Bomb()});
  std::uint64_t readAtCalls = 0;
  detail::ZipEntryReading reading(InMemory(archive, SIZE_MAX, &readAtCalls), archive.size());
  const std::uint64_t callsToOpen = readAtCalls;
  std::vector<char> buffer(InputTextFile::ReadSize);
  EXPECT_EQ(testing_support::FileErrorCode([&] {
              while (reading.Read(buffer.data(), buffer.size()) != 0) {
              }
            }),
            code::ArchiveDamaged);
  // One piece of compressed bytes was enough to tell.
  EXPECT_EQ(readAtCalls - callsToOpen, 1u);
}

#if !defined(_WIN32)
// Through a pipe the archive's directory, at its end, cannot be reached first.
TEST(ZipReadingTest, AnArchiveThroughAPipeIsRefusedAskingForItsFile) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string archive = ZipArchive({Text("MEDICOS.TXT", "301\tx ANA\tATIVO\r\n")});
  ASSERT_EQ(::write(ends[1], archive.data(), archive.size()), static_cast<ssize_t>(archive.size()));
  ::close(ends[1]);
  const int savedInput = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  try {
    RegisterBytes("");
    ADD_FAILURE() << "read";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Problem(), ArchiveProblem::ThroughPipe);
    EXPECT_EQ(failure.Code(), code::ArchiveThroughPipe);
    EXPECT_EQ(failure.Subject(), StandardInputName);
  }
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
}

// A disk that fails while the archive is read fails the run as any file's read does.
TEST(ZipReadingTest, AFailingDiskFailsTheReadAsAFile) {
  TempFolder folder;
  const std::string path = folder.File("medicos.zip");
  WriteFile(path, ZipArchive({Register()}));
  posix::ScopedSystemCalls restore;
  posix::Os().pread = [](int, void*, size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  try {
    RegisterBytes(path);
    ADD_FAILURE() << "read";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), code::DeviceError);
    EXPECT_EQ(failure.Problem(), ArchiveProblem::None);
    EXPECT_EQ(failure.Subject(), path);
  }
}

// Standard input redirected from the archive's file is a file on disk: it is read.
TEST(ZipReadingTest, AnArchiveGivenAsStandardInputFromItsFileIsRead) {
  TempFolder folder;
  WriteFile(folder.File("medicos.zip"), ZipArchive({Register()}));
  testing_support::WithStandardInputFrom(folder.File("medicos.zip"),
                                         [&] { EXPECT_EQ(RegisterBytes(""), LongRegister()); });
}

#endif

}  // namespace
}  // namespace platform
