// Windows-1252 to UTF-8 through the system's own code-page converters.
#include <windows.h>

#include "utf8_output.h"

namespace cli {

std::string Utf8FromWindows1252(std::string_view windows1252) {
  if (windows1252.empty()) return {};
  const int size = static_cast<int>(windows1252.size());
  const int wideSize = MultiByteToWideChar(1252, 0, windows1252.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(1252, 0, windows1252.data(), size, wide.data(), wideSize);
  const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
  return utf8;
}

}  // namespace cli
