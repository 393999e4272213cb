#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "migration/migration_run.h"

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
  // The error display: the system's message box with the stop icon.
  virtual void ShowErrorMessage(std::string_view text) = 0;
  // The busy cursor while a run works. Ending it also drops the clicks and keys that came
  // meanwhile: they were meant for a window that could not take them.
  virtual void SetBusy(bool busy) = 0;

 protected:
  virtual ~Form1Face() = default;
};

}  // namespace window
