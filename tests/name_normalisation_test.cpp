/*
 * Checks how a doctor's name from the register becomes the short form that is loaded. StripTitles
 * removes leading titles, FoldAccents replaces accented capitals and apostrophes byte for byte,
 * and FormatDoctorName sets capitals and shortens middle words. They are tested singly and then
 * together through NormaliseDoctorName, which works in a buffer supplied by the caller. Order
 * matters: titles are sought before blanks are trimmed, so "  DR. JOSE" keeps its title and gives
 * "Dr. Jose".
 */
#include "migration/name_normalisation.h"

#include <gtest/gtest.h>

#include <string>

namespace migration {
namespace {

// Copies the result into a string of its own, so that it does not depend on the local buffer,
// which is gone on return.
std::string Normalised(std::string_view name) {
  NameBuffer buffer;
  return std::string(NormaliseDoctorName(name, buffer));
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
struct NameCase {
  const char* label;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of the struct's
// raw contents.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// Some cases pin down control bytes. Only spaces part words, so a tab inside a word stays and the
// letter after it is lower case. A tab that starts a word uses up the capital and is then dropped:
// "JOSE \tSILVA" gives "Jose silva".
class FormatDoctorNameTest : public ::testing::TestWithParam<NameCase> {};

// The first two words and the last stay whole; a particle in second place keeps the third whole
// too. Further middle words lose their particles and shrink to initials, except one-byte words. So
// JOSE CARLOS DA SILVA SANTOS keeps Jose Carlos, drops DA, cuts SILVA to S. and ends in Santos.
TEST_P(FormatDoctorNameTest, GivesTheShortName) { EXPECT_EQ(FormatDoctorName(GetParam().input), GetParam().expected); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Names, FormatDoctorNameTest,
    ::testing::Values(
        NameCase{"MiddleParticleDropped", "JOSE CARLOS DA SILVA SANTOS", "Jose Carlos S. Santos"},
        NameCase{"SecondWordParticleKeepsNext", "MARIA DAS GRACAS PEREIRA LIMA", "Maria das Gracas P. Lima"},
        NameCase{"ConjunctionE", "MARIA DAS GRACAS DE OLIVEIRA E SILVA", "Maria das Gracas O. E Silva"},
        NameCase{"ManyMiddles", "CARLOS ALBERTO DE SOUZA E SILVA FILHO", "Carlos Alberto S. E S. Filho"},
        NameCase{"ParticleSecondThenDos", "ANTONIO DE PADUA DOS SANTOS NETO", "Antonio de Padua S. Neto"},
        NameCase{"RitaDeCassia", "RITA DE CASSIA DA SILVA E SOUZA", "Rita de Cassia S. E Souza"},
        NameCase{"AnaDoCarmo", "ANA DO CARMO DA SILVA", "Ana do Carmo Silva"},
        NameCase{"JoaoDeDeus", "JOAO DE DEUS DE SOUZA BARROS", "Joao de Deus S. Barros"},
        NameCase{"ThreeWordsParticleSecond", "LUIZ DE FRANCA", "Luiz de Franca"},
        NameCase{"ParticleFirst", "DE SOUZA ANDRADE", "de Souza Andrade"},
        NameCase{"TwoWords", "ANA SOUZA", "Ana Souza"},
        NameCase{"OneWord", "PEDRO", "Pedro"},
        NameCase{"RunsOfSpaces", "  JOAO   PAULO  DE  SOUZA  ", "Joao Paulo Souza"},
        NameCase{"OneByteMiddleKept", "JOSE E MARIA", "Jose E Maria"},
        NameCase{"OneByteMiddles", "ANA MARIA X Y", "Ana Maria X Y"},
        NameCase{"ApostropheTail", "D`AVILA MARCOS", "D`avila Marcos"},
        NameCase{"TabInsideWord", "JOSE\tSILVA", "Jose\tsilva"},
        NameCase{"TabAloneBetweenSpaces", "JOSE \t SILVA", "Jose  Silva"},
        NameCase{"TabTakesTheCapital", "JOSE \tSILVA", "Jose silva"},
        NameCase{"LowerCaseInput", "maria da silva", "Maria da Silva"},
        NameCase{"AccentedLowerCaseKept", "JOS\xE9 \xE7", "Jos\xE9 \xE7"},
        NameCase{"LastWordParticleKept", "ANA MARIA DE", "Ana Maria de"},
        NameCase{"Empty", "", ""},
        NameCase{"BlanksOnly", " \t \x01 ", ""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

TEST(FormatDoctorNameTest, ANameOfMoreThanSixtyWordsKeepsEveryWord) {
  // Makes 73 words: ANA, BX, seventy more BX and SOUZA. BX has two bytes because a one-byte word
  // would not be shortened.
  std::string name = "ANA";
  std::string expected = "Ana Bx";
  name += " BX";
  for (int i = 0; i < 70; ++i) {
    name += " BX";
    expected += " B.";
  }
  name += " SOUZA";
  expected += " Souza";
  EXPECT_EQ(FormatDoctorName(name), expected);
}

// "DR. ", "DRA. " and "RA. " are tried once each in that order, at the very start, with exact case
// and the closing space. Hence "DRA. DR. X" keeps "DR. X": the turn of "DR. " has passed when
// "DRA. " is removed.
TEST(StripTitlesTest, RemovesEachTitleOnceInOrder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"DR. JOSE", "JOSE"},
      {"DRA. ANA", "ANA"},
      {"RA. ANA", "ANA"},
      {"DR. RA. ANA", "ANA"},
      {"DR. DRA. RA. X", "X"},
      {"DRA. DR. X", "DR. X"},
      {"Dr. Jose", "Dr. Jose"},
      {"DR.JOSE", "DR.JOSE"},
      {" DR. JOSE", " DR. JOSE"},
      {"DR. ", ""},
      {"DR", "DR"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(StripTitles(input), expected) << input;
}

TEST(FoldAccentsTest, FoldsAccentedCapitalsAndApostrophes) {
  EXPECT_EQ(FoldAccents("JO\xC3O D'\xC1VILA CONCEI\xC7\xC3O"), "JOAO D`AVILA CONCEICAO");
  EXPECT_EQ(FoldAccents("\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD3\xD4\xD5\xDA\xDC"), "AAAACEEIOOOUU");
}

TEST(FoldAccentsTest, LeavesEveryOtherByte) {
  std::string everyOther;
  // An int can reach 256 and end the loop, which a char could not. The 14 folded bytes are left
  // out, so 242 remain, NUL among them.
  for (int b = 0; b < 256; ++b) {
    const std::string_view folded = "'\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD3\xD4\xD5\xDA\xDC";
    if (folded.find(static_cast<char>(b)) == std::string_view::npos) everyOther += static_cast<char>(b);
  }
  EXPECT_EQ(FoldAccents(everyOther), everyOther);
  EXPECT_EQ(FoldAccents("\xD1\xE7\xC8\xCC\xD2\xD6\xD9"), "\xD1\xE7\xC8\xCC\xD2\xD6\xD9");
}

TEST(NormaliseDoctorNameTest, StripsFoldsAndFormats) {
  // clang-format off
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"DRA. MARIA DAS GRA\xC7" "AS PEREIRA LIMA", "Maria das Gracas P. Lima"},
      {"DR. JO\xC3O D'\xC1VILA", "Joao D`avila"},
      {"DR. ", ""},
      {"  DR. JOSE", "Dr. Jose"},
      {"D'AVILA MARCOS", "D`avila Marcos"},
  };
  // clang-format on
  for (const auto& [input, expected] : cases) EXPECT_EQ(Normalised(input), expected) << input;
}

TEST(NormaliseDoctorNameTest, NeverHoldsAQuoteNorExceedsTheFieldLimit) {
  // Spaces at indexes 0, 3, 6 and so on leave words of two quotes, with a single one at the end.
  // Folding swaps byte for byte, and a two-byte word cut to an initial and a dot is no shorter, so
  // the input sits close to the 200-byte limit.
  std::string name(200, '\'');
  for (std::size_t i = 0; i < name.size(); i += 3) name[i] = ' ';
  const std::string result = Normalised(name);
  EXPECT_EQ(result.find('\''), std::string::npos);
  EXPECT_LE(result.size(), 200u);
}

// The run normalises every name into the same buffer: what a longer name left there must
// not show through.
TEST(NormaliseDoctorNameTest, AReusedBufferGivesWhatAFreshOneGives) {
  NameBuffer reused;
  // An empty and a short name follow a long one, the order in which stale bytes would show.
  for (std::string_view name : {"DR. JOSE CARLOS DA SILVA SANTOS", "", "ANA", "RITA DE CASSIA DA SILVA E SOUZA"}) {
    EXPECT_EQ(NormaliseDoctorName(name, reused), Normalised(name)) << name;
  }
}

}  // namespace
}  // namespace migration
