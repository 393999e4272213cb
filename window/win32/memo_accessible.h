#pragma once

#include <windows.h>

namespace window::win32 {

// What Memo1 answers a screen reader's WM_GETOBJECT with: an editable text whose value is
// the box's text, as the system's own edit box is read. Everything else about the box
// (where it is, its name from the label before it, its parent, focus) is the system's
// standard object for a window's client area, which this one hands the questions to.
LRESULT AnswerAccessibilityQuery(HWND memo, WPARAM flags, LPARAM objectId);

}  // namespace window::win32
