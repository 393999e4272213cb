#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/secret.h"

namespace window::win32 {

// The system's file-open dialog, with no file-type filter and the default title.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // The file the user confirmed, or nothing when the dialog was cancelled; `fileName` is filled in.
  virtual std::optional<std::wstring> Execute(HWND owner, const std::wstring& fileName);
};

// The boxes a user can meet: the completion message of a run, the error display of a
// failed one, a box of information, the database's password and the preview of an
// update of DROVANTE. All are modal for the window, which stays disabled while they are
// up; tests put their own in place.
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
  // The information icon and an OK button.
  virtual void ShowInformation(HWND owner, const std::wstring& title, const std::wstring& text);

  // The password dialog, a dialog of the program's own drawn as the system's and centred
  // on the screen: the question, a box whose typing is not shown, the check box to keep
  // the password when it can be kept, OK (Enter) and Cancel (Esc) in the system's words.
  struct PasswordQuestion {
    std::wstring title;
    std::wstring question;  // what is asked, of which database and user
    std::wstring remember;  // the check box's words
    bool canRemember = false;
  };
  struct PasswordReply {
    platform::Secret password;  // as typed, in UTF-8: what Firebird's client takes
    bool remember = false;
  };
  // The password typed, or nothing when the dialog was cancelled. No copy of it is left
  // behind: not in the dialog's box, not in the program's buffers.
  virtual std::optional<PasswordReply> AskPassword(HWND owner, const PasswordQuestion& question);

  // The preview of an update, centred on the screen and resizable: the heading and counts
  // above, the doctors in a list that scrolls (named by them for a screen reader, and
  // where the focus starts), the question below, the update button (Enter) and Cancel (Esc).
  struct Preview {
    std::wstring heading;
    std::wstring counts;
    std::vector<std::wstring> doctors;
    std::wstring question;
    std::wstring update;
    std::wstring cancel;
  };
  // True when the user confirms the update, false when they cancel it.
  virtual bool ConfirmUpdate(HWND owner, const std::wstring& title, const Preview& preview);
};

}  // namespace window::win32
