#pragma once

#include <windows.h>

#include <string>

namespace window::win32 {

// What screen readers and automation tools are told of a control of ours where the
// system's standard object for its window would tell them otherwise.
struct AccessibleFacts {
  // Its name; empty for the system's (a label just before it, or its caption).
  std::wstring name;
  // The keys that press it, as a screen reader reads them ("Ctrl+O"); empty for the system's.
  std::wstring keyboardShortcut;
  // A text box, read as the system's edit box is: the role of editable text, the text as
  // its value, which can be set but not while the box is read-only, and the read-only state.
  bool editableText = false;
};

// A text box's value is its text up to this many characters; a longer text's value is the
// line the caret is on, which a screen reader is handed at once, where a national
// register's whole list took seconds to carry to another program.
inline constexpr int WholeTextValueLimit = 65535;

// What the control answers WM_GETOBJECT with, in its own process or another: the system's
// standard object for its client area, which everything not in `facts` is asked of.
LRESULT AnswerAccessibilityQuery(HWND control, WPARAM flags, LPARAM objectId, const AccessibleFacts& facts);

}  // namespace window::win32
