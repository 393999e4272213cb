#include "name_normalisation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "register_file_reader.h"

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

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view CutToFieldLimit(std::string_view text) { return text.substr(0, FieldLimit); }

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
  fold(0xC7, 'C');                                     // Ç
  for (int b : {0xC9, 0xCA}) fold(b, 'E');             // É Ê
  fold(0xCD, 'I');                                     // Í
  for (int b : {0xD3, 0xD4, 0xD5}) fold(b, 'O');       // Ó Ô Õ
  for (int b : {0xDA, 0xDC}) fold(b, 'U');             // Ú Ü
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

// The words of a trimmed name: cut at spaces, a run of spaces counting as one.
class Words {
 public:
  explicit Words(std::string_view trimmed) : rest_(trimmed) {}
  bool Next(std::string_view& word) {
    while (!rest_.empty() && rest_.front() == Space) rest_.remove_prefix(1);
    if (rest_.empty()) return false;
    const std::size_t end = std::min(rest_.find(Space), rest_.size());
    word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return true;
  }

 private:
  std::string_view rest_;
};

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

// A word written out: a particle in lower case, any other word capitalised.
char* WriteWhole(std::string_view word, const CaseMaps& maps, char* out) {
  char* const start = out;
  if (IsParticle(word, maps)) {
    for (char c : word) *out++ = Mapped(maps.lower, c);
  } else {
    *out++ = Mapped(maps.upper, word.front());
    for (char c : word.substr(1)) *out++ = Mapped(maps.lower, c);
  }
  return FinishWord(start, out);
}

// A word between the second and the last: a particle goes, the word after a particle in
// second place stays whole, a longer word becomes its initial, a one-byte word stays.
char* WriteMiddle(std::string_view word, std::size_t position, bool secondIsParticle, const CaseMaps& maps,
                  char* out) {
  if (IsParticle(word, maps)) return out;
  if ((position == 3 && secondIsParticle) || word.size() < 2) return WriteWhole(word, maps, out);
  *out = Mapped(maps.upper, word.front());
  out[1] = '.';
  return FinishWord(out, out + 2);
}

// The formatted name of `name` read through `maps`, written into `out`.
void FormatInto(std::string_view name, const CaseMaps& maps, std::string& out) {
  const std::string_view trimmed = Trim(name);
  // No word is written longer than it stands and each takes one space after it, so the
  // formatted name never needs more than the trimmed name and one byte.
  out.resize(trimmed.size() + 1);
  char* const begin = out.data();
  char* end = begin;
  Words words(trimmed);
  std::string_view held;  // a word from the third on, written once it is known not to be the last
  std::size_t position = 0;
  bool secondIsParticle = false;
  for (std::string_view word; words.Next(word);) {
    ++position;
    if (position > 3) end = WriteMiddle(held, position - 1, secondIsParticle, maps, end);
    if (position == 2) secondIsParticle = IsParticle(word, maps);
    if (position <= 2) {
      end = WriteWhole(word, maps, end);
    } else {
      held = word;
    }
  }
  if (position >= 3) end = WriteWhole(held, maps, end);
  while (end != begin && IsBlank(end[-1])) --end;
  out.resize(static_cast<std::size_t>(end - begin));
}

}  // namespace

std::string_view StripTitles(std::string_view name) {
  if (StartsWith(name, "DR. ")) name.remove_prefix(4);
  if (StartsWith(name, "DRA. ")) name.remove_prefix(5);
  if (StartsWith(name, "RA. ")) name.remove_prefix(4);
  return name;
}

void FoldAccentsInto(std::string_view name, std::string& out) {
  out.resize(name.size());
  std::transform(name.begin(), name.end(), out.begin(), [](char c) { return Mapped(AccentFolding, c); });
}

std::string FoldAccents(std::string_view name) {
  std::string out;
  FoldAccentsInto(name, out);
  return out;
}

void FormatDoctorNameInto(std::string_view name, std::string& out) { FormatInto(name, PlainCase, out); }

std::string FormatDoctorName(std::string_view name) {
  std::string out;
  FormatDoctorNameInto(name, out);
  return out;
}

std::string_view DoctorNameNormaliser::operator()(std::string_view name) {
  FormatInto(CutToFieldLimit(StripTitles(name)), FoldedCase, formatted_);
  return CutToFieldLimit(formatted_);
}

std::string NormaliseDoctorName(std::string_view name) { return std::string(DoctorNameNormaliser()(name)); }

}  // namespace migration
