// Holds a database password as migrar-medicos does, for the core dump tests: reads it
// the program's way, says "holding" on its standard output and waits to be ended.
//
// Usage: secret_holder HOW [PASSWORD_FILE]   (without a file, the password is ISC_PASSWORD)
//   program   through cli::ReadDatabasePassword, as migrar-medicos: no core is made
//   dumpable  through the platform's readers alone, the process left dumpable: a core is
//             made, without the Secret's pages
//   copied    as dumpable, with a copy kept in a std::string besides: the core holds the
//             password (the tests' proof that they would see one)
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/password.h"
#include "platform/secret.h"
#include "platform/secret_file.h"

namespace {

std::optional<platform::Secret> ReadAsThePlatformDoes(const char* passwordFile) {
  std::optional<platform::Secret> variable = platform::TakeSecretFromEnvironment("ISC_PASSWORD");
  if (passwordFile == nullptr) return variable;
  return std::move(platform::ReadSecretLine(passwordFile, cli::PasswordLineLimit).line);
}

// A copy in ordinary memory, where nothing wipes it.
std::string* keptCopy = nullptr;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string_view how = argv[1];
  const char* passwordFile = argc > 2 ? argv[2] : nullptr;
  std::optional<platform::Secret> held;
  if (how == "program") {
    cli::Options options;
    if (passwordFile != nullptr) options.passwordFile = passwordFile;
    std::optional<cli::DatabasePassword> password = cli::ReadDatabasePassword(options, "drovante.fdb", "SYSDBA");
    if (password) held = std::move(password->secret);
  } else if (how == "dumpable" || how == "copied") {
    held = ReadAsThePlatformDoes(passwordFile);
    if (held && how == "copied") keptCopy = new std::string(held->View());
  } else {
    return 2;
  }
  if (!held || held->View().empty()) return 3;
  std::fputs("holding\n", stdout);
  std::fflush(stdout);
  for (;;) ::pause();
}
