// The record cutter: a register line's three fields, however the line arrives.
#include "migration/detail/record_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "migration/register_file_reader.h"

namespace migration {
namespace {

// A line given in pieces, as reads and dropped CRs cut it, gives what the whole line gives.
TEST(RecordCutterTest, PiecesAtEveryPlaceGiveTheWholeLinesRecord) {
  const std::string line = "12'3\txDRA. ANA\tATIVO\tBH";
  const DoctorRecord whole = SplitRegisterLine(line);
  for (std::size_t first = 0; first <= line.size(); ++first) {
    for (std::size_t second = first; second <= line.size(); ++second) {
      std::string pieces = line;  // each piece is gone (overwritten) once the cutter has kept it
      detail::RecordCutter cutter;
      cutter.Start();
      cutter.Add(std::string_view(pieces).substr(0, first));
      cutter.Keep();
      pieces.replace(0, first, first, '#');
      cutter.Add(std::string_view(pieces).substr(first, second - first));
      cutter.Keep();
      pieces.replace(first, second - first, second - first, '#');
      cutter.Add(std::string_view(pieces).substr(second));
      const DoctorRecord record = cutter.Finish();
      ASSERT_EQ(record.Crm, whole.Crm) << first << " " << second;
      ASSERT_EQ(record.Name, whole.Name) << first << " " << second;
      ASSERT_EQ(record.Status, whole.Status) << first << " " << second;
    }
  }
}

// Each field keeps its first FieldLimit bytes, and the line past the status is not looked at.
TEST(RecordCutterTest, FieldsKeepTheirFirstBytesAndTheRestOfTheLineIsIgnored) {
  struct Case {
    const char* what;
    std::string line;
    std::string crm, name, status;
  };
  const Case cases[] = {
      {"a worked line", "301\txDR. JOSE\tATIVO\tBH", "301", "DR. JOSE", "ATIVO"},
      {"no TAB at all", "301", "301", "", ""},
      {"a line that ends at the skipped byte", "301\tx", "301", "", ""},
      {"a status that ends the line", "301\txANA\tATIVO", "301", "ANA", "ATIVO"},
      {"a TAB as the skipped byte", "301\t\tANA\tATIVO\t", "301", "ANA", "ATIVO"},
      {"long fields", std::string(250, 'C') + "\tx" + std::string(300, 'N') + "\t" + std::string(201, 'S'),
       std::string(200, 'C'), std::string(200, 'N'), std::string(200, 'S')},
  };
  for (const Case& c : cases) {
    detail::RecordCutter cutter;
    cutter.Start();
    cutter.Add(c.line);
    const DoctorRecord record = cutter.Finish();
    EXPECT_EQ(record.Crm, c.crm) << c.what;
    EXPECT_EQ(record.Name, c.name) << c.what;
    EXPECT_EQ(record.Status, c.status) << c.what;
  }
}

}  // namespace
}  // namespace migration
