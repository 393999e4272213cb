// A register saved as UTF-8 by an editor reads as the council's Windows-1252 file would.
#include "platform/detail/utf8_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_error.h"
#include "platform/text_file.h"
#include "tests/support/register_bytes.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using detail::FirstRead;
using detail::KindOfFirstRead;
using testing_support::RegisterBytes;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The kind is judged from the first read alone, so a character cut at its end is no proof either
// way: "JOS\xC3" stays Windows-1252 for want of one whole UTF-8 character, while "\xC3\x89
// \xE2\x82" already holds one before the cut. A single malformed byte outweighs the valid
// characters before it, and text without accents keeps the Windows-1252 answer.
TEST(Utf8ReadingTest, TheFirstReadTellsWhetherTheFileIsUtf8) {
  struct Case {
    const char* what;
    std::string bytes;
    FirstRead kind;
  };
  const Case cases[] = {
      {"the council's file, accented capitals", "301\tx JOS\xC9 ANT\xD4NIO\tATIVO\r\n", FirstRead::Windows1252},
      {"plain ASCII", "301\tx JOSE\tATIVO\r\n", FirstRead::Windows1252},
      {"empty", "", FirstRead::Windows1252},
      {"UTF-8 with accents", "301\tx JOS\xC3\x89\tATIVO\r\n", FirstRead::Utf8},
      {"UTF-8 cut inside its last character", "301\tx JOS\xC3", FirstRead::Windows1252},
      {"UTF-8 cut inside a later character", "x \xC3\x89 \xE2\x82", FirstRead::Utf8},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "301\tx JOSE",
       FirstRead::Utf8WithMark},
      {"a byte-order mark alone", "\xEF\xBB\xBF", FirstRead::Utf8WithMark},
      {"a too long form", "x \xC0\xA9", FirstRead::Windows1252},
      {"a surrogate", "x \xED\xA0\x80", FirstRead::Windows1252},
      {"a Windows-1252 byte after valid UTF-8", "\xC3\x89 \xC9 ", FirstRead::Windows1252},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfFirstRead(c.bytes), c.kind) << c.what;
}

// Every character of Windows-1252 (the euro sign, curly quotes, accented letters), in
// reads of every size: the same bytes as the council's file.
TEST(Utf8ReadingTest, AUtf8FileReadsAsItsWindows1252Bytes) {
  TempFolder folder;
  const std::string windows1252 = "301\tx JOS\xC9 D'\xC1VILA \x80 \x93x\x94 \xE7\xE3o\tATIVO\r\n302\tx \xD4\tATIVO\r\n";
  const std::string utf8 =
      "301\tx JOS\xC3\x89 D'\xC3\x81VILA \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC3\xA7\xC3\xA3o"
      "\tATIVO\r\n302\tx \xC3\x94\tATIVO\r\n";
  for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF")}) {
    WriteFile(folder.File("MEDICOS.TXT"), mark + utf8);
    EXPECT_EQ(RegisterBytes(folder.File("MEDICOS.TXT")), windows1252);
#if !defined(_WIN32)
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}}) {
      testing_support::FileFaults faults;
      faults.ShortReads(piece);
      EXPECT_EQ(RegisterBytes(folder.File("MEDICOS.TXT")), windows1252) << piece;
    }
#endif
  }
  // A Windows-1252 file is read as it is.
  WriteFile(folder.File("MEDICOS.TXT"), windows1252);
  EXPECT_EQ(RegisterBytes(folder.File("MEDICOS.TXT")), windows1252);
}

// `count` plain lines of twenty bytes.
std::string Lines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "1234\tx JOSE SILVA\tA\r\n";
  return lines;
}

// `text` as Notepad saves it as "Unicode" (little-endian) or "Unicode big endian", its
// byte-order mark first.
std::string Utf16(std::u16string_view text, bool bigEndian, bool mark = true) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  };
  if (mark) put(u'\uFEFF');
  for (const char16_t unit : text) put(unit);
  return bytes;
}

// Runs `read` with reads of the file's own size, and on POSIX systems in short reads too,
// so that characters, marks and lines meet the ends of reads anywhere.
template <typename Read>
void InEveryPiece(Read read) {
  read("whole reads");
#if !defined(_WIN32)
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    testing_support::FileFaults faults;
    faults.ShortReads(piece);
    read("reads of " + std::to_string(piece));
  }
#endif
}

// The same register as the council's Windows-1252 file, in every Unicode form an editor
// saves, marks inside the file included (registers put one after another each bring theirs).
TEST(Utf8ReadingTest, AUnicodeFileReadsAsItsWindows1252BytesWithoutItsMarks) {
  TempFolder folder;
  const std::string windows1252 = "301\tx JOS\xC9 \x80\tATIVO\r\n302\tx \xD4\tATIVO\r\n";
  const std::u16string text = u"301\tx JOS\u00C9 \u20AC\tATIVO\r\n302\tx \u00D4\tATIVO\r\n";
  const std::string utf8 = "301\tx JOS\xC3\x89 \xE2\x82\xAC\tATIVO\r\n302\tx \xC3\x94\tATIVO\r\n";
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string bytes;
    std::string read;
  };
  const Case cases[] = {
      {"UTF-16, little-endian", Utf16(text, false), windows1252},
      {"UTF-16, big-endian", Utf16(text, true), windows1252},
      {"two UTF-16 registers one after another", Utf16(text, false) + Utf16(text, false), windows1252 + windows1252},
      {"two UTF-8 registers with marks one after another", mark + utf8 + mark + utf8, windows1252 + windows1252},
      {"a mark inside a UTF-8 register without one", utf8 + mark + utf8, windows1252 + windows1252},
      {"a mark inside a line", "301\tx JOS\xC3\x89" + mark + "\tATIVO\r\n", "301\tx JOS\xC9\tATIVO\r\n"},
      {"marks alone", mark + mark + mark, ""},
      {"UTF-16 of ASCII alone", Utf16(u"301\tx ANA\tATIVO", false), "301\tx ANA\tATIVO"},
      {"a UTF-16 mark alone", Utf16(u"", true), ""},
  };
  for (const Case& c : cases) {
    WriteFile(folder.File("MEDICOS.TXT"), c.bytes);
    InEveryPiece([&](const std::string& reads) {
      EXPECT_EQ(RegisterBytes(folder.File("MEDICOS.TXT")), c.read) << c.what << ", " << reads;
    });
  }
}

TEST(Utf8ReadingTest, ACharacterWindows1252LacksFailsNamingItsLine) {
  TempFolder folder;
  struct Case {
    const char* what;
    std::string content;
    std::uint64_t line;
    std::string character;
    std::string encoding = "UTF-8";
  };
  const Case cases[] = {
      {"a Polish capital", "1\tx \xC3\x89\r\n2\tx ANA\r\n3\tx \xC5\x81UKASZ\r\n", 3, "U+0141"},
      {"an emoji", "1\tx \xC3\x89 \xF0\x9F\x98\x80\r\n", 1, "U+1F600"},
      // In a later read than the first, which decided that the file is UTF-8.
      {"a Windows-1252 byte later on", "1\tx \xC3\x89\r\n" + Lines(15000) + "2\tx \xC9\r\n", 15002,
       "bytes that are not UTF-8"},
      {"a character cut by the file's end", "1\tx \xC3\x89\r\n2\tx \xC3", 2, "bytes that are not UTF-8"},
      // The lines before the first character of more than one byte count, in its read and
      // in the reads before it.
      {"after lines of ASCII in the same read", Lines(149) + "150\tx \xC3\x89 \xC5\x81\r\n", 150, "U+0141"},
      {"after reads of ASCII alone", Lines(14000) + "x \xC3\x89\r\n" + Lines(10998) + "\xC5\x81\r\n", 25000, "U+0141"},
      {"after a mark inside the file",
       "1\tx \xC3\x89\r\n\xEF\xBB\xBF"
       "2\r\n3\xC5\x81",
       3, "U+0141"},
      {"UTF-16 without the character", Utf16(u"1\tx \u00C9\r\n2\r\n3\tx \u0141UKASZ\r\n", false), 3, "U+0141",
       "UTF-16"},
      {"UTF-16 with an emoji", Utf16(u"1\r\n\U0001F600\r\n", true), 2, "U+1F600", "UTF-16"},
      {"UTF-16 with a byte too many", Utf16(u"1\r\n2", false) + "x", 2, "bytes that are not UTF-16", "UTF-16"},
      {"UTF-16 with half an emoji", Utf16(u"1\n\n\xD83D\n", false), 3, "bytes that are not UTF-16", "UTF-16"},
      {"UTF-16 ending in half an emoji", Utf16(u"1\n\xD83D", false), 2, "bytes that are not UTF-16", "UTF-16"},
      {"UTF-16 after lines of ASCII", Utf16(std::u16string(20000, u'\n') + u"\u0141", true), 20001, "U+0141", "UTF-16"},
  };
  for (const Case& c : cases) {
    WriteFile(folder.File("MEDICOS.TXT"), c.content);
    InEveryPiece([&](const std::string& reads) {
      try {
        RegisterBytes(folder.File("MEDICOS.TXT"));
        ADD_FAILURE() << c.what << ", " << reads << ": no failure";
      } catch (const FileError& failure) {
        EXPECT_EQ(failure.Code(), code::NoUnicodeTranslation) << c.what;
        EXPECT_EQ(failure.Line(), c.line) << c.what << ", " << reads;
        EXPECT_EQ(failure.Character(), c.character) << c.what << ", " << reads;
        EXPECT_EQ(failure.Encoding(), c.encoding) << c.what;
        EXPECT_EQ(failure.Subject(), folder.File("MEDICOS.TXT")) << c.what;
        EXPECT_EQ(std::string(failure.what()),
                  "I/O error 1113: line " + std::to_string(c.line) + " (" + c.character + ")")
            << c.what;
      }
    });
  }
}

}  // namespace
}  // namespace platform
