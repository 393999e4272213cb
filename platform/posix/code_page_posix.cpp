// The characters of Windows-1252 as the C library's converter (iconv) knows them.
#include <iconv.h>

#include <cstring>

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

}  // namespace platform
