#include "register_file_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "file_error.h"
#include "test_support.h"

namespace migration {
namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

struct SplitCase {
  const char* label;
  std::string line;
  std::string crm, name, status;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.label; }

class SplitRegisterLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRegisterLineTest, CutsTheThreeFields) {
  const DoctorRecord record = SplitRegisterLine(GetParam().line);
  EXPECT_EQ(record.Crm, GetParam().crm);
  EXPECT_EQ(record.Name, GetParam().name);
  EXPECT_EQ(record.Status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitRegisterLineTest,
    ::testing::Values(
        SplitCase{"Ordinary", "123\txJOSE DA SILVA\tATIVO\tSP", "123", "JOSE DA SILVA", "ATIVO"},
        SplitCase{"TabAsSkippedByteAndFinalTab", "123\t\tJOSE DA SILVA\tATIVO\t", "123", "JOSE DA SILVA", "ATIVO"},
        SplitCase{"StatusEndsTheLine", "123\txJOSE\tATIVO", "123", "JOSE", "ATIVO"},
        SplitCase{"NoSkippedByte", "123\tJOSE\tATIVO\t", "123", "OSE", "ATIVO"},
        SplitCase{"EmptyRegisterNumber", "\txJOSE\tATIVO\tSP", "", "JOSE", "ATIVO"},
        SplitCase{"NoTab", "ABCDEF", "ABCDEF", "", ""},
        SplitCase{"OnlyTabIsLast", "ABCDE\t", "ABCDE", "", ""},
        SplitCase{"Empty", "", "", "", ""},
        SplitCase{"NameEndsTheLine", "1\txANA", "1", "ANA", ""},
        SplitCase{"SkippedByteIsLast", "1\tx", "1", "", ""},
        SplitCase{"EmptyName", "1\tx\tATIVO\t", "1", "", "ATIVO"},
        SplitCase{"NulAndControlBytesKept", std::string("1\0\t\x01N\0A\tATIVO\t", 14), std::string("1\0", 2),
                  std::string("N\0A", 3), "ATIVO"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(SplitRegisterLineTest, EachFieldKeepsItsFirstTwoHundredBytes) {
  const std::string crm(250, 'C'), name(300, 'N'), status(201, 'S');
  const std::string line = crm + "\tx" + name + "\t" + status + "\tMG";
  const DoctorRecord record = SplitRegisterLine(line);
  EXPECT_EQ(record.Crm, crm.substr(0, 200));
  EXPECT_EQ(record.Name, name.substr(0, 200));
  EXPECT_EQ(record.Status, status.substr(0, 200));
}

TEST(FindTabTest, StopsAtTheTabOrTheLinesEnd) {
  EXPECT_EQ(FindTab("AB\tC", 0), 2u);
  EXPECT_EQ(FindTab("AB\tC", 2), 2u);
  EXPECT_EQ(FindTab("AB\tC", 3), 4u);
  EXPECT_EQ(FindTab("ABC", 0), 3u);
  EXPECT_EQ(FindTab("ABC", 7), 7u);
}

std::vector<std::string> LinesOf(const std::string& content) {
  TempFolder folder;
  const std::string path = folder.File("MEDICOS.TXT");
  WriteFile(path, content);
  RegisterFileReader reader;
  reader.Open(path);
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
  reader.Close();
  return lines;
}

struct LinesCase {
  const char* label;
  std::string content;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class ReadLineTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLineTest, SeesTheLinesOfTheFile) { EXPECT_EQ(LinesOf(GetParam().content), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineTest,
    ::testing::Values(LinesCase{"LastLineWithoutBreak", "A\r\nB", {"A", "B"}},
                      LinesCase{"CrLf", "A\r\nB\r\n", {"A", "B"}},
                      LinesCase{"LfOnlyAndEmptyLast", "A\nB\n\n", {"A", "B", ""}},
                      LinesCase{"LoneCrDropped", "A\rB\r\nC", {"AB", "C"}},
                      LinesCase{"CtrlZStartsLine", "A\r\n\x1A" "B", {"A"}},
                      LinesCase{"CtrlZEndsLineOnly", "A\x1A" "B\r\nC", {"A", "C"}},
                      LinesCase{"SecondCtrlZEndsFile", "A\x1A" "B\x1A\r\nC", {"A"}},
                      LinesCase{"NoBytes", "", {}},
                      LinesCase{"OnlyCtrlZ", "\x1A", {}},
                      LinesCase{"CrBeforeCrLf", "A\r\r\nB", {"A", "B"}},
                      LinesCase{"CrAtTheEnd", "A\r", {"A"}},
                      LinesCase{"NulKept", std::string("A\0B\n", 4), {std::string("A\0B", 3)}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });

TEST(ReadLineTest, LinesLongerThanTheBufferComeWhole) {
  const std::string longLine(300'000, 'L');
  EXPECT_EQ(LinesOf(longLine + "\r\nB\r\n"), (std::vector<std::string>{longLine, "B"}));
}

TEST(ReadLineTest, CrLfSplitAcrossReadsEndsTheLine) {
  // Put the CR as the last byte of the first read and the LF as the first of the next.
  const std::string first(platform::InputTextFile::ReadSize - 1, 'A');
  EXPECT_EQ(LinesOf(first + "\r\nB"), (std::vector<std::string>{first, "B"}));
}

// Lines of fields with TABs at random, now and then a control byte, a quote or an
// accented byte, and some longer than the reader looks at in one go.
std::string RandomRegister(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const std::string rare("\r\0\x01'\xC3\x1A", 6);
  auto byte = [&]() -> char {
    const auto pick = random() % 1000;
    if (pick < 5) return rare[random() % (pick == 0 ? rare.size() : rare.size() - 1)];  // Ctrl-Z seldom
    if (pick < 60) return '\t';
    if (pick < 150) return ' ';
    return static_cast<char>('A' + random() % 26);
  };
  std::string content;
  while (content.size() < size) {
    const std::size_t length = random() % 8 == 0 ? random() % 300 : random() % 90;
    for (std::size_t i = 0; i < length; ++i) content += byte();
    content += random() % 4 == 0 ? "\n" : "\r\n";
  }
  return content;
}

// Reading records cuts each line exactly as reading it and splitting it does.
TEST(ReadRecordTest, GivesWhatSplittingEachLineGives) {
  TempFolder folder;
  const std::string path = folder.File("MEDICOS.TXT");
  WriteFile(path, RandomRegister(3 * platform::InputTextFile::ReadSize, 7));
  RegisterFileReader byRecord, byLine;
  byRecord.Open(path);
  byLine.Open(path);
  std::size_t lines = 0;
  while (!byLine.AtEnd()) {
    ASSERT_FALSE(byRecord.AtEnd()) << "line " << lines;
    const DoctorRecord record = byRecord.ReadRecord();
    const std::string crm(record.Crm), name(record.Name), status(record.Status);
    const DoctorRecord expected = SplitRegisterLine(byLine.ReadLine());
    ASSERT_EQ(crm, expected.Crm) << "line " << lines;
    ASSERT_EQ(name, expected.Name) << "line " << lines;
    ASSERT_EQ(status, expected.Status) << "line " << lines;
    ++lines;
  }
  EXPECT_TRUE(byRecord.AtEnd());
  EXPECT_GT(lines, 5'000u);
}

TEST(RegisterFileReaderTest, MissingFileFailsWithFileNotFound) {
  TempFolder folder;
  RegisterFileReader reader;
  try {
    reader.Open(folder.File("missing.txt"));
    FAIL() << "opened a missing file";
  } catch (const platform::FileError& failure) {
    EXPECT_EQ(failure.Code(), 2);
    EXPECT_STREQ(failure.what(), "File not found");
  }
}

}  // namespace
}  // namespace migration
