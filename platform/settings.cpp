#include "platform/settings.h"

#include <cstdlib>

#include "platform/detail/native_file.h"
#include "platform/detail/settings_files.h"
#include "platform/file_error.h"

namespace platform {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr const char* MachineSettingsVariable = "MIGRAR_SYSTEM_SETTINGS";

bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

bool SameWord(std::string_view text, std::string_view lowerCaseWord) {
  if (text.size() != lowerCaseWord.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (Lower(text[at]) != lowerCaseWord[at]) return false;
  }
  return true;
}

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF) without a NUL.
bool IsUtf8Text(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead == 0) return false;
    std::size_t length = 1;
    char32_t character = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, character = lead & 0x07u;
    } else if (lead >= 0xE0) {
      length = 3, character = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, character = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      return false;
    }
    if (length > bytes.size() - at) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(bytes[at + next]);
      if ((byte & 0xC0u) != 0x80u) return false;
      character = (character << 6) | (byte & 0x3Fu);
    }
    const bool overlong = (length == 3 && character < 0x800) || (length == 4 && character < 0x10000);
    if (overlong || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

void AppendUtf8(char32_t character, std::string& out) {
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | (character >> 6));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | (character >> 12));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (character >> 18));
    out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
}

// UTF-16 in little-endian order (after its mark) as UTF-8; nothing when it is cut or a
// surrogate stands alone.
std::optional<std::string> Utf8FromUtf16(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string utf8;
  for (std::size_t at = 0; at < bytes.size(); at += 2) {
    auto unit = [&](std::size_t from) {
      return static_cast<char32_t>(static_cast<unsigned char>(bytes[from]) |
                                   (static_cast<unsigned char>(bytes[from + 1]) << 8));
    };
    char32_t character = unit(at);
    if (character == 0) return std::nullopt;
    if (character >= 0xD800 && character <= 0xDBFF) {
      if (at + 4 > bytes.size()) return std::nullopt;
      const char32_t low = unit(at + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      character = 0x10000 + ((character - 0xD800) << 10) + (low - 0xDC00);
      at += 2;
    } else if (character >= 0xDC00 && character <= 0xDFFF) {
      return std::nullopt;
    }
    AppendUtf8(character, utf8);
  }
  return utf8;
}

// The file's bytes as UTF-8 text without a byte-order mark; nothing when they are not text.
std::optional<std::string> TextOf(std::string_view bytes) {
  if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) bytes.remove_prefix(Utf8Mark.size());
  else if (bytes.substr(0, 2) == Utf16LittleEndianMark) return Utf8FromUtf16(bytes.substr(2));
  if (IsUtf8Text(bytes)) return std::string(bytes);
  return native::UnmarkedTextAsUtf8(bytes);
}

// Closes the file quietly however the reading ends.
struct HeldFile {
  native::File file;
  ~HeldFile() { native::CloseQuietly(file); }
};

SettingsError FailureOf(SettingsError::Problem problem, const std::string& file, std::uint64_t line = 0,
                        std::string_view key = {}, std::string_view value = {}) {
  SettingsError failure;
  failure.problem = problem;
  failure.file = file;
  failure.line = line;
  failure.key = std::string(key);
  failure.value = std::string(value);
  return failure;
}

[[noreturn]] void ThrowUnreadable(const std::string& path, const FileError& failure) {
  SettingsError unreadable = FailureOf(SettingsError::Problem::Unreadable, path);
  unreadable.errorCode = failure.Code();
  throw unreadable;
}

// The file at `path` opened for reading; nothing when it is missing.
std::optional<native::File> OpenedOrMissing(const std::string& path) {
  try {
    return native::OpenForReading(path);
  } catch (const FileError& failure) {
    if (failure.Code() == code::FileNotFound || failure.Code() == code::PathNotFound) return std::nullopt;
    ThrowUnreadable(path, failure);
  }
}

// The bytes of the file at `path`, read from the one handle opened; nothing when the
// file is missing.
std::optional<std::string> BytesOfFile(const std::string& path) {
  const std::optional<native::File> opened = OpenedOrMissing(path);
  if (!opened) return std::nullopt;
  const HeldFile held{*opened};
  // One byte more than the largest file, to tell a larger one.
  std::string bytes(MaxSettingsFileSize + 1, '\0');
  std::size_t used = 0;
  try {
    while (used < bytes.size()) {
      const std::size_t count = native::Read(held.file, bytes.data() + used, bytes.size() - used);
      if (count == 0) break;
      used += count;
    }
  } catch (const FileError& failure) {
    ThrowUnreadable(path, failure);
  }
  if (used > MaxSettingsFileSize) throw FailureOf(SettingsError::Problem::TooLarge, path);
  bytes.resize(used);
  return bytes;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

std::optional<int> SecondsOf(std::string_view value) {
  if (value.empty() || value.size() > 5) return std::nullopt;
  int seconds = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    seconds = seconds * 10 + (digit - '0');
  }
  if (seconds > MaxSettingsWaitSeconds) return std::nullopt;
  return seconds;
}

std::optional<bool> TruthOf(std::string_view value) {
  for (const std::string_view yes : {"true", "yes", "on", "1"}) {
    if (SameWord(value, yes)) return true;
  }
  for (const std::string_view no : {"false", "no", "off", "0"}) {
    if (SameWord(value, no)) return false;
  }
  return std::nullopt;
}

// One line of [database] that holds a key and its value.
struct Entry {
  const std::string& file;
  std::uint64_t line;
  std::string_view key;
  std::string_view value;

  [[noreturn]] void Fail(SettingsError::Problem problem) const { throw FailureOf(problem, file, line, key, value); }

  std::optional<std::string> Name() const {
    if (value.empty()) return std::nullopt;
    std::optional<std::string> native = native::FileSystemTextFromUtf8(value);
    if (!native) Fail(SettingsError::Problem::NotInCodePage);
    return native;
  }
};

void Apply(const Entry& entry, DatabaseSettings& settings) {
  if (SameWord(entry.key, "name")) {
    settings.name = entry.Name();
  } else if (SameWord(entry.key, "user")) {
    settings.user = entry.Name();
  } else if (SameWord(entry.key, "wait")) {
    if (entry.value.empty()) {
      settings.waitSeconds.reset();
    } else if (const std::optional<int> seconds = SecondsOf(entry.value)) {
      settings.waitSeconds = seconds;
    } else {
      entry.Fail(SettingsError::Problem::NotSeconds);
    }
  } else if (SameWord(entry.key, "trusted")) {
    if (entry.value.empty()) {
      settings.trusted = false;
    } else if (const std::optional<bool> trusted = TruthOf(entry.value)) {
      settings.trusted = *trusted;
    } else {
      entry.Fail(SettingsError::Problem::NotTrueOrFalse);
    }
  }
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

void ApplySettingsText(std::string_view text, const std::string& file, DatabaseSettings& settings) {
  bool inDatabase = false;
  std::uint64_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        throw FailureOf(SettingsError::Problem::NotAKeyAndValue, file, lineNumber, line);
      }
      inDatabase = SameWord(Trimmed(line.substr(1, close - 1)), "database");
      continue;
    }
    if (!inDatabase) continue;
    const std::size_t equals = line.find('=');
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || key.empty()) {
      throw FailureOf(SettingsError::Problem::NotAKeyAndValue, file, lineNumber, line);
    }
    Apply({file, lineNumber, key, Unquoted(Trimmed(line.substr(equals + 1)))}, settings);
  }
}

std::vector<std::string> SettingsFiles() {
  std::vector<std::string> files;
  const std::string machine = Environment(MachineSettingsVariable);
  files.push_back(machine.empty() ? native::MachineSettingsFile() : machine);
  if (std::string user = native::UserSettingsFile(); !user.empty()) files.push_back(std::move(user));
  return files;
}

DatabaseSettings ReadDatabaseSettings() { return ReadDatabaseSettings(SettingsFiles()); }

DatabaseSettings ReadDatabaseSettings(const std::vector<std::string>& files) {
  DatabaseSettings settings;
  for (const std::string& file : files) {
    const std::optional<std::string> bytes = BytesOfFile(file);
    if (!bytes) continue;
    const std::optional<std::string> text = TextOf(*bytes);
    if (!text) throw FailureOf(SettingsError::Problem::NotText, file);
    ApplySettingsText(*text, file, settings);
  }
  return settings;
}

}  // namespace platform
