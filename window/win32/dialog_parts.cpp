#include "window/win32/dialog_parts.h"

#include <array>
#include <cstring>
#include <vector>

namespace window::win32 {

INT_PTR ShowDialogInSystemFont(HWND owner, DWORD style, DLGPROC procedure, void* context) {
  // DLGTEMPLATE, then no menu, the system's dialog class, no title (it is set when the
  // dialog opens), and the font.
  struct Template {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pointSize;
    std::array<wchar_t, 13> typeface;
  };
  alignas(DWORD) Template empty{};
  empty.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SHELLFONT | style;
  empty.pointSize = 8;
  std::memcpy(empty.typeface.data(), L"MS Shell Dlg", sizeof(L"MS Shell Dlg"));
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, owner, procedure,
                                 reinterpret_cast<LPARAM>(context));
}

HFONT DialogFontOf(HWND dialog) { return reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)); }

HWND AddDialogControl(HWND dialog, const wchar_t* kind, const std::wstring& text, DWORD style, int id, RECT place,
                      HFONT font, DWORD extendedStyle) {
  const HWND control =
      CreateWindowExW(extendedStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

SIZE DialogPixels(HWND dialog, int across, int down) {
  RECT units{0, 0, across, down};
  MapDialogRect(dialog, &units);
  return {units.right, units.bottom};
}

SIZE WrappedTextSize(HFONT font, const std::wstring& text, int widest) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  RECT bounds{0, 0, widest, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return {bounds.right, bounds.bottom};
}

RECT WorkArea(HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void CentreOnScreen(HWND window, int width, int height) {
  const RECT around = WorkArea(GetWindow(window, GW_OWNER));
  SetWindowPos(window, nullptr, (around.left + around.right - width) / 2, (around.top + around.bottom - height) / 2,
               width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE OuterSize(HWND window, SIZE client) {
  RECT frame{0, 0, client.cx, client.cy};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

namespace {

// Windows keeps its message box's words among user32's strings.
std::wstring FromUser32Strings(HMODULE user32, int button) {
  const UINT id = button == IDOK ? 800 : 801;
  const wchar_t* text = nullptr;
  // With no room given, LoadStringW hands the resource's own text, which is not ended by a NUL.
  const int length = LoadStringW(user32, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text != nullptr ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

INT_PTR CALLBACK AnswersNothing(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Wine builds its message box from a dialog of user32's, MSGBOX, whose buttons carry the
// words: the dialog is made hidden, read and destroyed.
std::wstring FromUser32MessageBox(HMODULE user32, int button) {
  const HRSRC found = FindResourceW(user32, L"MSGBOX", MAKEINTRESOURCEW(5));  // RT_DIALOG
  const HGLOBAL loaded = found != nullptr ? LoadResource(user32, found) : nullptr;
  const auto* bytes = loaded != nullptr ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  const DWORD size = found != nullptr ? SizeofResource(user32, found) : 0;
  if (bytes == nullptr || size < sizeof(DLGTEMPLATE)) return {};
  std::vector<DWORD> copy((size + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::memcpy(copy.data(), bytes, size);
  // An extended template starts with its version, 1, and 0xFFFF; its style comes after
  // its help ID and extended style.
  WORD start[2];
  std::memcpy(start, bytes, sizeof start);
  DWORD& style = copy[start[1] == 0xFFFF ? 3 : 0];
  style &= ~static_cast<DWORD>(WS_VISIBLE);
  const HWND box = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()),
                                              nullptr, &AnswersNothing, 0);
  if (box == nullptr) return {};
  wchar_t text[64] = {};
  GetDlgItemTextW(box, button, text, 64);
  DestroyWindow(box);
  return text;
}

std::wstring ReadSystemButtonText(int button) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  std::wstring text = FromUser32Strings(user32, button);
  if (text.empty()) text = FromUser32MessageBox(user32, button);
  if (text.empty()) text = button == IDOK ? L"OK" : L"Cancelar";
  return text;
}

}  // namespace

std::wstring SystemButtonText(int button) {
  static const std::wstring ok = ReadSystemButtonText(IDOK);
  static const std::wstring cancel = ReadSystemButtonText(IDCANCEL);
  return button == IDOK ? ok : cancel;
}

}  // namespace window::win32
