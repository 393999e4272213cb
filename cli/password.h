#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "platform/secret.h"

namespace cli {

// The longest password line read from a file, and the longest answer taken at the
// terminal.
inline constexpr std::size_t PasswordLineLimit = 4096;

// The database password as the program holds it, and what a refused login may name
// about where it came from.
struct DatabasePassword {
  platform::Secret secret;
  // The password file's line begins with UTF-8's byte-order mark, which an editor puts
  // there unseen; it is part of the password sent.
  bool startsWithMark = false;
  // The password file's line ends in spaces or tabs; they are part of the password sent.
  bool endsWithBlanks = false;
  // It is the one the system's store kept.
  bool stored = false;
};

// The database password: the first line of --password-file, else ISC_PASSWORD as
// Firebird's tools take it (taken out of the environment whichever is used), else the one
// the system's store of passwords keeps for `database` and `user` (the window's
// "Lembrar neste computador"), else asked for on a terminal; never from the command line,
// where other users can see it.
// Nothing when none is given. From the first call on the process makes no core dump
// (platform::KeepSecretsOutOfCoreDumps). A password file that cannot be read, or whose
// first line is longer than a password, ends the program: the failure is said on
// standard error and PasswordUnavailable raised. A file others may read or change draws
// a warning, and is used.
std::optional<DatabasePassword> ReadDatabasePassword(const Options& options, const std::string& database,
                                                     const std::string& user);

struct PasswordUnavailable {};

}  // namespace cli
