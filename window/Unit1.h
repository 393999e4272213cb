#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "migration/migration_run.h"
#include "window/drovante_access.h"
#include "window/form1_face.h"
#include "window/update_words.h"

// The tool's one window, Form1, as the product knows it: what its two buttons do, and the
// run's services that are not drawing. How it looks is in form1_layout.h; a face draws
// it with a toolkit (window/qt on Linux, window/win32 on Windows) and calls the handlers.
class TForm1 : private migration::RunServices {
 public:
  // `scriptPath` is where runs write the load script; `drovante` reaches the clinic's
  // database (the system's settings, store of passwords and load, unless a test's).
  TForm1(window::Form1Face& face, std::string scriptPath,
         std::unique_ptr<window::DrovanteAccess> drovante = window::SystemDrovanteAccess());

  // Asks for the register file, offering the one chosen last; a confirmed choice
  // replaces Edit1's text, a cancelled dialog leaves it.
  void SpeedButton1Click();
  // Runs the migration of the register named in Edit1: the progress list and the script,
  // as the form has it, and, where the settings name the clinic's database, the update
  // of DROVANTE itself, previewed first. A press while a run works does nothing.
  void BitBtn1Click();

 private:
  void ClearProgressList() override;
  void AppendToProgressList(std::string_view line) override;
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;
  // The update that follows a preview reads the register again: Memo1 already shows its list.
  bool ShowsProgressList() const override { return !listShown_; }

  // A handler's failure is shown in the error box and the window goes on, as the
  // desktop's default display of a failure does.
  template <typename Handler>
  void HandleEvent(Handler handler);
  void ShowFailure(std::string_view text, std::string_view more = {});
  // Puts the run's lines into Memo1 in one piece, if the run got as far as clearing the list.
  void ShowProgressList();
  void StartBusy();
  void EndBusy();

  // The update of DROVANTE: the password, the preview, the update itself.
  void UpdateDrovante(const platform::DatabaseSettings& database);
  std::optional<loading::LoadReport> Previewed(loading::LoadRequest& request,
                                               const platform::DatabaseSettings& database);
  void ConfirmAndUpdate(loading::LoadRequest& request, loading::LoadReport preview);
  void ShowUpdated(const loading::LoadReport& report);

  window::Form1Face& face_;
  std::string scriptPath_;
  std::unique_ptr<window::DrovanteAccess> drovante_;
  std::string openDialogFileName_;  // the file chosen last, for as long as the program runs
  std::string progressLines_;       // the run's lines, separated by LF
  // While DROVANTE is updated, the form's completion message gives way to the update's.
  bool updating_ = false;
  window::update_words::Completion completion_;
  bool listShown_ = false;
  // The password of this update, and whether the user asked for it to be kept.
  std::optional<platform::Secret> password_;
  bool rememberPassword_ = false;
  bool listCleared_ = false;
  bool running_ = false;
  bool busy_ = false;
};
