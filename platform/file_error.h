#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// The operating system's error codes that a run can meet, in the numbering of
// the clinic's Windows desktops; every backend reports failures in these terms.
namespace code {
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int TooManyOpenFiles = 4;
inline constexpr int AccessDenied = 5;
inline constexpr int InvalidHandle = 6;
inline constexpr int SharingViolation = 32;
inline constexpr int BrokenPipe = 109;
inline constexpr int DiskFull = 112;
// A character that the code page lacks: a register saved as UTF-8 holding one.
inline constexpr int NoUnicodeTranslation = 1113;
inline constexpr int DeviceError = 1117;
}  // namespace code

// The text the user reads for an error code: "File not found", "Invalid filename",
// "Too many open files", "File access denied", otherwise "I/O error N".
std::string FileErrorText(int errorCode);

// A failed file operation. It ends a run; nothing in the program recovers from it.
class FileError : public std::runtime_error {
 public:
  explicit FileError(int errorCode);
  // A failure that only the file's name explains (something in the way, a file that
  // changed under the run): the text names it, "File access denied: /path/name".
  FileError(int errorCode, const std::string& fileName);
  // A file in the way that another user left, which only they (or an administrator) can
  // remove: the text names them, "File access denied: /path/name (left by the user bob:
  // bob or an administrator must remove it)".
  FileError(int errorCode, const std::string& fileName, const std::string& ownerName);
  int Code() const noexcept { return errorCode_; }
  // The file the failure is about, as the program named it (StandardInputName for the
  // standard input), where the file layer knows it; empty otherwise. Not part of the
  // text: a program that names the file says it beside the text.
  const std::string& Subject() const noexcept { return subject_; }
  // The file in the way that the text names ("File access denied: /path/name"), and the
  // user who left it there; empty when none.
  const std::string& InTheWay() const noexcept { return inTheWay_; }
  const std::string& Owner() const noexcept { return owner_; }
  // A file read as UTF-8 that holds a character the code page lacks (code 1113): its line
  // (from 1) and the character ("U+0141", or "bytes that are not UTF-8"); 0 and empty otherwise.
  static FileError Untranslatable(std::uint64_t line, std::string character);
  std::uint64_t Line() const noexcept { return line_; }
  const std::string& Character() const noexcept { return character_; }
  // Names the file the failure is about, unless a file was named already.
  void About(const std::string& subject) {
    if (subject_.empty()) subject_ = subject;
  }

 private:
  int errorCode_;
  std::string subject_;
  std::string inTheWay_;
  std::string owner_;
  std::uint64_t line_ = 0;
  std::string character_;
};

// How a failure of the standard input names it.
inline constexpr const char* StandardInputName = "standard input";

[[noreturn]] void ThrowFileError(int errorCode);
[[noreturn]] void ThrowFileError(int errorCode, const std::string& fileName);
[[noreturn]] void ThrowFileError(int errorCode, const std::string& fileName, const std::string& ownerName);

// The failure's text as the error display shows it: a full stop is added when the
// text's last character sorts after the full stop ("File not found.", "I/O error 32.").
std::string WithClosingFullStop(std::string text);

}  // namespace platform
