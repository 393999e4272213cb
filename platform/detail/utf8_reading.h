#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A register saved as UTF-8 or UTF-16 by an editor, read as the Windows-1252 bytes of its
// characters, so that it reads as the council's file would.
namespace platform::detail {

// Whether a file's first bytes show it to be UTF-8: a byte-order mark, or bytes that are
// valid UTF-8 holding at least one character of more than one byte (a file of the council
// holds accented capitals, never valid UTF-8). A character cut at the bytes' end counts
// as valid, but not as one of more than one byte.
// `atStart`: the bytes begin the file, where a byte-order mark may stand.
enum class FirstRead { Windows1252, Utf8, Utf8WithMark };
FirstRead KindOfFirstRead(std::string_view bytes, bool atStart = true);

// Whether all of `bytes` is valid UTF-8 (ASCII included).
bool IsWholeUtf8(std::string_view bytes);

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// What Notepad writes first in a file it saves as "Unicode" (little-endian UTF-16) and as
// "Unicode big endian".
inline constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
inline constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";

// Turns a file's characters into Windows-1252 bytes in place, read after read. A character
// cut by the end of a read is carried to the next. A byte-order mark anywhere (registers
// put one after another each bring theirs) is dropped. A character that Windows-1252
// lacks, or bytes that are not of the encoding, fail with code 1113 (no mapping for the
// character), naming the line.
class ToWindows1252 {
 public:
  virtual ~ToWindows1252() = default;
  // Puts the bytes carried from the last read at `buffer`; their number.
  std::size_t PutCarried(char* buffer);
  // Converts [begin, end) in place; the end of the converted bytes. `last`: the file ends
  // after these bytes.
  virtual char* Convert(char* begin, char* end, bool last) = 0;

 protected:
  // `line`: the line the first byte converted is on.
  ToWindows1252(std::uint64_t line, const char* encoding) : line_(line), encoding_(encoding) {}
  // Writes the character's byte at `out` and moves past it; nothing for a byte-order mark.
  void Put(char32_t character, char*& out) const;
  void Carry(const unsigned char* bytes, std::size_t size);
  [[noreturn]] void Fail(char32_t character) const;

  std::uint64_t line_;  // the line of the next character

 private:
  const char* encoding_;
  char carried_[4] = {};
  std::size_t carriedSize_ = 0;
};

class Utf8ToWindows1252 : public ToWindows1252 {
 public:
  explicit Utf8ToWindows1252(std::uint64_t line = 1) : ToWindows1252(line, "UTF-8") {}
  char* Convert(char* begin, char* end, bool last) override;
};

class Utf16ToWindows1252 : public ToWindows1252 {
 public:
  explicit Utf16ToWindows1252(bool bigEndian, std::uint64_t line = 1)
      : ToWindows1252(line, "UTF-16"), bigEndian_(bigEndian) {}
  char* Convert(char* begin, char* end, bool last) override;

 private:
  char16_t Unit(const unsigned char* bytes) const;
  bool bigEndian_;
};

}  // namespace platform::detail
