#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the clinic names its database once, for every program on this computer: INI
// files with a [database] section, the machine's first and then the user's, whose keys
// win one by one.
//
//   Linux    /etc/migrar-medicos.conf, then $XDG_CONFIG_HOME/migrar-medicos/migrar-medicos.conf
//            (XDG_CONFIG_HOME by default ~/.config)
//   Windows  %ProgramData%\MigrarMedicos\migrar-medicos.ini (which the installer writes),
//            then %APPDATA%\MigrarMedicos\migrar-medicos.ini
//
// MIGRAR_SYSTEM_SETTINGS names another file in place of the machine's. The keys, in any
// case: name (a connection string as --database takes it), user, wait (seconds from 0 to
// 86400), trusted (true or false, also yes/no, on/off, 1/0: Windows authentication, no
// user or password sent). Blanks around keys and values are dropped, and a pair of
// double quotes around a value; an empty value sets the key back to none (false for
// trusted), so that the user's file can undo the machine's. Lines starting with ; or #
// are comments (not after a value: a connection string may hold either). Unknown keys
// and sections are passed over. A file is UTF-8, with or without its byte-order mark, or
// UTF-16 with its mark (what Windows' own INI functions write); on Windows a file without
// a mark that is not UTF-8 is read in the ANSI code page, as those functions read it.
// LF or CR LF ends a line. A missing file is no settings.
namespace platform {

inline constexpr int MaxSettingsWaitSeconds = 86400;

struct DatabaseSettings {
  // In the file system's encoding (UTF-8 on Linux, the ANSI code page on Windows), as
  // the command line's arguments come: what the file layer and the database load take.
  std::optional<std::string> name;
  std::optional<std::string> user;
  std::optional<int> waitSeconds;
  bool trusted = false;
};

// A settings file that cannot be taken: raised by the readers below, naming the file,
// the line and the key, for the program to word in the user's language.
struct SettingsError {
  enum class Problem {
    Unreadable,       // it exists but cannot be read: `errorCode` says why
    TooLarge,         // longer than MaxSettingsFileSize
    NotText,          // neither UTF-8 nor UTF-16 with its mark
    NotAKeyAndValue,  // a line of [database] that is neither a comment, a section nor key = value
    NotSeconds,       // wait: not a whole number of seconds from 0 to MaxSettingsWaitSeconds
    NotTrueOrFalse,   // trusted: not one of true, false, yes, no, on, off, 1, 0
    NotInCodePage,    // Windows: a name or user that the ANSI code page cannot hold
  };
  Problem problem = Problem::Unreadable;
  std::string file;        // as opened, in the file system's encoding
  std::uint64_t line = 0;  // from 1; 0 for the file as a whole
  std::string key;         // as written in the file ("Wait"); the line's text for NotAKeyAndValue
  std::string value;       // as written in the file (UTF-8), without blanks or quotes
  int errorCode = 0;       // Unreadable: the Windows error code (FileErrorText words it)
};

// The largest settings file read.
inline constexpr std::size_t MaxSettingsFileSize = 64 * 1024;

// The files read, in their order: the machine's, then the user's (none where its folder
// is unknown: no HOME, no APPDATA).
std::vector<std::string> SettingsFiles();

// The settings of SettingsFiles(); raises SettingsError.
DatabaseSettings ReadDatabaseSettings();
// The settings of `files`, read in their order, a missing one passed over; raises
// SettingsError.
DatabaseSettings ReadDatabaseSettings(const std::vector<std::string>& files);
// Applies the text of one file (UTF-8, its byte-order mark already gone) on top of
// `settings`, naming `file` in a failure; raises SettingsError.
void ApplySettingsText(std::string_view text, const std::string& file, DatabaseSettings& settings);

}  // namespace platform
