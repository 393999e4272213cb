#pragma once

#include <windows.h>

namespace window::win32 {

// A button that never takes the focus (SpeedButton1): the system's button, pressed with
// the mouse without taking the focus first, and pressed from the keyboard by the form's
// shortcut key instead of TAB and Space. It tells screen readers its name and that key.
//
// CreateWindowEx's last argument points at the button's AccessibleFacts (a name and a
// keyboard shortcut), read once; without it the button is what the system's object says.
//
// The speed button's window class, "TSpeedButton", registered on first use.
const wchar_t* SpeedButtonClass();

}  // namespace window::win32
