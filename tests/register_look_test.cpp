// What a file handed over as the register looks like.
#include "migration/register_look.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace migration {
namespace {

using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;

// LookOfFirstBytes is given bytes in memory, so no file is needed. A zip signature alone is not
// enough to tell the kind: followed by "[Content_Types].xml" it must give OfficeDocument.
TEST(RegisterLookTest, TheFirstBytesSayWhatKindOfFileItIs) {
  struct Case {
    const char* what;
    std::string bytes;
    RegisterLook look;
  };
  // Literals with NUL bytes are built with an explicit length, since a string made from a plain
  // literal would stop at the first NUL and lose the rest of the signature.
  const Case cases[] = {
      {"the worked register", WorkedRegister(), RegisterLook::Register},
      {"saved with a byte-order mark", "\xEF\xBB\xBF" + WorkedRegister(), RegisterLook::Register},
      {"lines ended by LF alone", "301\tx JOSE\tATIVO\tBH\n", RegisterLook::Register},
      {"a status at the line's end", "301\tx JOSE\tATIVO", RegisterLook::Register},
      {"a register line after a heading", "CRM;NOME;SITUACAO\r\n301\tx JOSE\tINATIVO\tBH\r\n", RegisterLook::Register},
      {"empty", "", RegisterLook::Empty},
      {"the council's zip", std::string("PK\x03\x04\x14\0\0\0", 8) + "MEDICOS.TXT", RegisterLook::Zip},
      {"an empty zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), RegisterLook::Zip},
      {"an Excel workbook of today", std::string("PK\x03\x04", 4) + "[Content_Types].xml",
       RegisterLook::OfficeDocument},
      {"an old Word document", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(100, '\0'),
       RegisterLook::OfficeDocument},
      {"a PDF", "%PDF-1.7\n", RegisterLook::Pdf},
      {"gzip", std::string("\x1F\x8B\x08\0", 4), RegisterLook::Compressed},
      {"7-Zip", std::string("7z\xBC\xAF\x27\x1C", 6), RegisterLook::Compressed},
      {"NUL bytes", std::string(4096, '\0'), RegisterLook::Binary},
      {"a comma-separated export", "301,JOSE DA SILVA,ATIVO,BH\r\n302,ANA,ATIVO,BH\r\n", RegisterLook::NotARegister},
      {"a status in small letters", "301\tx JOSE\tativo\tBH\r\n", RegisterLook::NotARegister},
      {"no register number", "\tx JOSE\tATIVO\tBH\r\n", RegisterLook::NotARegister},
  };
  // The label names the failing case, and EXPECT lets the cases after it run.
  for (const Case& c : cases) EXPECT_EQ(LookOfFirstBytes(c.bytes), c.look) << c.what;
}

// Through a pipe the first read may hold part of a line: only the kind of file is told.
TEST(RegisterLookTest, TheKindOfFileNeedsNoWholeLine) {
  EXPECT_EQ(KindOfFile("301\tx JO"), RegisterLook::Register);
  // Register here says only that no other kind of file was recognised: a comma-separated export
  // passes KindOfFile, though LookOfFirstBytes calls one NotARegister.
  EXPECT_EQ(KindOfFile("301,JOSE"), RegisterLook::Register);
  EXPECT_EQ(KindOfFile(std::string("PK\x03\x04", 4)), RegisterLook::Zip);
}

// Unlike the look at the first bytes, which accepts a line with INATIVO as a register,
// LookAtRegister also asks for an active doctor.
TEST(RegisterLookTest, AFileIsReadUpToItsFirstActiveDoctor) {
  TempFolder folder;
  const std::string path = folder.File("MEDICOS.TXT");
  WriteFile(path, WorkedRegister());
  EXPECT_EQ(LookAtRegister(path), RegisterLook::Register);
  // Both lines are well formed, one with its status at the line's end, so what is missing is the
  // ATIVO status and not the shape of a register.
  WriteFile(path, "301\tx ANA\tINATIVO\tBH\r\n302\tx BIA\tFALECIDO\r\n");
  EXPECT_EQ(LookAtRegister(path), RegisterLook::NoActiveDoctor);
  // Four bytes of signature settle the kind with no line to read.
  WriteFile(path, std::string("PK\x03\x04", 4));
  EXPECT_EQ(LookAtRegister(path), RegisterLook::Zip);
}

}  // namespace
}  // namespace migration
