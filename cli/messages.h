#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "database/load_error.h"
#include "database/medicos_load.h"
#include "migration/register_look.h"
#include "platform/file_error.h"
#include "platform/translation.h"

// The texts the command-line program writes of its own, in one place each, and in the
// user's language: the English source texts go through the catalogue (po/), whose pt_BR
// translation a translator edits. UTF-8, without a final line break. The completion
// message and the load's outcome are the product's own texts, in Portuguese always.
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
std::string FileFailed(const platform::FileError& failure, bool isTheScript = false);
std::string OutOfMemory();

// What the user asked the database load for, so that its messages can name it.
struct LoadContext {
  std::string database;  // as the user named it, in the system's file-name encoding
  std::string user;
  bool passwordGiven = false;
  database::LoadMode mode = database::LoadMode::IntoEmptyTable;
  int lockWaitSeconds = 30;
};

// What failed in a load, with Firebird's own words, and that nothing was loaded.
std::string LoadFailed(const database::LoadError& failure, const LoadContext& context);
// A run that failed (a file) while it was loading.
std::string RunFailedWhileLoading(const std::string& fileFailure);
// The one line a load stopped by the user or the system leaves.
std::string LoadStopped();
// The line a second stop leaves while the database keeps the load.
std::string LoadStoppedDuringCommit();
// The connection went while the database kept the load: whether it is in cannot be known.
// `rowsIfIn`: what MEDICOS holds if it is.
std::string LoadOutcomeUnknown(const database::LoadError& failure, std::uint64_t rowsIfIn);
// A register refused before the database is reached: what it looks like and what to do.
std::string RegisterRefused(const std::string& registerPath, migration::RegisterLook look, database::LoadMode mode);
// A run whose register held no active doctor: nothing went into the database.
std::string NoActiveDoctorLoaded();
// The line that ends a load that went in: what it changed.
std::string LoadDone(const LoadContext& context, const database::LoadCounts& counts, std::uint64_t rowsAtStart);
// The changes file could not be written, though the load went in.
std::string ChangesNotWritten(const platform::FileError& failure);

std::string PasswordPrompt(const std::string& user);
std::string PasswordFileUnreadable(const std::string& path, const platform::FileError& failure);
std::string PasswordFileLineTooLong(const std::string& path, std::size_t limit);
std::string PasswordFileOpenToOthers(const std::string& path);
std::string StandardOutputFailure(int errorCode);

}  // namespace cli::messages
