#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A register saved as UTF-8 by an editor, read as the Windows-1252 bytes of its
// characters, so that it reads as the council's file would.
namespace platform::detail {

// Whether a file's first bytes show it to be UTF-8: a byte-order mark, or bytes that are
// valid UTF-8 holding at least one character of more than one byte (a file of the council
// holds accented capitals, never valid UTF-8). A character cut at the bytes' end counts
// as valid, but not as one of more than one byte.
// `atStart`: the bytes begin the file, where a byte-order mark may stand.
enum class FirstRead { Windows1252, Utf8, Utf8WithMark };
FirstRead KindOfFirstRead(std::string_view bytes, bool atStart = true);

inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Turns UTF-8 into Windows-1252 in place, read after read. A character cut by the end of
// a read is carried to the next. A character that Windows-1252 lacks, or bytes that are
// not UTF-8, fail with code 1113 (no mapping for the character), naming the line.
class Utf8ToWindows1252 {
 public:
  // `line`: the line the first byte converted is on.
  explicit Utf8ToWindows1252(std::uint64_t line = 1) : line_(line) {}
  // Puts the bytes carried from the last read at `buffer`; their number.
  std::size_t PutCarried(char* buffer);
  // Converts [begin, end) in place; the end of the converted bytes. `last`: the file ends
  // after these bytes.
  char* Convert(char* begin, char* end, bool last);

 private:
  [[noreturn]] void Fail(char32_t character) const;

  char carried_[4] = {};
  std::size_t carriedSize_ = 0;
  std::uint64_t line_ = 1;  // the line of the next byte
};

}  // namespace platform::detail
