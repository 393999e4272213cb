// Prints the visible top-level windows of the Wine session it runs in, one a line:
// title, a TAB, and the texts of their static controls joined by " | ", in UTF-8.
// The window test under Wine reads it to see which boxes are up and what they say.
// With a title, prints instead where the window of that title with some text in it
// is on the screen, "left top width height", for a picture of it.
// With --names and a title, prints what a screen reader in another program hears of
// each control of that window, in the order the system keeps them: its name, a TAB,
// and its keyboard shortcut.
#include <windows.h>
// after windows.h
#include <oleacc.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  for (wchar_t& c : text) {
    if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
  }
  return text;
}

BOOL CALLBACK AddStaticText(HWND child, LPARAM texts) {
  wchar_t kind[32] = {};
  GetClassNameW(child, kind, 32);
  if (lstrcmpiW(kind, L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
    auto& joined = *reinterpret_cast<std::wstring*>(texts);
    if (!joined.empty()) joined += L" | ";
    joined += TextOf(child);
  }
  return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  if (!IsWindowVisible(window) || GetWindowTextLengthW(window) == 0) return TRUE;
  std::wstring texts;
  EnumChildWindows(window, &AddStaticText, reinterpret_cast<LPARAM>(&texts));
  std::printf("%s\t%s\n", Utf8(TextOf(window)).c_str(), Utf8(texts).c_str());
  return TRUE;
}

BOOL CALLBACK PrintPlace(HWND window, LPARAM title) {
  std::wstring texts;
  EnumChildWindows(window, &AddStaticText, reinterpret_cast<LPARAM>(&texts));
  if (!IsWindowVisible(window) || texts.empty() || TextOf(window) != reinterpret_cast<const wchar_t*>(title)) {
    return TRUE;
  }
  RECT place{};
  GetWindowRect(window, &place);
  std::printf("%ld %ld %ld %ld\n", place.left, place.top, place.right - place.left, place.bottom - place.top);
  return FALSE;
}

// The answer of one of the accessible object's texts, or "none".
std::string Said(HRESULT (STDMETHODCALLTYPE IAccessible::*property)(VARIANT, BSTR*), IAccessible& object) {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR text = nullptr;
  (object.*property)(self, &text);
  const std::string said = text != nullptr ? Utf8(std::wstring(text, SysStringLen(text))) : "none";
  SysFreeString(text);
  return said;
}

BOOL CALLBACK PrintAccessibleNames(HWND window, LPARAM title) {
  if (!IsWindowVisible(window) || TextOf(window) != reinterpret_cast<const wchar_t*>(title)) return TRUE;
  for (HWND control = GetWindow(window, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT)) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object)))) {
      std::printf("no object\n");
      continue;
    }
    std::printf("%s\t%s\n", Said(&IAccessible::get_accName, *object).c_str(),
                Said(&IAccessible::get_accKeyboardShortcut, *object).c_str());
    object->Release();
  }
  return FALSE;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc > 2 && std::wstring(argv[1]) == L"--names") {
    CoInitialize(nullptr);
    EnumWindows(&PrintAccessibleNames, reinterpret_cast<LPARAM>(argv[2]));
    CoUninitialize();
  } else if (argv != nullptr && argc > 1) {
    EnumWindows(&PrintPlace, reinterpret_cast<LPARAM>(argv[1]));
  } else {
    EnumWindows(&PrintWindow, 0);
  }
  LocalFree(argv);
  return 0;
}
