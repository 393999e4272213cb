#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "dialogs.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The tool's one window: the instructions, the register's file name, the button that
// starts a run, and the run's progress list.
class TForm1 : public QWidget {
 public:
  // `scriptPath` is where runs write the load script; the dialogs can be replaced by tests.
  explicit TForm1(std::string scriptPath, std::unique_ptr<window::OpenDialog> openDialog = nullptr,
                  std::unique_ptr<window::MessageBoxes> messageBoxes = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // Asks for the register file; a confirmed choice replaces the file name in Edit1.
  void SpeedButton1Click();
  // Runs the migration of the register named in Edit1.
  void BitBtn1Click();

  // The completion message of a run, from the run's own text (Windows-1252).
  void ShowCompletionMessage(const QString& text);
  // Puts the progress list of a run (lines separated by LF) into Memo1 and shows its last lines.
  void ShowProgressList(QString lines);

  QLabel* Label1;
  QLineEdit* Edit1;
  QToolButton* SpeedButton1;
  QPushButton* BitBtn1;
  QPlainTextEdit* Memo1;
  std::unique_ptr<window::OpenDialog> OpenDialog1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateComponents();
  void ConnectHandlers();
  // Every handler runs through here: a failure it raises is shown in the error box and
  // the window goes on, as the desktop's default exception display does.
  template <typename Handler>
  void HandleEvent(Handler handler);
  void ShowFailure(const char* text);
  void PlaceOuterFrame();

  std::string scriptPath_;
  std::unique_ptr<window::MessageBoxes> messageBoxes_;
  bool framePlaced_ = false;
};
