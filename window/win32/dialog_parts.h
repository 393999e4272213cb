#pragma once

#include <windows.h>

#include <string>

// What the program's own dialogs share: an empty template that the system turns into a
// dialog, the controls made in it when it opens, and its place in the middle of the screen.
namespace window::win32 {

// Sizes in dialog units, as the system's own dialogs have them.
namespace dialog_units {
inline constexpr int Margin = 7;   // between the dialog's edge and its controls, and before the buttons
inline constexpr int Related = 4;  // between controls that go together
inline constexpr int ButtonWidth = 50;
inline constexpr int ButtonHeight = 14;
}  // namespace dialog_units

// A dialog with no controls of its own, in the system's dialog font (DS_SHELLFONT, "MS
// Shell Dlg" at 8 points, which the system maps to its current dialog font), with
// `style` besides: its controls are made and placed when it opens. Shown modally with
// `procedure`, which WM_INITDIALOG hands `context`; returns what EndDialog was given.
INT_PTR ShowDialogInSystemFont(HWND owner, DWORD style, DLGPROC procedure, void* context);

// A visible child control of `dialog` in `font`: `kind` is the system's window class,
// `place` in the dialog's client pixels.
HWND AddDialogControl(HWND dialog, const wchar_t* kind, const std::wstring& text, DWORD style, int id, RECT place,
                      HFONT font, DWORD extendedStyle = 0);

// `across` and `down` dialog units (of the dialog's font) in pixels.
SIZE DialogPixels(HWND dialog, int across, int down);

// The size `text` takes in `font`, its lines wrapped at `widest` pixels.
SIZE WrappedTextSize(HFONT font, const std::wstring& text, int widest);
// The dialog's font, which its controls are given.
HFONT DialogFontOf(HWND dialog);

// The part of the screen that windows take, on the monitor that shows most of `owner`:
// the screen without the task bar.
RECT WorkArea(HWND owner);

// Gives `window` an outer size of `width` by `height` and puts it in the middle of its
// owner's work area: on its owner, a box could open off a small screen, unseen, and the
// program would look frozen.
void CentreOnScreen(HWND window, int width, int height);

// The outer size of a window of `window`'s styles whose client area is `client`.
SIZE OuterSize(HWND window, SIZE client);

// The system's own words for its OK and Cancel buttons, in the desktop's language: user32
// keeps them as strings 800 and 801 on Windows and in its message box's dialog under
// Wine. Where neither can be read, the product's language stands in.
std::wstring SystemButtonText(int button);

}  // namespace window::win32
