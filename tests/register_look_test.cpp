// What a file handed over as the register looks like.
#include "migration/register_look.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_error.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_archives.h"

namespace migration {
namespace {

using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;
using testing_support::ZipArchive;
using testing_support::ZipEntry;

ZipEntry Entry(std::string name, std::string content) {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.content = std::move(content);
  return entry;
}

// Latin-1 text as Notepad saves it as "Unicode": little-endian UTF-16, `mark` first.
std::string Utf16(std::string_view text, bool mark = true) {
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (const char c : text) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string Repeated(std::string_view line, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line;
  return lines;
}

TEST(RegisterLookTest, AFileIsLookedAtAsTheRunReadsIt) {
  struct Case {
    const char* what;
    std::string bytes;
    RegisterLook look;
  };
  const Case cases[] = {
      {"the worked register", WorkedRegister(), RegisterLook::Register},
      {"saved with a byte-order mark", "\xEF\xBB\xBF" + WorkedRegister(), RegisterLook::Register},
      {"lines ended by LF alone", "301\tx JOSE\tATIVO\tBH\n", RegisterLook::Register},
      {"a status at the line's end", "301\tx JOSE\tATIVO", RegisterLook::Register},
      {"a register line after a heading", "CRM;NOME;SITUACAO\r\n301\tx JOSE\tATIVO\tBH\r\n", RegisterLook::Register},
      // Real registers, whatever stands at their top and whatever their statuses say.
      {"twenty junk lines at the top", Repeated("Conselho Regional de Medicina - lista\r\n", 20) + WorkedRegister(),
       RegisterLook::Register},
      {"a thousand junk lines at the top", Repeated("-\r\n", 1000) + WorkedRegister(), RegisterLook::Register},
      {"statuses with spaces and accents on the first lines",
       Repeated("301\tx ANA\tCANCELADO A PEDIDO\tBH\r\n302\tx BIA\tTRANSFER\xCA"
                "NCIA\tBH\r\n",
                20) +
           WorkedRegister(),
       RegisterLook::Register},
      {"a first line over 64 KiB", std::string(100'000, '=') + "\r\n" + WorkedRegister(), RegisterLook::Register},
      {"a first doctor's name over 64 KiB", "301\tx " + std::string(100'000, 'A') + "\tATIVO\r\n",
       RegisterLook::Register},
      {"saved as UTF-16", Utf16("301\tx ANA\tATIVO\r\n"), RegisterLook::Register},
      // Files given by mistake.
      {"empty", "", RegisterLook::Empty},
      {"an old Word document", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'),
       RegisterLook::OfficeDocument},
      {"a PDF", "%PDF-1.7\n", RegisterLook::Pdf},
      {"gzip", std::string("\x1F\x8B\x08\0", 4), RegisterLook::Compressed},
      {"7-Zip", std::string("7z\xBC\xAF\x27\x1C", 6), RegisterLook::Compressed},
      {"NUL bytes", std::string(4096, '\0'), RegisterLook::Binary},
      {"UTF-16 without its mark", Utf16("301\tx ANA\tATIVO\r\n", false), RegisterLook::Binary},
      {"a comma-separated export", "301,JOSE DA SILVA,ATIVO,BH\r\n302,ANA,ATIVO,BH\r\n", RegisterLook::NotARegister},
      {"no register number", "\tx JOSE\tATIVO\tBH\r\n", RegisterLook::NotARegister},
      {"no active doctor", "301\tx ANA\tINATIVO\tBH\r\n302\tx BIA\tFALECIDO\r\n", RegisterLook::NoActiveDoctor},
      {"a status in small letters", "301\tx JOSE\tativo\tBH\r\n", RegisterLook::NoActiveDoctor},
      // The council's download is looked at by its register.
      {"the council's ZIP", ZipArchive({Entry("MEDICOS.TXT", WorkedRegister())}), RegisterLook::Register},
      {"a ZIP of a register without an active doctor", ZipArchive({Entry("MEDICOS.TXT", "301\tx ANA\tINATIVO\r\n")}),
       RegisterLook::NoActiveDoctor},
      {"a ZIP of a PDF named as the register", ZipArchive({Entry("MEDICOS.TXT", "%PDF-1.7\n")}), RegisterLook::Pdf},
      {"a ZIP in the ZIP", ZipArchive({Entry("MEDICOS.TXT", ZipArchive({Entry("MEDICOS.TXT", WorkedRegister())}))}),
       RegisterLook::Zip},
      {"an Excel workbook of today",
       ZipArchive({Entry("[Content_Types].xml", "<Types/>"), Entry("xl/workbook.xml", "")}),
       RegisterLook::OfficeDocument},
  };
  TempFolder folder;
  const std::string path = folder.File("MEDICOS.TXT");
  for (const Case& c : cases) {
    WriteFile(path, c.bytes);
    EXPECT_EQ(LookAtRegister(path), c.look) << c.what;
  }
}

// An archive that cannot give its register is a failure of the file, which names it.
TEST(RegisterLookTest, AnArchiveWithoutItsRegisterFailsAsAFile) {
  TempFolder folder;
  const std::string path = folder.File("medicos.zip");
  WriteFile(path, ZipArchive({Entry("LEIAME.TXT", ""), Entry("CADASTRO.TXT", "")}));
  EXPECT_FILE_ERROR(LookAtRegister(path), platform::code::ArchiveSeveralRegisters);
  WriteFile(path, std::string("PK\x03\x04", 4));
  EXPECT_FILE_ERROR(LookAtRegister(path), platform::code::ArchiveCut);
}

TEST(RegisterLookTest, TheFirstBytesSayWhatKindOfFileItIs) {
  const std::pair<std::string, RegisterLook> cases[] = {
      {std::string("PK\x03\x04\x14\0\0\0", 8) + "MEDICOS.TXT", RegisterLook::Zip},
      {std::string("PK\x05\x06", 4) + std::string(18, '\0'), RegisterLook::Zip},
      {std::string("PK\x03\x04", 4) + "[Content_Types].xml", RegisterLook::OfficeDocument},
      {"%PDF-1.7\n", RegisterLook::Pdf},
      {std::string(4096, '\0'), RegisterLook::Binary},
      {"", RegisterLook::Empty},
  };
  for (const auto& [bytes, look] : cases) EXPECT_EQ(KindOfFile(bytes), look) << bytes;
}

// Through a pipe the first read may hold part of a line: only the kind of file is told.
TEST(RegisterLookTest, TheKindOfFileNeedsNoWholeLine) {
  EXPECT_EQ(KindOfFile("301\tx JO"), RegisterLook::Register);
  // Register here says only that no other kind of file was recognised: a comma-separated export
  // passes KindOfFile, though LookOfFirstBytes calls one NotARegister.
  EXPECT_EQ(KindOfFile("301,JOSE"), RegisterLook::Register);
  EXPECT_EQ(KindOfFile(std::string("PK\x03\x04", 4)), RegisterLook::Zip);
}

// A run can keep the look beside its own reading: decided by the first active doctor.
TEST(RegisterLookTest, TheLookoutIsDecidedByTheFirstActiveDoctor) {
  RegisterLookout lookout("CRM\tNOME\tSITUACAO\r\n");
  EXPECT_FALSE(lookout.Decided());
  EXPECT_EQ(lookout.Look(), RegisterLook::NotARegister);
  lookout.See({"CRM", "NOME", "SITUACAO"});
  EXPECT_EQ(lookout.Look(), RegisterLook::NoActiveDoctor);
  lookout.See({"301", "ANA", "ATIVO"});
  EXPECT_TRUE(lookout.Decided());
  EXPECT_EQ(lookout.Look(), RegisterLook::Register);
  EXPECT_TRUE(RegisterLookout("%PDF-1.7").Decided());
  EXPECT_EQ(RegisterLookout("%PDF-1.7").Look(), RegisterLook::Pdf);
}

}  // namespace
}  // namespace migration
