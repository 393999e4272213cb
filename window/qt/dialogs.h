#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QCoreApplication;
class QWidget;

namespace window::qt {

// The standard file-open dialog, with no file-type filter and the default title.
class OpenDialog {
 public:
  virtual ~OpenDialog() = default;
  // The file the user confirmed, or nothing when the dialog was cancelled; `fileName` is filled in.
  virtual std::optional<QString> Execute(QWidget* parent, const QString& fileName);
};

// The message boxes a user can meet: the completion message of a run and the error
// display of a failed one. Both are modal and captioned with the application title.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // No icon, one OK button that Enter and Esc press; centred on the screen; the text
  // wrapped at half the screen's width (Qt's own box wraps at its own width, at most 500
  // pixels, which can break the script's path in two).
  virtual void ShowCompletion(QWidget* parent, const QString& title, const QString& text);
  // Stop icon and an OK button.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text);
  // The information icon and an OK button.
  virtual void ShowInformation(QWidget* parent, const QString& title, const QString& text);

  // The password dialog: the question, a box whose typing is not shown, and "Lembrar
  // neste computador" when the password can be kept; OK (Enter) and Cancel (Esc).
  struct PasswordReply {
    QString password;
    bool remember = false;
  };
  virtual std::optional<PasswordReply> AskPassword(QWidget* parent, const QString& title, const QString& question,
                                                   const QString& remember, bool canRemember);
  // The preview of an update: the heading and counts above, the doctors in a list that
  // scrolls, the question below; the update button (Enter) and Cancel (Esc).
  struct Preview {
    QString heading;
    QString counts;
    QStringList doctors;
    QString question;
    QString update;
    QString cancel;
  };
  virtual bool ConfirmUpdate(QWidget* parent, const QString& title, const Preview& preview);
};

// Loads Qt's own translations for the user's language, so that the file dialog and the
// boxes' buttons read as the desktop's own dialogs do (in Portuguese on a Portuguese
// desktop). The product's texts are its own and stay as they are. Returns whether a
// translation for the language was found.
bool LoadToolkitTranslations(QCoreApplication& application);

}  // namespace window::qt
