#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "window/Unit1.h"
#include "window/form1_face.h"
#include "window/form1_layout.h"
#include "window/qt/dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace window::qt {

// The Qt face of Form1, the Linux window: creates and places the controls that the
// layout describes, shows the texts it is given, and hands each press to TForm1.
class QtForm1 : public QWidget, private Form1Face {
 public:
  // `scriptPath` is where runs write the load script; the dialogs can be replaced by tests.
  explicit QtForm1(std::string scriptPath, std::unique_ptr<OpenDialog> openDialog = nullptr,
                   std::unique_ptr<MessageBoxes> messageBoxes = nullptr, QWidget* parent = nullptr);
  ~QtForm1() override;

  QLabel* Label1;
  QLineEdit* Edit1;
  QToolButton* SpeedButton1;
  QPushButton* BitBtn1;
  QPlainTextEdit* Memo1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateComponents();
  QWidget* CreateWidget(const layout::Component& component);
  // The widget made for the component.
  template <typename Widget>
  Widget* Child(const layout::Component& component) const;
  void ConnectHandlers();
  void PlaceOuterFrame();

  std::string Edit1Text() const override;
  void SetEdit1Text(const std::string& path) override;
  void SetMemo1Lines(std::string_view lines) override;
  std::optional<std::string> ExecuteOpenDialog(const std::string& fileName) override;
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;
  void ShowErrorMessage(std::string_view text, std::string_view more) override;
  void ShowInformation(std::string_view words, std::string_view more) override;
  std::optional<PasswordAnswer> AskPassword(const PasswordQuestion& question) override;
  bool ConfirmUpdate(const UpdatePreview& preview) override;
  void SetBusy(bool busy) override;

  std::unique_ptr<OpenDialog> openDialog_;
  std::unique_ptr<MessageBoxes> messageBoxes_;
  TForm1 form_;
  bool framePlaced_ = false;
};

// Windows-1252 bytes as Qt's text.
QString FromWindows1252(std::string_view bytes);

// Gives the application the title that its message boxes carry, formed from the
// executable's name.
void SetApplicationTitle();

}  // namespace window::qt
