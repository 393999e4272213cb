// Where the settings live on Linux and other POSIX systems: the XDG base directories.
#include <cstdlib>

#include "platform/detail/settings_files.h"
#include "platform/home_folder.h"

namespace platform::native {

namespace {

constexpr const char* UserSettingsPath = "/migrar-medicos/migrar-medicos.conf";

}  // namespace

std::string MachineSettingsFile() { return "/etc/migrar-medicos.conf"; }

std::string UserSettingsFile() {
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directories say.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return config + std::string(UserSettingsPath);
  }
  const std::string config = ExpandHomeFolder("~/.config");
  if (config.empty() || config[0] != '/') return {};
  return config + UserSettingsPath;
}

std::optional<std::string> UnmarkedTextAsUtf8(std::string_view) { return std::nullopt; }

std::optional<std::string> FileSystemTextFromUtf8(std::string_view utf8) { return std::string(utf8); }

}  // namespace platform::native
