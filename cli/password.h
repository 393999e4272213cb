#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace cli {

// The longest password line read from a file.
inline constexpr std::size_t PasswordLineLimit = 4096;

// The database password: the first line of --password-file, else ISC_PASSWORD as
// Firebird's tools take it, else asked for on a terminal; never from the command line,
// where other users can see it. Nothing when none is given. A password file that cannot
// be read, or whose first line is longer than a password, ends the program: the failure
// is said on standard error and PasswordUnavailable raised. A file others may read or
// change draws a warning, and is used.
std::optional<std::string> DatabasePassword(const Options& options, const std::string& user);

struct PasswordUnavailable {};

}  // namespace cli
