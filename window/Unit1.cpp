#include "window/Unit1.h"

#include <exception>
#include <new>

#include "loading/register_load.h"
#include "platform/file_error.h"
#include "window/update_words.h"

namespace words = window::update_words;

TForm1::TForm1(window::Form1Face& face, std::string scriptPath, std::unique_ptr<window::DrovanteAccess> drovante)
    : face_(face), scriptPath_(std::move(scriptPath)), drovante_(std::move(drovante)) {}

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
  StartBusy();
  HandleEvent([this] {
    std::optional<platform::DatabaseSettings> database;
    try {
      database = drovante_->NamedDatabase();
    } catch (const platform::SettingsError& failure) {
      const words::Said said = words::SettingsUnreadable(failure);
      ShowFailure(said.words, said.more);
      return;
    }
    // With no database named, the window is exactly as the form has it.
    if (!database) {
      migration::MigrationRun(face_.Edit1Text(), *this, scriptPath_);
      return;
    }
    UpdateDrovante(*database);
  });
  updating_ = false;
  listShown_ = false;
  password_.reset();
  EndBusy();
  running_ = false;
}

template <typename Handler>
void TForm1::HandleEvent(Handler handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    ShowFailure("Out of memory");
  } catch (const platform::FileError& failure) {
    // The form's text first, as the desktops give it; below it, what the failure is about
    // and what to do, in the user's language.
    const bool folderMustExist = failure.Subject() == scriptPath_ || failure.Subject() == loading::HistoryPath();
    const std::string advice = platform::FailureAdvice(failure, folderMustExist);
    std::string more = failure.Subject().empty() ? std::string() : platform::FailureSubject(failure);
    if (!advice.empty()) more += (more.empty() ? "" : "\n") + advice;
    ShowFailure(failure.what(), more);
  } catch (const std::exception& failure) {
    ShowFailure(failure.what());
  }
}

// The lines shown before the failure stay in Memo1.
void TForm1::ShowFailure(std::string_view text, std::string_view more) {
  try {
    ShowProgressList();
  } catch (const std::bad_alloc&) {
    progressLines_ = std::string();  // the failure itself is what the user must read
  }
  EndBusy();
  face_.ShowErrorMessage(platform::WithClosingFullStop(std::string(text)), more);
}

void TForm1::UpdateDrovante(const platform::DatabaseSettings& database) {
  loading::LoadRequest request;
  request.registerPath = face_.Edit1Text();
  request.database.database = *database.name;
  request.database.user = database.user.value_or("");
  request.database.trusted = database.trusted;
  if (database.waitSeconds) request.database.lockWaitSeconds = *database.waitSeconds;
  request.database.mode = database::LoadMode::Replace;
  request.formScriptPath = scriptPath_;
  request.historyPath = loading::HistoryPath();
  updating_ = true;
  try {
    std::optional<loading::LoadReport> preview = Previewed(request, database);
    if (preview) ConfirmAndUpdate(request, std::move(*preview));
  } catch (const database::LoadError& failure) {
    const words::Said said = words::LoadFailed(failure, request.database.database);
    ShowFailure(said.words, said.more);
  } catch (const migration::RegisterRefused& refusal) {
    const words::Said said = words::RegisterRefused(refusal);
    ShowFailure(said.words, said.more);
  } catch (const loading::OldRegister& old) {
    const words::Said said = words::OldRegister(old);
    ShowFailure(said.words, said.more);
  }
}

// The preview, with the password it takes: the one the store keeps, else asked; asked
// again when the database refuses it (and the store's forgotten). Nothing when the user
// cancels the password.
std::optional<loading::LoadReport> TForm1::Previewed(loading::LoadRequest& request,
                                                     const platform::DatabaseSettings& database) {
  const std::string& name = request.database.database;
  const std::string& user = request.database.user;
  request.preview = true;
  bool refused = false;
  for (;;) {
    bool stored = false;
    if (!database.trusted && !password_) {
      if (!refused) password_ = drovante_->StoredPassword(name, user);
      stored = password_.has_value();
      if (!password_) {
        EndBusy();
        std::optional<window::Form1Face::PasswordAnswer> answer =
            face_.AskPassword({name, user, refused, drovante_->StoreRuns()});
        if (!answer) {
          const words::Said said = words::Cancelled();
          face_.ShowInformation(said.words, said.more);
          return std::nullopt;
        }
        StartBusy();
        password_ = std::move(answer->password);
        rememberPassword_ = answer->remember;
      }
    }
    request.database.password = password_ ? &*password_ : nullptr;
    try {
      return drovante_->Load(request, *this);
    } catch (const database::LoadError& failure) {
      if (failure.Kind() != database::LoadFailure::LoginRefused || database.trusted) throw;
      if (stored) drovante_->ForgetPassword(name, user);
      password_.reset();
      refused = true;
    }
  }
}

// The preview shown, and on Enter the update in a transaction of its own; a table that
// changed since is said, and previewed again.
void TForm1::ConfirmAndUpdate(loading::LoadRequest& request, loading::LoadReport preview) {
  ShowProgressList();
  listShown_ = true;
  for (;;) {
    EndBusy();
    if (!face_.ConfirmUpdate(words::PreviewOf(preview))) {
      const words::Said said = words::Cancelled();
      face_.ShowInformation(said.words, said.more);
      return;
    }
    StartBusy();
    request.preview = false;
    request.previewed = &preview.changes;
    loading::LoadReport report = drovante_->Load(request, *this);
    if (report.outcome != loading::Outcome::ChangedSincePreview) {
      if (rememberPassword_ && password_)
        drovante_->StorePassword(request.database.database, request.database.user, *password_);
      ShowUpdated(report);
      return;
    }
    EndBusy();
    const words::Said said = words::ChangedSincePreview();
    face_.ShowInformation(said.words, said.more);
    preview = std::move(report);
  }
}

void TForm1::ShowUpdated(const loading::LoadReport& report) {
  ShowProgressList();
  EndBusy();
  if (report.outcome == loading::Outcome::OutcomeUnknown) {
    const words::Said said = words::OutcomeUnknown(report);
    face_.ShowErrorMessage(said.words, said.more);
    return;
  }
  completion_ = words::Done(report);
  face_.ShowCompletionMessage({completion_.lead, scriptPath_, completion_.tail});
}

void TForm1::ClearProgressList() {
  if (listShown_) return;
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
  if (updating_) return;  // the update's own is shown when it has ended
  EndBusy();
  face_.ShowCompletionMessage(message);
}

void TForm1::ShowProgressList() {
  if (!listCleared_) return;
  listCleared_ = false;
  face_.SetMemo1Lines(progressLines_);
  std::string().swap(progressLines_);  // a national register's list is not kept twice
}

void TForm1::StartBusy() {
  if (busy_) return;
  busy_ = true;
  face_.SetBusy(true);
}

void TForm1::EndBusy() {
  if (!busy_) return;
  busy_ = false;
  face_.SetBusy(false);
}
