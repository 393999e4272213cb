#include "window/win32/dialogs.h"

#include <commdlg.h>

#include <algorithm>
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

namespace {

constexpr int Margin = 12;  // between the box's edge, its text and its button
constexpr int ButtonWidth = 88;
constexpr int ButtonHeight = 26;

struct CompletionBox {
  const std::wstring* title;
  const std::wstring* text;
  HFONT font = nullptr;
};

// The size of `text` in `font`, its lines wrapped at `widest` pixels.
SIZE WrappedTextSize(HFONT font, const std::wstring& text, int widest) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ previous = SelectObject(dc, font);
  RECT bounds{0, 0, widest, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return {bounds.right, bounds.bottom};
}

HWND AddControl(HWND box, const wchar_t* kind, const wchar_t* text, DWORD style, int id, RECT place, HFONT font) {
  const HWND control =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top, place.right - place.left,
                      place.bottom - place.top, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// The part of the screen that windows take, on the monitor that shows most of `owner`:
// the screen without the task bar.
RECT WorkArea(HWND owner) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Lays the box out around its text, in the message font, and centres it on the screen,
// as the form says: on its owner, a box could open off a small screen, unseen, and the
// program would look frozen.
void LayOutCompletionBox(HWND box, CompletionBox& content) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  content.font = CreateFontIndirectW(&metrics.lfMessageFont);
  SetWindowTextW(box, content.title->c_str());
  const SIZE text = WrappedTextSize(content.font, *content.text, GetSystemMetrics(SM_CXSCREEN) / 2);
  const int inner = std::max<int>(text.cx, ButtonWidth);
  AddControl(box, L"STATIC", content.text->c_str(), SS_LEFT | SS_NOPREFIX, -1,
             {Margin, Margin, Margin + text.cx, Margin + text.cy}, content.font);
  const int buttonLeft = Margin + (inner - ButtonWidth) / 2;
  const int buttonTop = Margin + text.cy + Margin;
  const HWND ok = AddControl(box, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                             {buttonLeft, buttonTop, buttonLeft + ButtonWidth, buttonTop + ButtonHeight}, content.font);
  RECT frame{0, 0, inner + 2 * Margin, buttonTop + ButtonHeight + Margin};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE)));
  const RECT around = WorkArea(GetWindow(box, GW_OWNER));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  SetWindowPos(box, nullptr, (around.left + around.right - width) / 2, (around.top + around.bottom - height) / 2, width,
               height, SWP_NOZORDER);
  SetFocus(ok);
}

INT_PTR CALLBACK CompletionBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      LayOutCompletionBox(box, *reinterpret_cast<CompletionBox*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(box, IDOK);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void MessageBoxes::ShowCompletion(HWND owner, const std::wstring& title, const std::wstring& text) {
  // A dialog with no controls of its own: they are made and placed when it opens.
  struct Template {
    DLGTEMPLATE dialog;
    WORD menu;
    WORD windowClass;
    WORD title;
  };
  alignas(DWORD) static const Template empty{
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, 0, 0, 0, 0, 0}, 0, 0, 0};
  CompletionBox content{&title, &text};
  MessageBeep(MB_OK);  // the sound the system's own box makes as it opens
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, owner, &CompletionBoxProcedure,
                          reinterpret_cast<LPARAM>(&content));
  if (content.font != nullptr) DeleteObject(content.font);
}

void MessageBoxes::ShowError(HWND owner, const std::wstring& title, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace window::win32
