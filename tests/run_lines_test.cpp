// The two lines a run makes for each active doctor, and the values a database load gets.
#include "migration/detail/run_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace migration {
namespace {

using testing_support::Statement;

TEST(ProgressLineTest, NumbersHaveAtLeastFiveDigitsAndAreSixtyFourBitsWide) {
  const std::pair<std::uint64_t, std::string_view> cases[] = {
      {1, "00001 -> CRM: 9   Nome: Ana"},
      {99999, "99999 -> CRM: 9   Nome: Ana"},
      {123456, "123456 -> CRM: 9   Nome: Ana"},
      {5'000'000'000, "5000000000 -> CRM: 9   Nome: Ana"},
  };
  detail::ProgressLine line;
  for (const auto& [number, expected] : cases) EXPECT_EQ(line.Build(number, "9", "Ana"), expected);
}

// The statement is written into the script's buffer with no bound of its own, so the
// longest values must fit the room the run reserves (the sanitizer build checks it).
TEST(StatementLineTest, TheLongestValuesFitAndLongerOnesAreCut) {
  const std::string quotes(300, '\''), letters(300, 'N');
  struct Case {
    std::string crm, name, expected;
  };
  const Case cases[] = {
      {quotes, letters, Statement(std::string(400, '\''), std::string(200, 'N'))},
      {letters, std::string("A\0B", 3), Statement(std::string(200, 'N'), "AB")},
  };
  for (const Case& c : cases) {
    std::vector<char> room(detail::StatementLineRoom);
    const char* const end = detail::PutStatementLine(c.crm, c.name, room.data());
    EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), c.expected);
  }
  detail::ProgressLine line;
  EXPECT_EQ(
      line.Build(~std::uint64_t{0}, std::string(300, 'C'), std::string(300, 'N')),
      std::to_string(~std::uint64_t{0}) + " -> CRM: " + std::string(200, 'C') + "   Nome: " + std::string(200, 'N'));
}

// The values a load gets are the statement's, without SQL's doubled quotes: cut to the
// field limit, and without NUL bytes, which never reach the script either.
TEST(StatementValuesTest, AreTheStatementsValuesWithoutItsQuoting) {
  struct Case {
    const char* what;
    std::string value, expected;
  };
  const Case cases[] = {
      {"plain", "Jose Carlos S. Santos", "Jose Carlos S. Santos"},
      {"quotes kept single", "12'3", "12'3"},
      {"NUL bytes dropped", std::string("A\0B\0", 4), "AB"},
      {"cut to the field limit", std::string(250, 'N'), std::string(200, 'N')},
      {"cut first, then NUL bytes dropped", std::string(199, 'N') + std::string("\0Z", 2), std::string(199, 'N')},
      {"empty", "", ""},
  };
  detail::StatementValues values;
  for (const Case& c : cases) {
    EXPECT_EQ(values.Crm(c.value), c.expected) << c.what;
    EXPECT_EQ(values.Name(c.value), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace migration
