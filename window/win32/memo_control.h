#pragma once

#include <windows.h>

namespace window::win32 {

// Memo1 on Windows: a multi-line text box that wraps its lines and has no scroll bars,
// whose text is selected, copied, edited and undone as in the system's own edit control,
// and which answers the same messages for its text, its lines (lines the text ends with
// CR LF, not rows on the screen), undo and screen readers (the list is in
// docs/architecture.md). Unlike the system's control, it lays out only the rows it
// shows: a list of 428,000 lines appears at once instead of after 8 seconds.
//
// The memo's window class, "TMemo", registered on first use.
const wchar_t* MemoClass();

}  // namespace window::win32
