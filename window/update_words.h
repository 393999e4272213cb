#pragma once

#include <string>

#include "database/load_error.h"
#include "loading/register_load.h"
#include "migration/migration_run.h"
#include "platform/settings.h"
#include "window/form1_face.h"

// The window's words for updating DROVANTE, in Portuguese as the form's own texts are
// (Windows-1252 bytes): the preview, the outcome, and what went wrong with what to do,
// said for a receptionist. Each `more` that goes with them is UTF-8 (names of files and
// of the database, the file layer's advice).
namespace window::update_words {

// A text and what follows it on the lines below.
struct Said {
  std::string words;  // Windows-1252
  std::string more;   // UTF-8
};

// The boxes' own words, for both faces.
inline constexpr std::string_view PasswordTitle = "Senha do banco de dados";
inline constexpr std::string_view RememberPassword = "Lembrar neste computador";
inline constexpr std::string_view PreviewTitle = "Pr\xE9via da atualiza\xE7\xE3o do DROVANTE";
inline constexpr std::string_view UpdateButton = "&Atualizar o DROVANTE";
inline constexpr std::string_view CancelButton = "Cancelar";
// What the password dialog asks, and of which database and user.
Said PasswordAsked(const Form1Face::PasswordQuestion& question);

Form1Face::UpdatePreview PreviewOf(const loading::LoadReport& preview);
// The completion message of an update, around the script's path: what the update did,
// and that the script, written as ever, is not to be run in IBExpert (it would add the
// doctors a second time).
struct Completion {
  std::string lead;
  std::string tail;
};
Completion Done(const loading::LoadReport& report);
Said Cancelled();
Said ChangedSincePreview();
Said OutcomeUnknown(const loading::LoadReport& report);
Said LoadFailed(const database::LoadError& failure, const std::string& database);
Said RegisterRefused(const migration::RegisterRefused& refusal);
Said OldRegister(const loading::OldRegister& old);
Said SettingsUnreadable(const platform::SettingsError& failure);

}  // namespace window::update_words
