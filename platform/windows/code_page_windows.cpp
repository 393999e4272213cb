// The characters of Windows-1252 as the system's own converter knows them.
#include <windows.h>

#include "platform/code_page.h"

namespace platform {

namespace {

constexpr UINT Windows1252 = 1252;

}  // namespace

char32_t CharacterOfWindows1252(unsigned char byte) {
  const char in = static_cast<char>(byte);
  wchar_t out = 0;
  if (MultiByteToWideChar(Windows1252, 0, &in, 1, &out, 1) != 1) return byte;
  return out;
}

// File names are in the system's ANSI code page, as the program opens them.
std::string Utf8FromFileName(std::string_view fileName) {
  if (fileName.empty()) return {};
  const int size = static_cast<int>(fileName.size());
  const int wideSize = MultiByteToWideChar(CP_ACP, 0, fileName.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_ACP, 0, fileName.data(), size, wide.data(), wideSize);
  const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
  return utf8;
}

}  // namespace platform
