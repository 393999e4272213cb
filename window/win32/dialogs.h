#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace window::win32 {

// The system's file-open dialog, with no file-type filter and the default title.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // The file the user confirmed, or nothing when the dialog was cancelled; `fileName` is filled in.
  virtual std::optional<std::wstring> Execute(HWND owner, const std::wstring& fileName);
};

// The message boxes: the completion message of a run and the error display of
// a failed one. Both are modal for the window, which stays disabled while they are up.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // No icon, one OK button that Enter and Esc press, the text wrapped at half the
  // screen's width (the system's own box wraps far narrower, and would break the
  // script's path in two), centred on the screen: a box of the program's own, drawn as
  // the system's.
  virtual void ShowCompletion(HWND owner, const std::wstring& title, const std::wstring& text);
  // The stop icon and an OK button.
  virtual void ShowError(HWND owner, const std::wstring& title, const std::wstring& text);
};

}  // namespace window::win32
