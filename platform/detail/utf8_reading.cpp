#include "platform/detail/utf8_reading.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/detail/native_code_page.h"
#include "platform/file_error.h"

namespace platform::detail {

namespace {

constexpr char32_t NotACharacter = ~char32_t{0};

// The length of the UTF-8 sequence that `lead` begins; 0 for a byte no sequence begins with.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character of the whole sequence at `bytes`, of `length` bytes; NotACharacter for
// one that UTF-8 forbids (too long a form, a surrogate, beyond U+10FFFF).
char32_t Decode(const unsigned char* bytes, std::size_t length) {
  char32_t character = length == 1 ? bytes[0] : static_cast<char32_t>(bytes[0] & (0x7Fu >> length));
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return NotACharacter;
    character = character << 6 | static_cast<char32_t>(bytes[i] & 0x3Fu);
  }
  static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (character < Smallest[length] || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) {
    return NotACharacter;
  }
  return character;
}

// Whether the bytes at `bytes`, `available` of them, could begin a valid sequence of
// `length` bytes that the next read completes.
bool ValidSoFar(const unsigned char* bytes, std::size_t available) {
  for (std::size_t i = 1; i < available; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return false;
  }
  return true;
}

// The Windows-1252 byte of each character the code page has, as the system reads it.
class ByteOfCharacter {
 public:
  ByteOfCharacter() {
    for (int byte = 0; byte < 256; ++byte) {
      bytes_.emplace(native::CharacterOfWindows1252(static_cast<unsigned char>(byte)), static_cast<char>(byte));
    }
  }
  // The byte, or false when Windows-1252 lacks the character.
  bool Find(char32_t character, char& byte) const {
    const auto found = bytes_.find(character);
    if (found == bytes_.end()) return false;
    byte = found->second;
    return true;
  }

 private:
  std::map<char32_t, char> bytes_;
};

const ByteOfCharacter& Windows1252Bytes() {
  static const ByteOfCharacter table;
  return table;
}

std::string CharacterName(char32_t character, const char* encoding) {
  if (character == NotACharacter) return std::string("bytes that are not ") + encoding;
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

constexpr char32_t ByteOrderMarkCharacter = 0xFEFF;

}  // namespace

FirstRead KindOfFirstRead(std::string_view bytes, bool atStart) {
  if (atStart && bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark) return FirstRead::Utf8WithMark;
  bool multiByte = false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size();) {
    if (data[at] < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(data[at]);
    if (length == 0) return FirstRead::Windows1252;
    if (at + length > bytes.size()) {
      return multiByte && ValidSoFar(data + at, bytes.size() - at) ? FirstRead::Utf8 : FirstRead::Windows1252;
    }
    if (Decode(data + at, length) == NotACharacter) return FirstRead::Windows1252;
    multiByte = true;
    at += length;
  }
  return multiByte ? FirstRead::Utf8 : FirstRead::Windows1252;
}

bool IsWholeUtf8(std::string_view bytes) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = SequenceLength(data[at]);
    if (length == 0 || at + length > bytes.size() || Decode(data + at, length) == NotACharacter) return false;
    at += length;
  }
  return true;
}

std::size_t ToWindows1252::PutCarried(char* buffer) {
  std::memcpy(buffer, carried_, carriedSize_);
  const std::size_t size = carriedSize_;
  carriedSize_ = 0;
  return size;
}

void ToWindows1252::Carry(const unsigned char* bytes, std::size_t size) {
  std::memcpy(carried_, bytes, size);
  carriedSize_ = size;
}

void ToWindows1252::Put(char32_t character, char*& out) const {
  if (character < 0x80) {
    *out++ = static_cast<char>(character);
    return;
  }
  if (character == ByteOrderMarkCharacter) return;
  char byte = 0;
  if (character == NotACharacter || !Windows1252Bytes().Find(character, byte)) Fail(character);
  *out++ = byte;
}

void ToWindows1252::Fail(char32_t character) const {
  throw FileError::Untranslatable(line_, CharacterName(character, encoding_), encoding_);
}

char* Utf8ToWindows1252::Convert(char* begin, char* end, bool last) {
  char* out = begin;
  const auto* in = reinterpret_cast<const unsigned char*>(begin);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (in != stop) {
    if (*in < 0x80) {
      if (*in == '\n') ++line_;
      *out++ = static_cast<char>(*in++);
      continue;
    }
    const std::size_t length = SequenceLength(*in);
    if (length == 0) Fail(NotACharacter);
    if (static_cast<std::size_t>(stop - in) < length) {
      if (last || !ValidSoFar(in, static_cast<std::size_t>(stop - in))) Fail(NotACharacter);
      Carry(in, static_cast<std::size_t>(stop - in));
      break;
    }
    Put(Decode(in, length), out);
    in += length;
  }
  return out;
}

char16_t Utf16ToWindows1252::Unit(const unsigned char* bytes) const {
  return static_cast<char16_t>(bigEndian_ ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0]);
}

// A character beyond the first 65,536 takes two units (a surrogate pair); Windows-1252
// has none of them, but a pair is named as its character.
char* Utf16ToWindows1252::Convert(char* begin, char* end, bool last) {
  char* out = begin;
  const auto* in = reinterpret_cast<const unsigned char*>(begin);
  const auto* stop = reinterpret_cast<const unsigned char*>(end);
  while (stop - in >= 2) {
    const char16_t unit = Unit(in);
    if (unit < 0xD800 || unit > 0xDFFF) {
      if (unit == u'\n') ++line_;
      Put(unit, out);
      in += 2;
      continue;
    }
    if (unit >= 0xDC00) Fail(NotACharacter);
    if (stop - in < 4) break;
    const char16_t low = Unit(in + 2);
    if (low < 0xDC00 || low > 0xDFFF) Fail(NotACharacter);
    Put(0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00), out);
    in += 4;
  }
  if (in != stop) {
    if (last) Fail(NotACharacter);
    Carry(in, static_cast<std::size_t>(stop - in));
  }
  return out;
}

}  // namespace platform::detail
