#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/medicos_load.h"

namespace cli {

// What the user asked for on the command line.
struct Options {
  std::string registerPath;  // empty: standard input
  std::optional<std::string> scriptPath;
  // Loading straight into a Firebird database instead of (or, with -o, besides) the
  // script; without it, --replace and --append load into the database the settings name.
  std::optional<std::string> database;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
  // Seconds the whole load may wait for other programs that hold MEDICOS; 0: not at all.
  std::optional<int> lockWaitSeconds;
  bool replace = false;  // the table reconciled with the register
  bool append = false;   // the doctors added to a table that already holds rows
  bool dryRun = false;   // the reconcile told, then rolled back
  // The most doctors a reload may take away.
  std::optional<database::LeavingBound> maxRemovals;
  bool allowOldRegister = false;           // a register loaded before the last load goes in anyway
  std::optional<std::string> changesPath;  // where the changes are listed
  bool quiet = false;
  bool help = false;
  bool version = false;

  // Whether the doctors go into a database (the one named, else the settings'), rather
  // than into the load script alone.
  bool Loads() const { return database.has_value() || replace || append; }
};

struct ParseResult {
  std::optional<Options> options;  // empty when the command line is wrong
  std::string error;
};

// The longest wait --wait takes: a day.
inline constexpr int MaxLockWaitSeconds = 86400;

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

// A number of seconds from 0 to MaxLockWaitSeconds, in digits alone: --wait's value, and
// the settings' "wait".
std::optional<int> LockWaitSeconds(const std::string& text);

}  // namespace cli
