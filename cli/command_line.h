#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the user asked for on the command line.
struct Options {
  std::string registerPath;  // empty: standard input
  std::optional<std::string> scriptPath;
  // Loading straight into a Firebird database instead of (or, with -o, besides) the script.
  std::optional<std::string> database;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
  std::optional<std::string> lockWait;  // as given with --wait
  // Seconds the load waits for another program that is changing MEDICOS; 0: not at all.
  int lockWaitSeconds = 30;
  bool replace = false;                    // the table reconciled, so that it holds exactly this register's doctors
  bool append = false;                     // the doctors added to a table that already holds rows
  std::optional<std::string> changesPath;  // where the doctors added and removed are listed
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  std::optional<Options> options;  // empty when the command line is wrong
  std::string error;
};

// The longest wait --wait takes: a day.
inline constexpr int MaxLockWaitSeconds = 86400;

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace cli
