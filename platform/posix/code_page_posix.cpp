// The characters of Windows-1252 as the C library's converter (iconv) knows them.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "platform/detail/native_code_page.h"

namespace platform {

char32_t native::CharacterOfWindows1252(unsigned char byte) {
  static const iconv_t converter = iconv_open("UTF-32LE", "WINDOWS-1252");
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inAt = in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) && outLeft == 0) {
      char32_t character = 0;
      for (int i = 3; i >= 0; --i) character = character << 8 | out[i];
      return character;
    }
  }
  // A byte the code page leaves undefined (or a system without the converter) stands for
  // the character of the same number, as Windows reads it.
  return byte;
}

// File names are bytes here, shown as the user's UTF-8 locale shows them.
std::string Utf8FromFileName(std::string_view fileName) { return std::string(fileName); }

std::string Windows1252FromFileName(std::string_view fileName) {
  const iconv_t converter = iconv_open("WINDOWS-1252", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(fileName);
  std::string out;
  char* in = const_cast<char*>(fileName.data());
  std::size_t inLeft = fileName.size();
  while (inLeft > 0) {
    char piece[256];
    char* outAt = piece;
    std::size_t outLeft = sizeof piece;
    const std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    out.append(piece, static_cast<std::size_t>(outAt - piece));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the code page lacks, or bytes that are not UTF-8: one "?" for what the
    // next valid character's start leaves behind.
    out += '?';
    do {
      ++in;
      --inLeft;
    } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
  }
  iconv_close(converter);
  return out;
}

}  // namespace platform
