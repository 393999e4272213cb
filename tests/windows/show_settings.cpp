// Prints the database settings as the programs read them, for the installer's test:
// one line, "name=... user=... wait=... trusted=yes|no" ("-" for none, names in UTF-8),
// or the failure, "failure: FILE line N key KEY".
#include <cstdio>
#include <string>

#include "platform/code_page.h"
#include "platform/settings.h"

namespace {

std::string Utf8(const std::optional<std::string>& name) {
  return name ? platform::Utf8FromFileName(*name) : std::string("-");
}

}  // namespace

int main() {
  try {
    const platform::DatabaseSettings settings = platform::ReadDatabaseSettings();
    const std::string line = "name=" + Utf8(settings.name) + " user=" + Utf8(settings.user) +
                             " wait=" + (settings.waitSeconds ? std::to_string(*settings.waitSeconds) : "-") +
                             " trusted=" + (settings.trusted ? "yes" : "no") + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    return 0;
  } catch (const platform::SettingsError& failure) {
    std::printf("failure: %s line %llu key %s\n", failure.file.c_str(), static_cast<unsigned long long>(failure.line),
                failure.key.c_str());
    return 1;
  }
}
