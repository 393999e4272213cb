#include "platform/translation.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// A compiled catalogue (the GNU .mo format): a count, and two tables of (length, offset)
// pairs, the English texts sorted, their translations in the same order.
class Catalogue {
 public:
  bool Load(std::string_view bytes) {
    if (bytes.size() < 28 || Word(bytes, 0) != 0x950412DE) return false;
    bytes_ = bytes;
    count_ = Word(bytes, 8);
    originals_ = Word(bytes, 12);
    translations_ = Word(bytes, 16);
    return static_cast<std::uint64_t>(originals_) + 8ull * count_ <= bytes.size() &&
           static_cast<std::uint64_t>(translations_) + 8ull * count_ <= bytes.size();
  }

  const char* Find(const char* english) const {
    const std::string_view wanted(english);
    std::uint32_t low = 0, high = count_;
    while (low < high) {
      const std::uint32_t middle = low + (high - low) / 2;
      const std::string_view original = Text(originals_, middle);
      if (original == wanted) {
        const std::string_view translation = Text(translations_, middle);
        return translation.empty() ? english : translation.data();
      }
      (original < wanted ? low = middle + 1 : high = middle);
    }
    return english;
  }

 private:
  static std::uint32_t Word(std::string_view bytes, std::size_t at) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
  }
  // The table's text `index`; each is followed by a NUL byte in the file.
  std::string_view Text(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t length = Word(bytes_, table + 8ull * index), offset = Word(bytes_, table + 8ull * index + 4);
    if (static_cast<std::uint64_t>(offset) + length >= bytes_.size()) return {};
    return bytes_.substr(offset, length);
  }

  std::string_view bytes_;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
};

Catalogue catalogue;
bool translating = false;

// The catalogue of `language` carried in the program as a resource of raw data.
std::string_view CarriedCatalogue(const char* name) {
  const HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

}  // namespace

// The catalogues carried are named after their language: the Portuguese one serves every
// Portuguese interface, Brazil's first.
void UseTheUsersLanguage(const char*) {
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_PORTUGUESE) return;
  translating = catalogue.Load(CarriedCatalogue("PT_BR_MESSAGES"));
}

const char* Translated(const char* english) { return translating ? catalogue.Find(english) : english; }

}  // namespace platform
