// The characters of Windows-1252 as the system's own converter knows them.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/detail/native_code_page.h"

namespace platform {

namespace {

constexpr UINT Windows1252 = 1252;

}  // namespace

char32_t native::CharacterOfWindows1252(unsigned char byte) {
  const char in = static_cast<char>(byte);
  wchar_t out = 0;
  // A byte the system fails to convert comes back as its own number; 0x80, for one, converts to
  // U+20AC. One wchar_t is enough, as Windows-1252 has no character beyond U+FFFF.
  if (MultiByteToWideChar(Windows1252, 0, &in, 1, &out, 1) != 1) return byte;
  return out;
}

namespace {

std::wstring Widened(UINT codePage, std::string_view bytes) {
  // MultiByteToWideChar fails on a length of zero, so empty input is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // This first call only measures and the second fills; given an explicit length, neither counts a
  // terminating null. In UTF-8 the bytes C3 A9 measure 1.
  const int wideSize = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), wideSize);
  return wide;
}

std::string Narrowed(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // CP_UTF8 demands null for the last two arguments; for CP_ACP null lets the system's default
  // character replace one the page lacks.
  const int narrowSize = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrowSize), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, narrow.data(), narrowSize, nullptr, nullptr);
  return narrow;
}

}  // namespace

// File names are in the system's ANSI code page, as the program opens them.
std::string Utf8FromFileName(std::string_view fileName) { return Narrowed(CP_UTF8, Widened(CP_ACP, fileName)); }

std::string Windows1252FromFileName(std::string_view fileName) {
  return Narrowed(Windows1252, Widened(CP_ACP, fileName));
}

std::wstring WideFromWindows1252(std::string_view windows1252) { return Widened(Windows1252, windows1252); }

std::wstring WideFromUtf8(std::string_view utf8) { return Widened(CP_UTF8, utf8); }

std::wstring WideFromFileName(std::string_view fileName) { return Widened(CP_ACP, fileName); }

std::string FileNameFromWide(std::wstring_view fileName) { return Narrowed(CP_ACP, fileName); }

}  // namespace platform
