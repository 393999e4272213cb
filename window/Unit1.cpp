#include "window/Unit1.h"

#include <exception>
#include <new>

#include "platform/file_error.h"

TForm1::TForm1(window::Form1Face& face, std::string scriptPath) : face_(face), scriptPath_(std::move(scriptPath)) {}

void TForm1::SpeedButton1Click() {
  HandleEvent([this] {
    if (const std::optional<std::string> chosen = face_.ExecuteOpenDialog(openDialogFileName_)) {
      openDialogFileName_ = *chosen;
      face_.SetEdit1Text(*chosen);
    }
  });
}

void TForm1::BitBtn1Click() {
  if (running_) return;
  running_ = true;
  busy_ = true;
  face_.SetBusy(true);
  HandleEvent([this] { migration::MigrationRun(face_.Edit1Text(), *this, scriptPath_); });
  EndBusy();
  running_ = false;
}

template <typename Handler>
void TForm1::HandleEvent(Handler handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowFailure("Out of memory");
  } catch (const std::exception& failure) {
    ShowFailure(failure.what());
  }
}

// The lines shown before the failure stay in Memo1.
void TForm1::ShowFailure(std::string_view text) {
  try {
    ShowProgressList();
  } catch (const std::bad_alloc&) {
    progressLines_ = std::string();  // the failure itself is what the user must read
  }
  EndBusy();
  face_.ShowErrorMessage(platform::WithClosingFullStop(std::string(text)));
}

void TForm1::ClearProgressList() {
  progressLines_.clear();
  listCleared_ = true;
}

void TForm1::AppendToProgressList(std::string_view line) {
  // A progress line is never empty, so an empty list has no line yet.
  if (!progressLines_.empty()) progressLines_ += '\n';
  progressLines_ += line;
}

void TForm1::ShowCompletionMessage(const migration::CompletionMessage& message) {
  ShowProgressList();
  EndBusy();
  face_.ShowCompletionMessage(message);
}

void TForm1::ShowProgressList() {
  if (!listCleared_) return;
  listCleared_ = false;
  face_.SetMemo1Lines(progressLines_);
  std::string().swap(progressLines_);  // a national register's list is not kept twice
}

void TForm1::EndBusy() {
  if (!busy_) return;
  busy_ = false;
  face_.SetBusy(false);
}
