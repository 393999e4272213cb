#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "database/load_error.h"
#include "database/medicos_load.h"
#include "loading/register_load.h"
#include "migration/migration_run.h"
#include "migration/register_look.h"
#include "platform/file_error.h"
#include "platform/settings.h"
#include "platform/translation.h"

// The texts the command-line program writes of its own, in one place each, and in the
// user's language: the English source texts go through the catalogue (po/), whose pt_BR
// translation a translator edits. UTF-8, without a final line break. The completion
// message is the form's own text, in Portuguese always.
#define _(english) ::platform::Translated(english)

namespace cli::messages {

// `pattern` (already in the user's language) with each %s replaced by the next of `values`.
std::string Filled(std::string_view pattern, std::initializer_list<std::string_view> values);

// A failure of the command line itself, then how to use the program.
std::string UsageError(const std::string& error);
// The program's help.
std::string Help();
// A file failure, naming the file it is about: "migrar-medicos: /path/MEDICOS.TXT: File
// not found.", the texts of the clinic's desktops verbatim unless the user reads another
// language; a missing script folder says that it must exist and how to make it.
std::string FileFailed(const platform::FileError& failure, bool inTheScriptsFolder = false);
std::string OutOfMemory();

// What the user asked the database load for, so that its messages can name it.
struct LoadContext {
  std::string database;  // as the user named it, in the system's file-name encoding
  std::string user;
  bool passwordGiven = false;
  bool passwordStored = false;          // the system's store of passwords gave it
  bool passwordStartsWithMark = false;  // the password file's line begins with UTF-8's byte-order mark
  bool passwordEndsWithBlanks = false;  // the password file's line ends in spaces or tabs
  bool trusted = false;
  database::LoadMode mode = database::LoadMode::IntoEmptyTable;
  int lockWaitSeconds = 30;
};

// A settings file that cannot be taken: the file, the line and the key, and what is wrong.
std::string SettingsRefused(const platform::SettingsError& failure);
// A load with no database named, on the command line or in the settings.
std::string NoDatabaseNamed(const std::vector<std::string>& settingsFiles);

// What failed in a load, with Firebird's own words, and that nothing was loaded.
std::string LoadFailed(const database::LoadError& failure, const LoadContext& context);
// A run that failed (a file) while it was loading.
std::string RunFailedWhileLoading(const std::string& fileFailure);
// The one line a load stopped by the user or the system leaves.
std::string LoadStopped();
// The line the first stop leaves while the database is asked whether it kept the load.
std::string AskingWhetherKept();
// The line a second stop, or a commit left unanswered, leaves: whether the load is in
// cannot be known. `rowsIfIn`: what MEDICOS holds if it is.
std::string LoadStoppedDuringCommit(std::uint64_t rowsIfIn);
std::string CommitUnanswered(int seconds, std::uint64_t rowsIfIn);
// Once the commit is over, while its outcome is written down (the record, the list of
// changes): the line the first stop leaves (`outcome`: Confirmed, NotKept, or Unknown when
// the connection went), and the one a second stop leaves as it ends the program after an
// answer. `kept`: the database kept the load, and MEDICOS holds `rows` rows; otherwise
// nothing of it is in.
std::string WritingDownTheOutcome(loading::LoadState outcome);
std::string StoppedBeforeTheAnswerWasWritten(bool kept, std::uint64_t rows);
// The connection went while the database kept the load: whether it is in cannot be known.
std::string LoadOutcomeUnknown(std::uint64_t rowsIfIn);
// A register refused before it reaches the table: what it looks like or how it is cut,
// and what to do.
std::string RegisterRefused(const std::string& registerPath, const migration::RegisterRefused& refusal,
                            database::LoadMode mode);
// A register the history shows loaded before the last load.
std::string OldRegister(const std::string& registerPath, const loading::OldRegister& old);
// What a load did, or would do: the counts, and the doctors kept for their records.
std::string LoadDone(const LoadContext& context, const loading::LoadReport& report);
// What this load found of an earlier one whose outcome was unknown.
std::string EarlierLoadSettled(const loading::Settled& earlier);
// The load went in, but its list of changes or its record could not be written.
std::string ChangesNotWritten(const platform::FileError& failure);
std::string HistoryNotWritten(const platform::FileError& failure);

std::string PasswordPrompt(const std::string& user);
std::string PasswordFileUnreadable(const std::string& path, const platform::FileError& failure);
std::string PasswordFileLineTooLong(const std::string& path, std::size_t limit);
std::string PasswordFileOpenToOthers(const std::string& path);
std::string StandardOutputFailure(int errorCode);

}  // namespace cli::messages
