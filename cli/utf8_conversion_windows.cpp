// Windows-1252 to UTF-8 through the system's own code-page converters.
#include <windows.h>

#include "utf8_output.h"

namespace cli {

namespace {

std::string Utf8FromCodePage(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int wideSize = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), wideSize);
  const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
  return utf8;
}

}  // namespace

std::string Utf8FromWindows1252(std::string_view windows1252) { return Utf8FromCodePage(1252, windows1252); }

// File names are in the system's ANSI code page, as the program opens them.
std::string Utf8FromFileName(std::string_view fileName) { return Utf8FromCodePage(CP_ACP, fileName); }

}  // namespace cli
