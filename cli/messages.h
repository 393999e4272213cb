#pragma once

#include <cstdint>
#include <string>

#include "database/load_error.h"
#include "database/medicos_load.h"
#include "migration/register_look.h"

// Every text the command-line program writes of its own, in one place: failures,
// the load's outcome, the password prompt. UTF-8, without a final line break.
namespace cli::messages {

// A failure of the command line itself, then how to use the program.
std::string UsageError(const std::string& error);
std::string StandardOutputFailure(int errorCode);

// What the user asked the database load for, so that its messages can name it.
struct LoadContext {
  std::string database;  // as the user named it, in the system's file-name encoding
  std::string user;
  bool passwordGiven = false;
  database::LoadMode mode = database::LoadMode::IntoEmptyTable;
  int lockWaitSeconds = 30;
};

// A register refused before the database is reached: what it looks like and what to do.
std::string RegisterRefused(const std::string& registerPath, migration::RegisterLook look, database::LoadMode mode);
// A run whose register held no active doctor: nothing went into the database.
std::string NoActiveDoctorLoaded();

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
// The line that ends a load that went in: what it changed.
std::string LoadDone(const LoadContext& context, const database::LoadCounts& counts, std::uint64_t rowsAtStart);
// The changes file could not be written, though the load went in.
std::string ChangesNotWritten(const std::string& path, const std::string& fileFailure);

std::string PasswordPrompt(const std::string& user);
std::string PasswordFileUnreadable(const std::string& path, const std::string& fileFailure);
std::string PasswordFileLineTooLong(const std::string& path, std::size_t limit);
std::string PasswordFileOpenToOthers(const std::string& path);

}  // namespace cli::messages
