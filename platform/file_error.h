#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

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
// A register read from a ZIP archive (the council's download) that the archive cannot
// give; each has a code of its own, and ArchiveProblem names it.
inline constexpr int ArchiveIsADocument = 11;        // ERROR_BAD_FORMAT: a Word or Excel document
inline constexpr int ArchiveDamaged = 23;            // ERROR_CRC: a CRC, a size or a structure wrong
inline constexpr int ArchiveCut = 38;                // ERROR_HANDLE_EOF: the archive's end is missing
inline constexpr int ArchiveMethodUnsupported = 50;  // ERROR_NOT_SUPPORTED: neither stored nor deflated
inline constexpr int ArchiveSeveralRegisters = 52;   // ERROR_DUP_NAME: more than one entry could be it
inline constexpr int ArchiveThroughPipe = 132;       // ERROR_SEEK_ON_DEVICE: an archive read in order only
inline constexpr int ArchiveWithoutText = 1168;      // ERROR_NOT_FOUND: no MEDICOS.TXT, no text entry
inline constexpr int ArchiveEncrypted = 6002;        // ERROR_FILE_ENCRYPTED: the entry needs a password
}  // namespace code

// Why a register read from a ZIP archive could not be read (None: the failure is not the
// archive's). The entry chosen is the one named MEDICOS.TXT in any letter case and any
// folder, or else the archive's one text entry (a name ending in .TXT).
enum class ArchiveProblem {
  None,
  ThroughPipe,        // a ZIP archive given through a pipe (standard input): its file must be named
  Document,           // a Word or Excel document of today (a ZIP holding [Content_Types].xml)
  WithoutText,        // no entry could be the register; the entries: the archive's first ones
  SeveralRegisters,   // more than one entry could be it; the entries: those candidates
  Encrypted,          // the entry chosen is encrypted; the entries: that one
  MethodUnsupported,  // the entry chosen is neither stored nor deflated; ArchiveMethod() tells its method
  Damaged,            // a CRC or size that does not match, broken compressed data, a wrong structure
  Cut,                // the archive ends before its end record: a download cut short
};

// The text the user reads for an error code: "File not found", "Invalid filename",
// "Too many open files", "File access denied", otherwise "I/O error N"; in the user's
// language where the program loaded a catalogue.
std::string FileErrorText(int errorCode);
// The same, always as the clinic's desktops give it (English): the form's own text, which
// the window's error box shows first, and what() of a FileError.
std::string FileErrorFormText(int errorCode);
// Who must remove a file another user left in the way: "(left by the user bob: bob or an
// administrator must remove it)".
std::string LeftByText(const std::string& ownerName);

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
  // A file read as UTF-8 or UTF-16 that holds a character the code page lacks (code 1113):
  // its line (from 1) and the character ("U+0141", or "bytes that are not UTF-8"); 0 and
  // empty otherwise.
  static FileError Untranslatable(std::uint64_t line, std::string character, std::string encoding = "UTF-8");
  std::uint64_t Line() const noexcept { return line_; }
  const std::string& Character() const noexcept { return character_; }
  // The encoding an untranslatable file was read in: "UTF-8" or "UTF-16"; empty otherwise.
  const std::string& Encoding() const noexcept { return encoding_; }

  // A register that its ZIP archive cannot give (see ArchiveProblem): the entries it is
  // about (at most MostEntriesNamed, their names in UTF-8), how many there are in all, and
  // for MethodUnsupported the entry's compression method.
  static FileError Archive(ArchiveProblem problem, std::vector<std::string> entries = {}, std::uint64_t entryCount = 0,
                           unsigned method = 0);
  ArchiveProblem Problem() const noexcept { return problem_; }
  const std::vector<std::string>& ArchiveEntries() const noexcept { return entries_; }
  std::uint64_t ArchiveEntryCount() const noexcept { return entryCount_; }
  unsigned ArchiveMethod() const noexcept { return method_; }
  static constexpr std::size_t MostEntriesNamed = 10;
  // A file the run is writing, named as the one it reads (the script or its replacement
  // given as the register): "I/O error 32", as the desktops say of a file in use.
  static FileError OwnFileInUse();
  bool IsOwnFileInUse() const noexcept { return ownFile_; }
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
  std::string encoding_;
  ArchiveProblem problem_ = ArchiveProblem::None;
  std::vector<std::string> entries_;
  std::uint64_t entryCount_ = 0;
  unsigned method_ = 0;
  bool ownFile_ = false;
};

// How a failure of the standard input names it.
inline constexpr const char* StandardInputName = "standard input";

[[noreturn]] void ThrowFileError(int errorCode);
[[noreturn]] void ThrowFileError(int errorCode, const std::string& fileName);
[[noreturn]] void ThrowFileError(int errorCode, const std::string& fileName, const std::string& ownerName);

// The failure's text as the error display shows it: a full stop is added when the
// text's last character sorts after the full stop ("File not found.", "I/O error 32.").
std::string WithClosingFullStop(std::string text);

// The file a failure is about as a person reads it (UTF-8): its name, or "standard input".
std::string FailureSubject(const FileError& failure);
// What to do about a failure, in the user's language (UTF-8), where its text alone does
// not say: what is wrong with the council's archive, a character the code page lacks, the
// folder to make (`folderMustExist`: a file whose folder the program never makes, as the
// script's), another program that holds the file. Empty when there is nothing to add.
// The command line says it after the failure; the window in the lines below the form's text.
std::string FailureAdvice(const FileError& failure, bool folderMustExist);

}  // namespace platform
