/*
 * Takes the database password from the first source that offers one. A password file named in the
 * options settles the matter: when it fails, the exception leaves here and neither the environment
 * nor the prompt is tried.
 */
#include "cli/password.h"

#include <cstdio>
#include <cstdlib>

#include "cli/messages.h"
#include "platform/file_error.h"
#include "platform/process.h"
#include "platform/secret_file.h"

namespace cli {

namespace {

std::string FromFile(const std::string& path) {
  platform::SecretLine secret;
  try {
    secret = platform::ReadSecretLine(path, PasswordLineLimit);
  } catch (const platform::FileError& failure) {
    // PasswordUnavailable carries no text, so the reason has to be written before the throw.
    std::fprintf(stderr, "%s\n", messages::PasswordFileUnreadable(path, failure).c_str());
    throw PasswordUnavailable{};
  }
  if (secret.outcome == platform::SecretLine::Outcome::TooLong) {
    std::fprintf(stderr, "%s\n", messages::PasswordFileLineTooLong(path, PasswordLineLimit).c_str());
    throw PasswordUnavailable{};
  }
  if (secret.othersMayReadOrWrite) std::fprintf(stderr, "%s\n", messages::PasswordFileOpenToOthers(path).c_str());
  return secret.line;
}

}  // namespace

std::optional<std::string> DatabasePassword(const Options& options, const std::string& user) {
  if (options.passwordFile) return FromFile(*options.passwordFile);
  // A variable that is set but empty counts as absent, so the user is still asked.
  if (const char* variable = std::getenv("ISC_PASSWORD"); variable != nullptr && *variable != '\0')
    return std::string(variable);
  return platform::AskWithoutEcho(messages::PasswordPrompt(user));
}

}  // namespace cli
