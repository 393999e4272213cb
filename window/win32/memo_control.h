#pragma once

#include <windows.h>

namespace window::win32 {

// Memo1 on Windows: a multi-line text box that wraps its lines and has no scroll bars,
// whose text is selected, copied, edited and undone as in the system's own edit control,
// and which answers other programs (screen readers, automation tools, in its process or
// another) as that control does: its text, its lines (the rows shown when lines wrap),
// places, scrolling, undo, the modified and read-only states, and its accessible object
// (the list is in docs/architecture.md). Unlike the system's control, it lays out only
// the rows it shows: a list of 428,000 lines appears at once instead of after 8 seconds;
// the whole text is laid out only when a program asks about its rows.
//
// CreateWindowEx's last argument may name the box for screen readers: a `wchar_t*`,
// read once. Without it the box has no name, as a system box without a label.
//
// The memo's window class, "TMemo", registered on first use.
const wchar_t* MemoClass();

}  // namespace window::win32
