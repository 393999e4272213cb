#include "window/win32/dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "window/win32/dialog_parts.h"

namespace window::win32 {

std::optional<std::wstring> OpenDialog::Execute(HWND owner, const std::wstring& fileName) {
  // One buffer carries the initial name in and the chosen path out. It starts zeroed and the copy
  // stops one short of its 32768 characters, so a longer name is cut but still ends in a null.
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

// Lays the box out around its text, in the message font, and centres it on the screen,
// as the form says.
void LayOutCompletionBox(HWND box, CompletionBox& content) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  content.font = CreateFontIndirectW(&metrics.lfMessageFont);
  SetWindowTextW(box, content.title->c_str());
  const SIZE text = WrappedTextSize(content.font, *content.text, GetSystemMetrics(SM_CXSCREEN) / 2);
  const int inner = std::max<int>(text.cx, ButtonWidth);
  AddDialogControl(box, L"STATIC", *content.text, SS_LEFT | SS_NOPREFIX, -1,
                   {Margin, Margin, Margin + text.cx, Margin + text.cy}, content.font);
  const int buttonLeft = Margin + (inner - ButtonWidth) / 2;
  const int buttonTop = Margin + text.cy + Margin;
  const HWND ok =
      AddDialogControl(box, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                       {buttonLeft, buttonTop, buttonLeft + ButtonWidth, buttonTop + ButtonHeight}, content.font);
  const SIZE outer = OuterSize(box, {inner + 2 * Margin, buttonTop + ButtonHeight + Margin});
  CentreOnScreen(box, outer.cx, outer.cy);
  SetFocus(ok);
}

INT_PTR CALLBACK CompletionBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      LayOutCompletionBox(box, *reinterpret_cast<CompletionBox*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // Esc and the title bar's close button arrive as IDCANCEL, so they end the box too.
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
  // A dialog template must be aligned to a DWORD. The three zero words after it stand for no menu,
  // the standard dialog class and an empty title, which the layout step replaces.
  alignas(DWORD) static const Template empty{
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, 0, 0, 0, 0, 0}, 0, 0, 0};
  CompletionBox content{&title, &text};
  MessageBeep(MB_OK);  // the sound the system's own box makes as it opens
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &empty.dialog, owner, &CompletionBoxProcedure,
                          reinterpret_cast<LPARAM>(&content));
  // The box and its controls are gone by now, so nothing still draws with the font. It stays null
  // if the layout never ran.
  if (content.font != nullptr) DeleteObject(content.font);
}

void MessageBoxes::ShowError(HWND owner, const std::wstring& title, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

void MessageBoxes::ShowInformation(HWND owner, const std::wstring& title, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace window::win32
