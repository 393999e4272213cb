#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace window {

// The standard file-open dialog. Remembers the file chosen last, for as long as the
// program runs, and opens with it.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // The file the user confirmed, or nothing when the dialog was cancelled.
  std::optional<QString> Execute(QWidget* parent);
  const QString& FileName() const { return fileName_; }

 protected:
  virtual std::optional<QString> AskForFile(QWidget* parent, const QString& initialFile);

 private:
  QString fileName_;
};

// The message boxes a user can meet: the completion message of a run and the error
// display of a failed one. Both are modal and captioned with the application title.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // No icon, one OK button that Enter and Esc press.
  virtual void ShowCompletion(QWidget* parent, const QString& title, const QString& text);
  // Stop icon and an OK button.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text);
};

}  // namespace window
