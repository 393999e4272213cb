#include "cli/password.h"

#include "cli/messages.h"
#include "platform/credential_store.h"
#include "platform/file_error.h"
#include "platform/process.h"
#include "platform/secret_file.h"

namespace cli {

namespace {

DatabasePassword FromFile(const std::string& path) {
  platform::SecretLine secret;
  try {
    secret = platform::ReadSecretLine(path, PasswordLineLimit);
  } catch (const platform::FileError& failure) {
    platform::WriteText(platform::StandardStream::Error, messages::PasswordFileUnreadable(path, failure) + "\n");
    throw PasswordUnavailable{};
  }
  if (secret.outcome == platform::SecretLine::Outcome::TooLong) {
    platform::WriteText(platform::StandardStream::Error,
                        messages::PasswordFileLineTooLong(path, PasswordLineLimit) + "\n");
    throw PasswordUnavailable{};
  }
  if (secret.othersMayReadOrWrite)
    platform::WriteText(platform::StandardStream::Error, messages::PasswordFileOpenToOthers(path) + "\n");
  return {std::move(secret.line), secret.startsWithByteOrderMark, secret.endsWithBlanks};
}

std::optional<DatabasePassword> Held(std::optional<platform::Secret>&& secret) {
  if (!secret) return std::nullopt;
  return DatabasePassword{std::move(*secret)};
}

}  // namespace

std::optional<DatabasePassword> ReadDatabasePassword(const Options& options, const std::string& database,
                                                     const std::string& user) {
  platform::KeepSecretsOutOfCoreDumps();
  // ISC_PASSWORD leaves the environment even when the file's password is used: nothing
  // here needs it there, and the environment is never wiped later.
  std::optional<platform::Secret> variable = platform::TakeSecretFromEnvironment("ISC_PASSWORD");
  if (options.passwordFile) return FromFile(*options.passwordFile);
  // An empty ISC_PASSWORD is none, as Firebird's tools take it.
  if (variable && !variable->View().empty()) return Held(std::move(variable));
  if (std::optional<platform::Secret> stored = platform::StoredPassword(database, user)) {
    std::optional<DatabasePassword> password = Held(std::move(stored));
    password->stored = true;
    return password;
  }
  return Held(platform::AskWithoutEcho(messages::PasswordPrompt(user), PasswordLineLimit));
}

}  // namespace cli
