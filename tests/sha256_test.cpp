#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {
namespace {

struct DigestCase {
  const char* label;
  std::string message;
  const char* digest;
};

void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.label; }

class Sha256Test : public ::testing::TestWithParam<DigestCase> {};

// Pieces of every awkward size around the algorithm's 64-byte block, none among them.
constexpr std::array<std::size_t, 9> PieceSizes = {1, 0, 63, 64, 65, 127, 3, 4096, 55};

TEST_P(Sha256Test, GivenWhole) {
  Sha256 digest;
  digest.Add(GetParam().message);
  EXPECT_EQ(digest.Finish(), GetParam().digest);
}

TEST_P(Sha256Test, GivenInUnevenPieces) {
  Sha256 digest;
  std::string_view rest = GetParam().message;
  for (std::size_t piece = 0; !rest.empty(); ++piece) {
    const std::size_t size = std::min(PieceSizes[piece % PieceSizes.size()], rest.size());
    digest.Add(rest.substr(0, size));
    rest.remove_prefix(size);
  }
  EXPECT_EQ(digest.Finish(), GetParam().digest);
}

// The standard's test vectors (FIPS 180-2 and its examples).
INSTANTIATE_TEST_SUITE_P(
    TestVectors, Sha256Test,
    ::testing::Values(
        DigestCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"The448BitMessage", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{
            "The896BitMessage",
            "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnop"
            "qrstnopqrstu",
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        DigestCase{"OneMillionA", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}),
    [](const ::testing::TestParamInfo<DigestCase>& test) { return std::string(test.param.label); });

TEST(Sha256StateTest, TwoDigestsAtOnceKeepTheirOwnBytes) {
  Sha256 first, second;
  first.Add("ab");
  second.Add("a");
  first.Add("c");
  EXPECT_EQ(second.Finish(), "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb");
  EXPECT_EQ(first.Finish(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256StateTest, FinishesOnceOnly) {
  Sha256 digest;
  digest.Add("abc");
  digest.Finish();
  EXPECT_THROW(digest.Finish(), std::logic_error);
  EXPECT_THROW(digest.Add("d"), std::logic_error);
}

}  // namespace
}  // namespace platform
