#include "window/win32/dialogs.h"

#include <commdlg.h>

#include <vector>

namespace window::win32 {

std::optional<std::wstring> OpenDialog::Execute(HWND owner, const std::wstring& fileName) {
  std::vector<wchar_t> chosen(32768, L'\0');
  fileName.copy(chosen.data(), chosen.size() - 1);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFile = chosen.data();
  dialog.nMaxFile = static_cast<DWORD>(chosen.size());
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::wstring(chosen.data());
}

void MessageBoxes::ShowCompletion(HWND owner, const std::wstring& title, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK);
}

void MessageBoxes::ShowError(HWND owner, const std::wstring& title, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace window::win32
