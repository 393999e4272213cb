#pragma once

#include <windows.h>

#include <string>

namespace window::win32 {

// What Memo1 answers a screen reader's or an automation tool's WM_GETOBJECT with, in its
// own process or another: a text box, as the system's own edit box is read. Its value is
// the box's text; its name is `name`, the one the form gives it, never the text (the
// system's object for a window it does not know names it by its text, the whole progress
// list); its value can be set, as Windows sets an edit box's, but not while the box is
// read-only, and its state then says so. Everything else about it (where it is, its
// parent, focus) is the system's standard object for a window's client area, which this
// one hands the questions to.
LRESULT AnswerAccessibilityQuery(HWND memo, const std::wstring& name, WPARAM flags, LPARAM objectId);

}  // namespace window::win32
