#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// What a person at a terminal or in a window and what a file or another program gets of
// the same bytes.
TEST(Utf8TableTest, ConvertsEachByteAndShowsControlsOnlyWhereAsked) {
  using Controls = Utf8Table::Controls;
  struct Case {
    std::string windows1252;
    std::string asTheyAre;
    std::string visible;
  };
  const Case cases[] = {
      {"Jose Ant\xF4nio", "Jose Ant\xC3\xB4nio", "Jose Ant\xC3\xB4nio"},
      {"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
      {"A\tB\nC", "A\tB\nC", "A\tB\nC"},  // LF separates the list's lines
      {"\x1B]0;x\x07\x1B[2J", "\x1B]0;x\x07\x1B[2J", "^[]0;x^G^[[2J"},
      {std::string("\0\x7F", 2), std::string("\0\x7F", 2), "^@^?"},
      // Undefined in Windows-1252: the control character of the same number, as on Windows.
      {"\x81\x8D\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x90\xC2\x9D", "????"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Table::For(Controls::AsTheyAre).Convert(c.windows1252), c.asTheyAre);
    EXPECT_EQ(Utf8Table::For(Controls::Visible).Convert(c.windows1252), c.visible);
  }
}

}  // namespace
}  // namespace platform
