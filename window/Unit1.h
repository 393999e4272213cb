#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "migration/migration_run.h"
#include "window/form1_face.h"

// The tool's one window, Form1, as the product knows it: what its two buttons do, and the
// run's services that are not drawing. How it looks is in form1_layout.h; a face draws
// it with a toolkit (window/qt on Linux, window/win32 on Windows) and calls the handlers.
class TForm1 : private migration::RunServices {
 public:
  // `scriptPath` is where runs write the load script.
  TForm1(window::Form1Face& face, std::string scriptPath);

  // Asks for the register file, offering the one chosen last; a confirmed choice
  // replaces Edit1's text, a cancelled dialog leaves it.
  void SpeedButton1Click();
  // Runs the migration of the register named in Edit1. A press while a run works does nothing.
  void BitBtn1Click();

 private:
  void ClearProgressList() override;
  void AppendToProgressList(std::string_view line) override;
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;

  // A handler's failure is shown in the error box and the window goes on, as the
  // desktop's default display of a failure does.
  template <typename Handler>
  void HandleEvent(Handler handler);
  void ShowFailure(std::string_view text);
  // Puts the run's lines into Memo1 in one piece, if the run got as far as clearing the list.
  void ShowProgressList();
  void EndBusy();

  window::Form1Face& face_;
  std::string scriptPath_;
  std::string openDialogFileName_;  // the file chosen last, for as long as the program runs
  std::string progressLines_;       // the run's lines, separated by LF
  bool listCleared_ = false;
  bool running_ = false;
  bool busy_ = false;
};
