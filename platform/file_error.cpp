#include "platform/file_error.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "platform/code_page.h"

#include "platform/translation.h"

namespace platform {

namespace {

// `pattern` with each %s replaced by the next of `values`.
std::string Filled(std::string pattern, std::initializer_list<std::string_view> values) {
  std::size_t at = 0;
  for (const std::string_view value : values) {
    at = pattern.find("%s", at);
    if (at == std::string::npos) break;
    pattern.replace(at, 2, value);
    at += value.size();
  }
  return pattern;
}

// The text of an error code as the desktops give it, English, with %s for the code.
const char* EnglishTextOf(int errorCode) {
  switch (errorCode) {
    case code::FileNotFound: return TranslatableText("File not found");
    case code::PathNotFound: return TranslatableText("Invalid filename");
    case code::TooManyOpenFiles: return TranslatableText("Too many open files");
    case code::AccessDenied: return TranslatableText("File access denied");
    default: return TranslatableText("I/O error %s");
  }
}

constexpr const char* LeftByEnglish = TranslatableText("(left by the user %s: %s or an administrator must remove it)");

}  // namespace

std::string FileErrorText(int errorCode) {
  return Filled(Translated(EnglishTextOf(errorCode)), {std::to_string(errorCode)});
}

std::string FileErrorFormText(int errorCode) { return Filled(EnglishTextOf(errorCode), {std::to_string(errorCode)}); }

std::string LeftByText(const std::string& ownerName) {
  return Filled(Translated(LeftByEnglish), {ownerName, ownerName});
}

FileError::FileError(int errorCode) : std::runtime_error(FileErrorFormText(errorCode)), errorCode_(errorCode) {}

FileError::FileError(int errorCode, const std::string& fileName)
    : std::runtime_error(FileErrorFormText(errorCode) + ": " + fileName), errorCode_(errorCode), inTheWay_(fileName) {}

FileError::FileError(int errorCode, const std::string& fileName, const std::string& ownerName)
    : std::runtime_error(FileErrorFormText(errorCode) + ": " + fileName + " " +
                         Filled(LeftByEnglish, {ownerName, ownerName})),
      errorCode_(errorCode),
      inTheWay_(fileName),
      owner_(ownerName) {}

// The window shows the text: it names the line and the character too.
FileError FileError::Untranslatable(std::uint64_t line, std::string character, std::string encoding) {
  FileError failure(code::NoUnicodeTranslation, "line " + std::to_string(line) + " (" + character + ")");
  failure.inTheWay_.clear();
  failure.line_ = line;
  failure.character_ = std::move(character);
  failure.encoding_ = std::move(encoding);
  return failure;
}

namespace {

int CodeOf(ArchiveProblem problem) {
  switch (problem) {
    case ArchiveProblem::ThroughPipe: return code::ArchiveThroughPipe;
    case ArchiveProblem::Document: return code::ArchiveIsADocument;
    case ArchiveProblem::WithoutText: return code::ArchiveWithoutText;
    case ArchiveProblem::SeveralRegisters: return code::ArchiveSeveralRegisters;
    case ArchiveProblem::Encrypted: return code::ArchiveEncrypted;
    case ArchiveProblem::MethodUnsupported: return code::ArchiveMethodUnsupported;
    case ArchiveProblem::Cut: return code::ArchiveCut;
    case ArchiveProblem::Damaged:
    case ArchiveProblem::None: break;
  }
  return code::ArchiveDamaged;
}

// "A, B and 3 more", for the window's text.
std::string Listed(const std::vector<std::string>& entries, std::uint64_t count) {
  std::string list;
  for (const std::string& entry : entries) list += (list.empty() ? "" : ", ") + entry;
  if (count > entries.size()) list += " and " + std::to_string(count - entries.size()) + " more";
  return list;
}

// What the window's text says after the code's.
std::string ArchiveDetail(ArchiveProblem problem, const std::vector<std::string>& entries, std::uint64_t count,
                          unsigned method) {
  const std::string entry = entries.empty() ? std::string("the archive") : entries.front();
  switch (problem) {
    case ArchiveProblem::ThroughPipe: return "a ZIP archive read through a pipe (name its file)";
    case ArchiveProblem::Document: return "a Word or Excel document, not the council's archive";
    case ArchiveProblem::WithoutText:
      return entries.empty() ? "no text file in the archive"
                             : "no text file in the archive (" + Listed(entries, count) + ")";
    case ArchiveProblem::SeveralRegisters: return "more than one register in the archive: " + Listed(entries, count);
    case ArchiveProblem::Encrypted: return entry + " is encrypted";
    case ArchiveProblem::MethodUnsupported: return entry + " is compressed with method " + std::to_string(method);
    case ArchiveProblem::Cut: return "the archive is cut short";
    case ArchiveProblem::Damaged:
    case ArchiveProblem::None: break;
  }
  return entry + " is damaged";
}

}  // namespace

FileError FileError::Archive(ArchiveProblem problem, std::vector<std::string> entries, std::uint64_t entryCount,
                             unsigned method) {
  entryCount = std::max<std::uint64_t>(entryCount, entries.size());
  FileError failure(CodeOf(problem), ArchiveDetail(problem, entries, entryCount, method));
  failure.inTheWay_.clear();
  failure.problem_ = problem;
  failure.entries_ = std::move(entries);
  failure.entryCount_ = entryCount;
  failure.method_ = method;
  return failure;
}

FileError FileError::OwnFileInUse() {
  FileError failure(code::SharingViolation);
  failure.ownFile_ = true;
  return failure;
}

void ThrowFileError(int errorCode) { throw FileError(errorCode); }

void ThrowFileError(int errorCode, const std::string& fileName) { throw FileError(errorCode, fileName); }

void ThrowFileError(int errorCode, const std::string& fileName, const std::string& ownerName) {
  throw FileError(errorCode, fileName, ownerName);
}

std::string FailureSubject(const FileError& failure) {
  if (failure.Subject() == StandardInputName) return Translated("standard input");
  if (failure.Subject() == "standard output") return Translated("standard output");
  return Utf8FromFileName(failure.Subject());
}

namespace {

// "A, B and 3 more".
std::string Entries(const FileError& failure) {
  std::string list;
  for (const std::string& entry : failure.ArchiveEntries()) list += (list.empty() ? "" : ", ") + entry;
  const std::uint64_t more = failure.ArchiveEntryCount() - failure.ArchiveEntries().size();
  if (more > 0) list += " " + Filled(Translated("and %s more"), {std::to_string(more)});
  return list;
}

std::string FirstEntry(const FileError& failure) {
  return failure.ArchiveEntries().empty() ? std::string() : failure.ArchiveEntries().front();
}

std::string ArchiveAdvice(const FileError& failure) {
  switch (failure.Problem()) {
    case ArchiveProblem::None: break;
    case ArchiveProblem::ThroughPipe:
      return Translated("a ZIP archive cannot be read through a pipe: name its file instead");
    case ArchiveProblem::Document:
      return Translated(
          "this is an office document (Word or Excel), not the council's register: use the file the council "
          "publishes");
    case ArchiveProblem::WithoutText:
      return Filled(Translated("the archive holds neither MEDICOS.TXT nor another text file (it holds %s): it is "
                               "not the council's download; download the register again"),
                    {Entries(failure)});
    case ArchiveProblem::SeveralRegisters:
      return Filled(Translated("the archive holds more than one file that could be the register (%s): unpack the "
                               "right one and name it"),
                    {Entries(failure)});
    case ArchiveProblem::Encrypted:
      return Filled(Translated("%s in the archive is protected by a password: download the council's register "
                               "again, or unpack it yourself and name it"),
                    {FirstEntry(failure)});
    case ArchiveProblem::MethodUnsupported:
      return Filled(Translated("%s in the archive is compressed in a way this program does not read (method %s): "
                               "unpack it with another program and name it"),
                    {FirstEntry(failure), std::to_string(failure.ArchiveMethod())});
    case ArchiveProblem::Damaged:
      return Translated(
          "the archive is damaged (what it holds does not match what it says of it): download the "
          "council's register again");
    case ArchiveProblem::Cut:
      return Translated("the archive ends before its end: the download was cut short; download it again");
  }
  return {};
}

}  // namespace

std::string FailureAdvice(const FileError& failure, bool folderMustExist) {
  if (failure.Problem() != ArchiveProblem::None) return ArchiveAdvice(failure);
  if (failure.Line() > 0) {
    return Filled(Translated("line %s holds a character that Windows-1252 lacks (%s): the register was saved as "
                             "%s; save it again as Windows-1252 (ANSI), or take the council's file as it came"),
                  {std::to_string(failure.Line()), failure.Character(),
                   failure.Encoding().empty() ? std::string("UTF-8") : failure.Encoding()});
  }
  const bool named = !failure.Subject().empty() && failure.InTheWay().empty();
  if (failure.Code() == code::PathNotFound && folderMustExist && named) {
    const std::size_t end = failure.Subject().find_last_of("/\\");
    if (end != std::string::npos && end > 0) {
      const std::string folder = Utf8FromFileName(failure.Subject().substr(0, end));
      return Filled(Translated("The folder %s must exist, and the program does not make it: make it once with "
                               "mkdir \"%s\"."),
                    {folder, folder});
    }
  }
  if (failure.IsOwnFileInUse())
    return Translated(
        "It is a file this run writes (the script, the list of changes, or the file that collects "
        "one): give each file a name of its own.");
  if (failure.Code() == code::SharingViolation && named)
    return Translated("Another program is using the file: close it there, or wait for it to finish, and try again.");
  return {};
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
