// Where the settings live on Windows: the machine's among the programs' shared data,
// which the installer writes, and the user's among the user's roaming data.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/detail/settings_files.h"

namespace platform::native {

namespace {

constexpr const wchar_t* SettingsPath = L"\\MigrarMedicos\\migrar-medicos.ini";

std::wstring WideEnvironment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// The settings file in the folder that the environment variable `folder` names; empty
// when it names none.
std::string SettingsFileIn(const wchar_t* folder) {
  const std::wstring root = WideEnvironment(folder);
  if (root.empty()) return {};
  return FileNameFromWide(root + SettingsPath);
}

}  // namespace

std::string MachineSettingsFile() { return SettingsFileIn(L"ProgramData"); }

std::string UserSettingsFile() { return SettingsFileIn(L"APPDATA"); }

std::optional<std::string> UnmarkedTextAsUtf8(std::string_view bytes) {
  if (bytes.empty()) return std::string();
  const int size = static_cast<int>(bytes.size());
  const int wideSize = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wideSize <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), wideSize);
  if (wide.find(L'\0') != std::wstring::npos) return std::nullopt;
  const int utf8Size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8Size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, utf8.data(), utf8Size, nullptr, nullptr);
  return utf8;
}

std::optional<std::string> FileSystemTextFromUtf8(std::string_view utf8) {
  // A system whose ANSI code page is UTF-8 takes the text as it is.
  if (GetACP() == CP_UTF8) return std::string(utf8);
  const std::wstring wide = WideFromUtf8(utf8);
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  BOOL lacking = FALSE;
  const int narrowSize =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &lacking);
  if (narrowSize <= 0 || lacking) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(narrowSize), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, narrow.data(), narrowSize, nullptr, nullptr);
  return narrow;
}

}  // namespace platform::native
