#include "migration/name_normalisation.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace migration {

namespace {

constexpr char Space = ' ';
using ByteMap = std::array<char, 256>;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A title has a length known when compiling, so the comparison is made in place.
template <std::size_t Size>
bool StartsWith(std::string_view text, const char (&prefix)[Size]) {
  constexpr std::size_t length = Size - 1;
  return text.size() >= length && std::memcmp(text.data(), prefix, length) == 0;
}

constexpr ByteMap IdentityMap() {
  ByteMap map{};
  for (int b = 0; b < 256; ++b) map[static_cast<std::size_t>(b)] = static_cast<char>(b);
  return map;
}

constexpr ByteMap AccentFoldingMap() {
  ByteMap map = IdentityMap();
  auto fold = [&map](int from, char to) { map[static_cast<std::size_t>(from)] = to; };
  fold('\'', '`');
  for (int b : {0xC0, 0xC1, 0xC2, 0xC3}) fold(b, 'A');  // À Á Â Ã
  fold(0xC7, 'C');                                      // Ç
  for (int b : {0xC9, 0xCA}) fold(b, 'E');              // É Ê
  fold(0xCD, 'I');                                      // Í
  for (int b : {0xD3, 0xD4, 0xD5}) fold(b, 'O');        // Ó Ô Õ
  for (int b : {0xDA, 0xDC}) fold(b, 'U');              // Ú Ü
  return map;
}

constexpr ByteMap AccentFolding = AccentFoldingMap();

// The ASCII case of each byte, after an optional folding of accents: the formatter
// reads the register's bytes through these, so folding costs no pass of its own.
struct CaseMaps {
  ByteMap upper;
  ByteMap lower;
};

constexpr CaseMaps MakeCaseMaps(const ByteMap& folding) {
  CaseMaps maps{};
  for (std::size_t b = 0; b < 256; ++b) {
    maps.upper[b] = AsciiUpper(folding[b]);
    maps.lower[b] = AsciiLower(folding[b]);
  }
  return maps;
}

constexpr CaseMaps PlainCase = MakeCaseMaps(IdentityMap());
constexpr CaseMaps FoldedCase = MakeCaseMaps(AccentFolding);

char Mapped(const ByteMap& map, char c) { return map[static_cast<unsigned char>(c)]; }

// de, da, do, das, dos in any ASCII case.
bool IsParticle(std::string_view word, const CaseMaps& maps) {
  if (word.size() < 2 || word.size() > 3 || Mapped(maps.lower, word[0]) != 'd') return false;
  const char vowel = Mapped(maps.lower, word[1]);
  if (word.size() == 2) return vowel == 'e' || vowel == 'a' || vowel == 'o';
  return (vowel == 'a' || vowel == 'o') && Mapped(maps.lower, word[2]) == 's';
}

// Ends a word written at [start, end): trims it (a word may begin or end with a TAB or
// another blank that is not a space) and puts one space after it.
char* FinishWord(char* start, char* end) {
  if (IsBlank(*start) || IsBlank(end[-1])) {
    char* first = start;
    while (first != end && IsBlank(*first)) ++first;
    while (end != first && IsBlank(end[-1])) --end;
    std::memmove(start, first, static_cast<std::size_t>(end - first));
    end -= first - start;
  }
  *end++ = Space;
  return end;
}

// A word already written out, with what decides its fate once it proves to be a middle word.
struct WrittenWord {
  char* start = nullptr;
  std::size_t size = 0;  // as it stood in the name
  bool particle = false;
  bool beginsWithBlank = false;
};

// Rewrites, in place, a word between the second and the last; returns the new end of
// the name. A particle goes, the word after a particle in second place stays whole, a
// longer word becomes its initial and a full stop, a one-byte word stays.
char* ShortenMiddleWord(const WrittenWord& word, std::size_t position, bool secondIsParticle, char* end) {
  if (word.particle) return word.start;
  if ((position == 3 && secondIsParticle) || word.size < 2) return end;
  char* out = word.start;
  if (!word.beginsWithBlank) ++out;  // keeps the capital; an initial that is a blank is trimmed away
  *out++ = '.';
  *out++ = Space;
  return out;
}

// The formatted name of `name` read through `maps`, written into `out`: every word is
// written out as it comes (a particle in lower case, any other capitalised), and a word
// from the third on is shortened once a word after it shows that it is not the last.
// No word is written longer than it stands and each takes one space after it, so the
// formatted name never needs more than the name and one byte. Returns its end.
char* FormatInto(std::string_view name, const CaseMaps& maps, char* const begin) {
  const std::string_view trimmed = Trim(name);
  char* end = begin;
  const char* in = trimmed.data();
  const char* const stop = in + trimmed.size();
  WrittenWord last;
  std::size_t position = 0;
  bool secondIsParticle = false;
  while (in != stop) {
    if (*in == Space) {
      ++in;
      continue;
    }
    ++position;
    if (position > 3) end = ShortenMiddleWord(last, position - 1, secondIsParticle, end);
    const char* const wordStart = in;
    char* const written = end;
    *end++ = Mapped(maps.upper, *in++);
    while (in != stop && *in != Space) *end++ = Mapped(maps.lower, *in++);
    const std::string_view word(wordStart, static_cast<std::size_t>(in - wordStart));
    last = {written, word.size(), IsParticle(word, maps), IsBlank(*wordStart)};
    if (last.particle) *written = Mapped(maps.lower, *wordStart);
    if (position == 2) secondIsParticle = last.particle;
    end = FinishWord(written, end);
  }
  while (end != begin && IsBlank(end[-1])) --end;
  return end;
}

}  // namespace

std::string_view StripTitles(std::string_view name) {
  if (StartsWith(name, "DR. ")) name.remove_prefix(4);
  if (StartsWith(name, "DRA. ")) name.remove_prefix(5);
  if (StartsWith(name, "RA. ")) name.remove_prefix(4);
  return name;
}

std::string FoldAccents(std::string_view name) {
  std::string out(name.size(), '\0');
  std::transform(name.begin(), name.end(), out.begin(), [](char c) { return Mapped(AccentFolding, c); });
  return out;
}

std::string FormatDoctorName(std::string_view name) {
  std::string out(name.size() + 1, '\0');
  out.resize(static_cast<std::size_t>(FormatInto(name, PlainCase, out.data()) - out.data()));
  return out;
}

std::string_view NormaliseDoctorName(std::string_view name, NameBuffer& buffer) {
  const char* const end = FormatInto(CutToFieldLimit(StripTitles(name)), FoldedCase, buffer.data());
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

}  // namespace migration
