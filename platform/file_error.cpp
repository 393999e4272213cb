/*
 * Turns error codes into the exceptions and texts that users read. A few codes have wording of
 * their own and the others show their number; the constructors append the file, and its owner
 * where one is given, and keep them as fields beside the code.
 */
#include "platform/file_error.h"

namespace platform {

std::string FileErrorText(int errorCode) {
  switch (errorCode) {
    case code::FileNotFound: return "File not found";
    case code::PathNotFound: return "Invalid filename";
    case code::TooManyOpenFiles: return "Too many open files";
    case code::AccessDenied: return "File access denied";
    default: return "I/O error " + std::to_string(errorCode);
  }
}

FileError::FileError(int errorCode) : std::runtime_error(FileErrorText(errorCode)), errorCode_(errorCode) {}

FileError::FileError(int errorCode, const std::string& fileName)
    : std::runtime_error(FileErrorText(errorCode) + ": " + fileName), errorCode_(errorCode), inTheWay_(fileName) {}

FileError::FileError(int errorCode, const std::string& fileName, const std::string& ownerName)
    : std::runtime_error(FileErrorText(errorCode) + ": " + fileName + " (left by the user " + ownerName + ": " +
                         ownerName + " or an administrator must remove it)"),
      errorCode_(errorCode),
      inTheWay_(fileName),
      owner_(ownerName) {}

// The window shows the text: it names the line and the character too.
FileError FileError::Untranslatable(std::uint64_t line, std::string character) {
  FileError failure(code::NoUnicodeTranslation, "line " + std::to_string(line) + " (" + character + ")");
  failure.inTheWay_.clear();
  failure.line_ = line;
  failure.character_ = std::move(character);
  return failure;
}

void ThrowFileError(int errorCode) { throw FileError(errorCode); }

void ThrowFileError(int errorCode, const std::string& fileName) { throw FileError(errorCode, fileName); }

void ThrowFileError(int errorCode, const std::string& fileName, const std::string& ownerName) {
  throw FileError(errorCode, fileName, ownerName);
}

std::string WithClosingFullStop(std::string text) {
  // Letters and digits sort after the full stop and get one; a text ending in "." or ")" stays as
  // it is. Without the unsigned casts, a last byte from 0x80 up would compare as negative where
  // char is signed.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

}  // namespace platform
