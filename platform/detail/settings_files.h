#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the settings need of each system: one backend for POSIX systems, one for Windows.
namespace platform::native {

// Where the machine's settings and the user's are (empty when the user's folder is
// unknown), MIGRAR_SYSTEM_SETTINGS aside.
std::string MachineSettingsFile();
std::string UserSettingsFile();

// A file's bytes without a byte-order mark that are not UTF-8, as UTF-8: Windows reads
// them in the ANSI code page; nothing elsewhere.
std::optional<std::string> UnmarkedTextAsUtf8(std::string_view bytes);

// UTF-8 text in the file system's encoding; nothing when that cannot hold a character.
std::optional<std::string> FileSystemTextFromUtf8(std::string_view utf8);

}  // namespace platform::native
