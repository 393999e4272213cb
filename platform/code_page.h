#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 text as UTF-8, byte by byte. The system's own converter says once, for
// each of the 256 bytes, which character it is; the text is then converted through
// that table. A byte that Windows-1252 leaves undefined stands for the control
// character of the same number, as on Windows.
class Utf8Table {
 public:
  // How control characters come out: as they are (for a file or another program), or as
  // visible placeholders for a person, at a terminal or in a window: "^@" for NUL, "^[" for
  // ESC, "^?" for DEL, "?" for the undefined bytes; TAB and LF stay themselves (a progress
  // line holds no LF: the list's lines are separated by it). This is the one rule for how
  // a register's byte that has no picture of its own shows, on the command line and in
  // both windows.
  enum class Controls { AsTheyAre, Visible };

  static const Utf8Table& For(Controls controls);

  // The most bytes one byte of Windows-1252 becomes.
  static constexpr std::size_t MaxBytesPerByte = 3;

  // Room for the UTF-8 form of `size` bytes of Windows-1252.
  static constexpr std::size_t RoomFor(std::size_t size) { return size * MaxBytesPerByte + 1; }

  // Writes the UTF-8 form of `windows1252` at `out`, which has RoomFor its size; returns
  // its end. Each byte's entry is copied whole, four bytes at once, and the end moved on by
  // its length: no test for each byte.
  char* Convert(std::string_view windows1252, char* out) const {
    for (const char byte : windows1252) {
      const Entry& entry = entries_[static_cast<unsigned char>(byte)];
      std::memcpy(out, entry.data(), entry.size());
      out += static_cast<unsigned char>(entry[MaxBytesPerByte]);
    }
    return out;
  }
  std::string Convert(std::string_view windows1252) const;

 private:
  explicit Utf8Table(Controls controls);

  // The UTF-8 bytes of one byte, then their number.
  using Entry = std::array<char, MaxBytesPerByte + 1>;
  std::array<Entry, 256> entries_;
};

// A file name, in the encoding the system gives file names, as UTF-8.
std::string Utf8FromFileName(std::string_view fileName);
// A file name as Windows-1252 text, for a file the clinic reads in Notepad; a character
// the code page lacks becomes "?".
std::string Windows1252FromFileName(std::string_view fileName);

#if defined(_WIN32)
// Windows-1252 text in the system's wide characters, whatever the machine's ANSI code
// page: what a window shows.
std::wstring WideFromWindows1252(std::string_view windows1252);
// UTF-8 text in the system's wide characters.
std::wstring WideFromUtf8(std::string_view utf8);
// A file name as the file layer takes it (the ANSI code page) and as a window shows it.
std::wstring WideFromFileName(std::string_view fileName);
std::string FileNameFromWide(std::wstring_view fileName);
#endif

}  // namespace platform
