/*
 * Builds the two tables that turn Windows-1252 into UTF-8, one with control characters as they are
 * and one with visible placeholders. The constructor asks the system's converter for each byte's
 * character once; conversions afterwards only read the finished table.
 */
#include "platform/code_page.h"

#include "platform/detail/native_code_page.h"

namespace platform {

namespace {

constexpr char32_t Delete = 0x7F;

bool IsControl(char32_t character) {
  return character < 0x20 || character == Delete || (character >= 0x80 && character < 0xA0);
}

// What a person at a terminal sees for a control character: caret notation for the
// old ones, as `cat -v` shows them, and a question mark for the rest, as `ls` does.
std::string VisibleControl(char32_t character) {
  if (character == Delete) return "^?";
  if (character < 0x20) return {'^', static_cast<char>(character + 0x40)};
  return "?";
}

// Three bytes are enough up to U+FFFF, and no Windows-1252 character lies beyond: the euro sign,
// U+20AC, gives E2 82 AC.
std::string Utf8Of(char32_t character) {
  if (character < 0x80) return std::string(1, static_cast<char>(character));
  if (character < 0x800) {
    return {static_cast<char>(0xC0 | (character >> 6)), static_cast<char>(0x80 | (character & 0x3F))};
  }
  return {static_cast<char>(0xE0 | (character >> 12)), static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
          static_cast<char>(0x80 | (character & 0x3F))};
}

}  // namespace

Utf8Table::Utf8Table(Controls controls) : entries_{} {
  for (std::size_t byte = 0; byte < entries_.size(); ++byte) {
    const char32_t character = native::CharacterOfWindows1252(static_cast<unsigned char>(byte));
    const bool hidden =
        controls == Controls::Visible && IsControl(character) && character != U'\t' && character != U'\n';
    const std::string utf8 = hidden ? VisibleControl(character) : Utf8Of(character);
    Entry& entry = entries_[byte];
    for (std::size_t i = 0; i < utf8.size(); ++i) entry[i] = utf8[i];
    entry[MaxBytesPerByte] = static_cast<char>(utf8.size());
  }
}

const Utf8Table& Utf8Table::For(Controls controls) {
  // Both tables are built on the first call, whichever is asked for, and then shared.
  static const Utf8Table asTheyAre(Controls::AsTheyAre);
  static const Utf8Table visible(Controls::Visible);
  return controls == Controls::Visible ? visible : asTheyAre;
}

std::string Utf8Table::Convert(std::string_view windows1252) const {
  // Each step writes four bytes, even for a one-byte character, so the text needs one spare byte
  // at its end: two bytes get room for 7, as the second entry may start at 3. The resize then cuts
  // the unused rest.
  std::string utf8(RoomFor(windows1252.size()), '\0');
  utf8.resize(static_cast<std::size_t>(Convert(windows1252, utf8.data()) - utf8.data()));
  return utf8;
}

}  // namespace platform
