#pragma once

#include <windows.h>

#include <string>

namespace window::win32 {

// The text of an item of Memo1's menu, named by the message it sends (WM_UNDO, WM_CUT,
// WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL for "select all"): the system text box's own
// words, so that the menu speaks the desktop's language.
std::wstring EditMenuText(UINT command);

}  // namespace window::win32
