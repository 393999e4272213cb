#include "platform/file_error.h"

#include <algorithm>

#include "platform/translation.h"

namespace platform {

// The desktops' own texts; a program that loaded a catalogue reads them in the user's
// language, the window (which loads none) as the desktops give them.
std::string FileErrorText(int errorCode) {
  switch (errorCode) {
    case code::FileNotFound: return Translated("File not found");
    case code::PathNotFound: return Translated("Invalid filename");
    case code::TooManyOpenFiles: return Translated("Too many open files");
    case code::AccessDenied: return Translated("File access denied");
    default: {
      std::string text = Translated("I/O error %s");
      const std::size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(errorCode));
      return text;
    }
  }
}

std::string LeftByText(const std::string& ownerName) {
  std::string text = Translated("(left by the user %s: %s or an administrator must remove it)");
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + ownerName.size()))
    text.replace(at, 2, ownerName);
  return text;
}

FileError::FileError(int errorCode) : std::runtime_error(FileErrorText(errorCode)), errorCode_(errorCode) {}

FileError::FileError(int errorCode, const std::string& fileName)
    : std::runtime_error(FileErrorText(errorCode) + ": " + fileName), errorCode_(errorCode), inTheWay_(fileName) {}

FileError::FileError(int errorCode, const std::string& fileName, const std::string& ownerName)
    : std::runtime_error(FileErrorText(errorCode) + ": " + fileName + " " + LeftByText(ownerName)),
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

void ThrowFileError(int errorCode) { throw FileError(errorCode); }

void ThrowFileError(int errorCode, const std::string& fileName) { throw FileError(errorCode, fileName); }

void ThrowFileError(int errorCode, const std::string& fileName, const std::string& ownerName) {
  throw FileError(errorCode, fileName, ownerName);
}

std::string WithClosingFullStop(std::string text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

}  // namespace platform
