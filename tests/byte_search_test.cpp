// The search for the first of three bytes that finds line marks, TABs and SQL specials.
#include "migration/detail/byte_search.h"

#include <gtest/gtest.h>

#include <string>

namespace migration::detail {
namespace {

// The plain search the sixteen-byte one must agree with.
std::size_t PlainFindFirstOf(std::string_view bytes, char a, char b, char c) {
  const std::size_t found = bytes.find_first_of(std::string{a, b, c});
  return found == std::string_view::npos ? bytes.size() : found;
}

TEST(ByteSearchTest, FindsTheFirstOfThreeBytesWhereverItLies) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t expected;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"none, short", "abc", 3},
      {"none, long", std::string(100, 'x'), 100},
      {"first byte", "\tabc", 0},
      {"last of sixteen", std::string(15, 'x') + "\n", 15},
      {"first of the second sixteen", std::string(16, 'x') + "'", 16},
      {"in the tail after full sixteens", std::string(37, 'x') + "\n" + "yy", 37},
      {"the second of two", std::string(20, 'x') + "'" + std::string(5, 'x') + "\t", 20},
      {"a NUL byte, looked for in the second search only", std::string(18, 'x') + std::string(1, '\0'), 19},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindFirstOf(c.bytes, '\t', '\n', '\''), c.expected) << c.what;
    EXPECT_EQ(FindFirstOf(c.bytes, '\'', '\0', '\''), PlainFindFirstOf(c.bytes, '\'', '\0', '\'')) << c.what;
  }
}

// Every length and every place, against the plain search.
TEST(ByteSearchTest, AgreesWithThePlainSearchAtEveryLengthAndPlace) {
  for (std::size_t size = 0; size <= 70; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string bytes(size, '\xE9');
      if (at < size) bytes[at] = '\n';
      ASSERT_EQ(FindFirstOf(bytes, '\t', '\n', '\r'), PlainFindFirstOf(bytes, '\t', '\n', '\r')) << size << " " << at;
    }
  }
}

}  // namespace
}  // namespace migration::detail
