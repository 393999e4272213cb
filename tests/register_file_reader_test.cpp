#include "migration/register_file_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tests/reference/reference_rules.h"
#include "tests/support/test_support.h"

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

// clang-format off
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
        SplitCase{"OneByte", "A", "A", "", ""},
        SplitCase{"NameEndsTheLine", "1\txANA", "1", "ANA", ""},
        SplitCase{"SkippedByteIsLast", "1\tx", "1", "", ""},
        SplitCase{"SkippedByteAfterTheTabIsLast", "AB\tC", "AB", "", ""},
        SplitCase{"EmptyName", "1\tx\tATIVO\t", "1", "", "ATIVO"},
        SplitCase{"TabsAfterTheStatusIgnored", "1\txA\tATIVO\t\t\t\tX", "1", "A", "ATIVO"},
        SplitCase{"NulAndControlBytesKept", std::string("1\0\t\x01N\0A\tATIVO\t", 14), std::string("1\0", 2),
                  std::string("N\0A", 3), "ATIVO"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

TEST(SplitRegisterLineTest, EachFieldKeepsItsFirstTwoHundredBytes) {
  const std::string crm(250, 'C'), name(300, 'N'), status(201, 'S');
  const std::string line = crm + "\tx" + name + "\t" + status + "\tMG";
  const DoctorRecord record = SplitRegisterLine(line);
  EXPECT_EQ(record.Crm, crm.substr(0, 200));
  EXPECT_EQ(record.Name, name.substr(0, 200));
  EXPECT_EQ(record.Status, status.substr(0, 200));
}

std::vector<reference::ReferenceRecord> RecordsOf(const std::string& content) {
  TempFolder folder;
  const std::string path = folder.File("MEDICOS.TXT");
  WriteFile(path, content);
  RegisterFileReader reader;
  reader.Open(path);
  std::vector<reference::ReferenceRecord> records;
  while (!reader.AtEnd()) {
    const DoctorRecord record = reader.ReadRecord();
    records.push_back({std::string(record.Crm), std::string(record.Name), std::string(record.Status)});
  }
  reader.Close();
  return records;
}

// The lines of these registers hold no TAB: each is read as a register number, which
// shows where the reader saw the line begin and end.
std::vector<std::string> LinesOf(const std::string& content) {
  std::vector<std::string> lines;
  for (const reference::ReferenceRecord& record : RecordsOf(content)) lines.push_back(record.crm);
  return lines;
}

struct LinesCase {
  const char* label;
  std::string content;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.label; }

class ReadLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadLinesTest, SeesTheLinesOfTheFile) { EXPECT_EQ(LinesOf(GetParam().content), GetParam().lines); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLinesTest,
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
// clang-format on

// A line much longer than a read keeps its fields, and the lines after it are read as
// ever: only what the fields hold is kept of it.
TEST(ReadLinesTest, ALineLongerThanAReadKeepsItsFields) {
  const std::string longCrm(3 * platform::InputTextFile::ReadSize, 'C');
  const auto records = RecordsOf(longCrm + "\tx" + std::string(300'000, 'N') + "\tATIVO\tMG\r\nB\r\n");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].crm, std::string(200, 'C'));
  EXPECT_EQ(records[0].name, std::string(200, 'N'));
  EXPECT_EQ(records[0].status, "ATIVO");
  EXPECT_EQ(records[1].crm, "B");
}

TEST(ReadLinesTest, CrLfSplitAcrossReadsEndsTheLine) {
  // The CR is the last byte of the first read and the LF the first of the next.
  std::string filler;
  while (filler.size() < platform::InputTextFile::ReadSize - 4) filler += "F\n";
  ASSERT_EQ(filler.size(), platform::InputTextFile::ReadSize - 4);
  const std::vector<std::string> lines = LinesOf(filler + "XYZ\r\nB");
  ASSERT_EQ(lines.size(), filler.size() / 2 + 2);
  EXPECT_EQ(lines[lines.size() - 2], "XYZ");
  EXPECT_EQ(lines.back(), "B");
}

// Lines of fields with TABs at random, now and then a control byte, a quote or an
// accented byte, some longer than a field and some longer than a read.
std::string RandomRegister(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  const std::string rare("\r\0\x01'\xC3\x1A", 6);
  // Ctrl-Z seldom, and never in the long lines, where one would end the register early.
  auto byte = [&](bool mayEndTheFile) -> char {
    const auto pick = random() % 1000;
    if (pick < 5) return rare[random() % (pick == 0 && mayEndTheFile ? rare.size() : rare.size() - 1)];
    if (pick < 60) return '\t';
    if (pick < 150) return ' ';
    return static_cast<char>('A' + random() % 26);
  };
  std::string content;
  for (int line = 0; content.size() < size; ++line) {
    const auto kind = line == 100 ? 0 : random() % 2000;
    const std::size_t length = kind == 0 ? 300'000 : kind < 200 ? random() % 600 : random() % 90;
    for (std::size_t i = 0; i < length; ++i) content += byte(kind != 0);
    content += random() % 4 == 0 ? "\n" : "\r\n";
  }
  return content;
}

bool operator==(const reference::ReferenceRecord& a, const reference::ReferenceRecord& b) {
  return a.crm == b.crm && a.name == b.name && a.status == b.status;
}

// The reader, which looks at each read once and keeps no whole line, cuts every line as
// the plain rules do: whole lines first, then fields by their positions.
TEST(ReadRecordTest, GivesWhatThePlainRulesGive) {
  const std::string content = RandomRegister(4 * platform::InputTextFile::ReadSize, 7);
  const std::vector<reference::ReferenceRecord> expected = reference::ReferenceRecords(content);
  const std::vector<reference::ReferenceRecord> records = RecordsOf(content);
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t line = 0; line < records.size(); ++line) ASSERT_TRUE(records[line] == expected[line]) << line;
  EXPECT_GT(records.size(), 1'000u);
}

#if !defined(_WIN32)
// The same when the register arrives a few bytes at a time, as from a slow device, so that
// reads end at every place of a line.
TEST(ReadRecordTest, GivesWhatThePlainRulesGiveWhenReadsAreShort) {
  const std::string content = RandomRegister(200'000, 11);
  testing_support::FileFaults faults;
  faults.ShortReads(7);
  const std::vector<reference::ReferenceRecord> records = RecordsOf(content);
  const std::vector<reference::ReferenceRecord> expected = reference::ReferenceRecords(content);
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t line = 0; line < records.size(); ++line) ASSERT_TRUE(records[line] == expected[line]) << line;
}
#endif

// Whether the register's last line was cut short, as an interrupted download leaves it.
bool LastLineCutShort(const std::string& content) {
  TempFolder folder;
  WriteFile(folder.File("MEDICOS.TXT"), content);
  RegisterFileReader reader;
  reader.Open(folder.File("MEDICOS.TXT"));
  while (!reader.AtEnd()) reader.ReadRecord();
  const bool cut = reader.LastLineCutShort();
  reader.Close();
  return cut;
}

TEST(RegisterFileReaderTest, ALastLineThatEndsTheFileWithFewerFieldsIsCutShort) {
  const std::string whole = "1\txANA\tATIVO\tMG\r\n2\txBIA\tATIVO\tMG\r\n";
  EXPECT_FALSE(LastLineCutShort(whole));
  EXPECT_FALSE(LastLineCutShort(whole.substr(0, whole.size() - 2)));  // a whole line needs no break
  EXPECT_FALSE(LastLineCutShort(whole + "\x1A"));
  EXPECT_TRUE(LastLineCutShort(whole + "3\txCAIO\tATI"));        // inside the status
  EXPECT_TRUE(LastLineCutShort(whole + "3\txCA"));               // inside the name
  EXPECT_TRUE(LastLineCutShort(whole + "3"));                    // inside the register number
  EXPECT_FALSE(LastLineCutShort(whole + "3\txCAIO\tATIVO\tM"));  // its fields are all there
  // A register of three columns: a cut inside the last one cannot be told.
  EXPECT_FALSE(LastLineCutShort("1\txANA\tATIVO\r\n2\txBIA\tATI"));
  EXPECT_FALSE(LastLineCutShort(""));
}

TEST(RegisterFileReaderTest, MissingFileFailsWithFileNotFound) {
  TempFolder folder;
  RegisterFileReader reader;
  EXPECT_FILE_ERROR(reader.Open(folder.File("missing.txt")), platform::code::FileNotFound);
  EXPECT_EQ(platform::FileErrorText(platform::code::FileNotFound), "File not found");
}

}  // namespace
}  // namespace migration
