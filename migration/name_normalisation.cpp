#include "name_normalisation.h"

#include <algorithm>
#include <array>

#include "register_file_reader.h"

namespace migration {

namespace {

constexpr char Space = ' ';

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::string_view CutToFieldLimit(std::string_view text) { return text.substr(0, FieldLimit); }

// de, da, do, das, dos in any ASCII case.
bool IsParticle(std::string_view word) {
  if (word.size() < 2 || word.size() > 3) return false;
  if (ToLower(word[0]) != 'd') return false;
  const char vowel = ToLower(word[1]);
  if (word.size() == 2) return vowel == 'e' || vowel == 'a' || vowel == 'o';
  return (vowel == 'a' || vowel == 'o') && ToLower(word[2]) == 's';
}

constexpr std::array<char, 256> AccentFoldingTable() {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = static_cast<char>(b);
  auto map = [&table](int from, char to) { table[static_cast<std::size_t>(from)] = to; };
  map('\'', '`');
  for (int b : {0xC0, 0xC1, 0xC2, 0xC3}) map(b, 'A');  // À Á Â Ã
  map(0xC7, 'C');                                     // Ç
  for (int b : {0xC9, 0xCA}) map(b, 'E');             // É Ê
  map(0xCD, 'I');                                     // Í
  for (int b : {0xD3, 0xD4, 0xD5}) map(b, 'O');       // Ó Ô Õ
  for (int b : {0xDA, 0xDC}) map(b, 'U');             // Ú Ü
  return table;
}

constexpr std::array<char, 256> AccentFolding = AccentFoldingTable();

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

std::size_t CountWords(std::string_view trimmed) {
  Words words(trimmed);
  std::size_t count = 0;
  for (std::string_view word; words.Next(word);) ++count;
  return count;
}

void AppendCapitalised(std::string_view word, std::string& out) {
  out += ToUpper(word.front());
  for (char c : word.substr(1)) out += ToLower(c);
}

void AppendLowerCased(std::string_view word, std::string& out) {
  for (char c : word) out += ToLower(c);
}

// Appends the word as it stands in the formatted name, then trims what it appended.
// Returns false for a dropped word, which leaves no space behind.
bool AppendWord(std::string_view word, std::size_t position, std::size_t wordCount, bool secondIsParticle,
                std::string& out) {
  const bool particle = IsParticle(word);
  const std::size_t start = out.size();
  const bool middle = wordCount > 2 && position >= 3 && position < wordCount;
  if (middle && particle) return false;
  if (middle && !(position == 3 && secondIsParticle) && word.size() >= 2) {
    out += ToUpper(word.front());
    out += '.';
  } else if (particle) {
    AppendLowerCased(word, out);
  } else {
    AppendCapitalised(word, out);
  }
  const std::string_view appended = Trim(std::string_view(out).substr(start));
  const std::size_t leading = static_cast<std::size_t>(appended.data() - (out.data() + start));
  out.resize(start + leading + appended.size());
  out.erase(start, leading);
  return true;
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
  std::transform(name.begin(), name.end(), out.begin(),
                 [](char c) { return AccentFolding[static_cast<unsigned char>(c)]; });
}

std::string FoldAccents(std::string_view name) {
  std::string out;
  FoldAccentsInto(name, out);
  return out;
}

void FormatDoctorNameInto(std::string_view name, std::string& out) {
  out.clear();
  const std::string_view trimmed = Trim(name);
  const std::size_t wordCount = CountWords(trimmed);
  Words words(trimmed);
  bool secondIsParticle = false;
  std::size_t position = 0;
  for (std::string_view word; words.Next(word);) {
    ++position;
    if (position == 2) secondIsParticle = IsParticle(word);
    if (AppendWord(word, position, wordCount, secondIsParticle, out)) out += Space;
  }
  const std::string_view result = Trim(out);
  out.erase(0, static_cast<std::size_t>(result.data() - out.data()));
  out.resize(result.size());
}

std::string FormatDoctorName(std::string_view name) {
  std::string out;
  FormatDoctorNameInto(name, out);
  return out;
}

std::string_view DoctorNameNormaliser::operator()(std::string_view name) {
  FoldAccentsInto(CutToFieldLimit(StripTitles(name)), folded_);
  FormatDoctorNameInto(folded_, formatted_);
  return CutToFieldLimit(formatted_);
}

std::string NormaliseDoctorName(std::string_view name) { return std::string(DoctorNameNormaliser()(name)); }

}  // namespace migration
