#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "migration/migration_run.h"
#include "platform/secret.h"

namespace window {

// What TForm1 needs of a window toolkit: the contents of its controls, the standard file
// dialog, the message boxes and the busy cursor. The Qt face and the Windows face each
// provide it; texts cross this line as Windows-1252 bytes, file names as the file layer
// takes them, and each face converts them for display.
class Form1Face {
 public:
  // Edit1's text, as the file layer takes a path.
  virtual std::string Edit1Text() const = 0;
  virtual void SetEdit1Text(const std::string& path) = 0;
  // Puts the lines, separated by LF, into Memo1 in place of what it held, and shows the last ones.
  virtual void SetMemo1Lines(std::string_view lines) = 0;
  // OpenDialog1, opened with `fileName` filled in: the file the user confirmed, or
  // nothing when the dialog was cancelled.
  virtual std::optional<std::string> ExecuteOpenDialog(const std::string& fileName) = 0;
  // The completion message: a modal box drawn as the system's message box, captioned
  // with the application title, with no icon and one OK button, its text wrapped at half
  // the screen's width; returns when it is closed.
  virtual void ShowCompletionMessage(const migration::CompletionMessage& message) = 0;
  // The error display: the system's message box with the stop icon. `text` is the form's
  // (as the desktops give it); `more`, on the lines below, says what the failure is about
  // and what to do (UTF-8; empty: nothing more).
  virtual void ShowErrorMessage(std::string_view text, std::string_view more = {}) = 0;
  // A box of information, without the stop icon: the window's own words (Windows-1252),
  // then `more` (UTF-8: file names, a database's name) on the lines below.
  virtual void ShowInformation(std::string_view words, std::string_view more = {}) = 0;

  // The database password, asked in a dialog of its own before the window connects.
  struct PasswordQuestion {
    std::string database;      // as the settings name it, in the file layer's encoding
    std::string user;          // as the settings name it; empty: none named
    bool again = false;        // the password given before was not accepted
    bool canRemember = false;  // a store of passwords runs: "Lembrar neste computador" is offered
  };
  struct PasswordAnswer {
    platform::Secret password;
    bool remember = false;
  };
  // The password typed, or nothing when the dialog was cancelled.
  virtual std::optional<PasswordAnswer> AskPassword(const PasswordQuestion& question) = 0;

  // The preview of an update of DROVANTE, in a box the user reads before it happens: what
  // it changes in counts, the doctors concerned in a list that scrolls, and what Enter
  // and Esc do. Texts in Windows-1252. True when the user confirms (Enter), false when
  // they cancel (Esc).
  struct UpdatePreview {
    std::string heading;
    std::string counts;
    std::vector<std::string> doctors;  // one line a doctor concerned
    std::string question;
  };
  virtual bool ConfirmUpdate(const UpdatePreview& preview) = 0;
  // The busy cursor while a run works. Ending it also drops the clicks and keys that came
  // meanwhile: they were meant for a window that could not take them.
  virtual void SetBusy(bool busy) = 0;

 protected:
  virtual ~Form1Face() = default;
};

}  // namespace window
