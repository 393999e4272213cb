/*
 * Runs the migration code on arbitrary bytes and describes the first rule its results break; an
 * empty string means that none was broken. CheckRegisterRun builds a register from the input,
 * places it in a MemoryFiles, runs the migration with a RecordingServices, and then tests the
 * script by its shape and against the reference rules. CheckNameNormalisation tests a single name
 * in the same two ways, without files. StopIfBroken turns a description into an abort.
 */
#include "fuzz/invariants.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "migration/field_limit.h"
#include "migration/migration_run.h"
#include "migration/name_normalisation.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "tests/reference/reference_rules.h"

#if !defined(_WIN32)
#include "fuzz/memory_files.h"
#endif

namespace fuzzing {

#if !defined(_WIN32)
namespace {

constexpr std::string_view StatementStart = "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values (";
constexpr std::string_view StatementEnd = ");";
// Has no CR LF, because CheckScript cuts the line end off before it compares.
constexpr std::string_view CommitLine = "Commit work;";

// Keeps what the run reports, for comparison afterwards. Clearing empties the list, so only lines
// appended since the last clear are compared.
class RecordingServices : public migration::RunServices {
 public:
  void ClearProgressList() override { lines.clear(); }
  void AppendToProgressList(std::string_view line) override { lines.emplace_back(line); }
  void ShowCompletionMessage(const migration::CompletionMessage&) override { ++completions; }
  std::vector<std::string> lines;
  int completions = 0;
};

// Reads one single-quoted SQL literal at `text`, undoubling its quotes; false if there is none.
bool ReadLiteral(std::string_view& text, std::string& value) {
  if (text.empty() || text.front() != '\'') return false;
  text.remove_prefix(1);
  value.clear();
  while (!text.empty()) {
    // The pair must be tested before the single quote, or the literal would end at the first quote
    // of a pair. From 'a''b', this makes a'b and leaves the comma in `text`.
    if (text.substr(0, 2) == "''") {
      value += '\'';
      text.remove_prefix(2);
    } else if (text.front() == '\'') {
      text.remove_prefix(1);
      return true;
    } else {
      value += text.front();
      text.remove_prefix(1);
    }
  }
  // The text ran out before a closing quote. `text` is now empty, so CheckStatement finds no
  // StatementEnd and reports the line.
  return false;
}

// A statement line holds exactly three literals: register number, name, speciality.
std::string CheckStatement(std::string_view line) {
  if (line.substr(0, StatementStart.size()) != StatementStart) return "a line is not a statement";
  line.remove_prefix(StatementStart.size());
  std::vector<std::string> values;
  for (std::string value; ReadLiteral(line, value);) {
    values.push_back(value);
    if (line.empty() || line.front() != ',') break;
    line.remove_prefix(1);
  }
  if (line != StatementEnd) return "a statement has text outside its literals";
  if (values.size() != 3) return "a statement has " + std::to_string(values.size()) + " literals";
  // Lengths are measured after undoubling, so a doubled quote counts as one byte.
  if (values[0].size() > migration::FieldLimit) return "a register number is longer than the field limit";
  if (values[1].size() > migration::FieldLimit) return "a name is longer than the field limit";
  if (values[1].find('\'') != std::string::npos) return "a name holds a quote";
  if (values[2] != "Medicina") return "a speciality is not Medicina";
  return {};
}

// Goes through the script line by line: the last line must be the commit, each earlier one a
// statement, with one progress line per statement. Two statements and a commit need
// `progressLines` to be 2.
std::string CheckScript(std::string_view script, std::size_t progressLines) {
  if (script.find('\0') != std::string_view::npos) return "the script holds a NUL byte";
  std::size_t statements = 0;
  while (!script.empty()) {
    const std::size_t end = script.find("\r\n");
    if (end == std::string_view::npos) return "the script's last line has no CR LF";
    const std::string_view line = script.substr(0, end);
    script.remove_prefix(end + 2);
    // Nothing left behind this line makes it the last one, so the line has to be taken off before
    // this test.
    if (script.empty()) {
      if (line != CommitLine) return "the script does not end with the commit";
      break;
    }
    if (std::string broken = CheckStatement(line); !broken.empty()) return broken;
    ++statements;
  }
  if (statements != progressLines) return "statements and progress lines differ in number";
  return {};
}

}  // namespace

// Registers meet reads of every size: one byte at a time, a few bytes, whole lines, the
// file layer's own read size.
constexpr std::array<std::size_t, 8> ReadPieces = {1, 2, 3, 7, 64, 1000, 65536, platform::InputTextFile::ReadSize};
constexpr std::size_t MaxRegister = 384 * 1024;

std::string CheckRegisterRun(std::string_view input) {
  // Both control bytes are read below. An input of exactly two bytes still makes a run, with an
  // empty register.
  if (input.size() < 2) return {};
  const std::string_view lines = input.substr(2);
  // Mostly a few times; seldom (8 values in 256) up to 384 KiB, to fill the script's
  // buffer again and again.
  const unsigned char repeatByte = static_cast<unsigned char>(input[1]);
  // 0 to 247 give 1 to 8 repeats; 248 to 255 give 64, doubling up to 8192.
  std::size_t repeats = repeatByte < 248 ? 1 + repeatByte % 8 : std::size_t{64} << (repeatByte - 248);
  // The inner max avoids dividing by zero when nothing follows the control bytes; the outer one
  // keeps one repeat when the rest alone exceeds MaxRegister. For 100 bytes and 8192 repeats,
  // 393216 / 100 allows 3932.
  repeats = std::max<std::size_t>(1, std::min(repeats, MaxRegister / std::max<std::size_t>(lines.size(), 1)));
  std::string registerBytes;
  registerBytes.reserve(lines.size() * repeats);
  for (std::size_t i = 0; i < repeats; ++i) registerBytes += lines;
  // Short reads for short registers: a long one meets the ends of reads often enough.
  std::size_t piece = ReadPieces[static_cast<unsigned char>(input[0]) % ReadPieces.size()];
  if (registerBytes.size() > 64 * 1024) piece = std::max<std::size_t>(piece, 1000);

  const std::string registerPath = std::string(MemoryFiles::Folder) + "/MEDICOS.TXT";
  const std::string scriptPath = std::string(MemoryFiles::Folder) + "/MedicosAtivos.sql";
  // Comes before Put and SetReadPiece because its constructor empties the shared disk, and must
  // outlive `script`, which refers to bytes held there.
  MemoryFiles files;
  files.Put(registerPath, registerBytes);
  files.SetReadPiece(piece);
  RecordingServices services;
  // A FileError counts as a broken rule; an exception of another type passes on to the caller.
  try {
    migration::MigrationRun(registerPath, services, scriptPath);
  } catch (const platform::FileError& failure) {
    return std::string("the run failed: ") + failure.what();
  }
  if (services.completions != 1) return "no completion message";
  if (files.OpenDescriptors() != 0) return "a file stayed open";
  if (files.Find(scriptPath + std::string(platform::OutputTextFile::ReplacementSuffix))) {
    return "the replacement file stayed";
  }
  const std::string& script = *files.Find(scriptPath);
  if (std::string broken = CheckScript(script, services.lines.size()); !broken.empty()) return broken;
  // Works from the register's bytes and not from the files, so the expected result cannot depend
  // on the read piece.
  const reference::ReferenceRun expected = reference::ReferenceMigration(registerBytes);
  if (services.lines != expected.progressLines) return "the progress lines differ from the rules";
  if (script != expected.script) return "the script differs from the rules";
  return {};
}
#endif

std::string CheckNameNormalisation(std::string_view name) {
  const std::string folded = migration::FoldAccents(name);
  if (folded.size() != name.size()) return "folding changed the length";
  if (folded.find('\'') != std::string::npos) return "folding left a quote";
  migration::NameBuffer buffer;
  // NormaliseDoctorName gets the name cut to FieldLimit, while FoldAccents and FormatDoctorName
  // get it whole; the reference call below must be given the same cut.
  const std::string normalised(migration::NormaliseDoctorName(name.substr(0, migration::FieldLimit), buffer));
  if (normalised.size() > migration::FieldLimit) return "a name is longer than the field limit";
  if (normalised.find('\'') != std::string::npos) return "a name holds a quote";
  // Without the casts, bytes from 128 up would be negative where char is signed and would pass for
  // blanks.
  if (!normalised.empty() &&
      (static_cast<unsigned char>(normalised.front()) <= 32 || static_cast<unsigned char>(normalised.back()) <= 32)) {
    return "a name begins or ends with a blank";
  }
  if (migration::FormatDoctorName(name).size() > name.size()) return "formatting lengthened a name";
  if (migration::FormatDoctorName(name) != reference::ReferenceFormatDoctorName(name))
    return "formatting differs from the rules";
  if (normalised != reference::ReferenceNormaliseDoctorName(name.substr(0, migration::FieldLimit))) {
    return "normalising differs from the rules";
  }
  return {};
}

void StopIfBroken(const std::string& broken) {
  if (broken.empty()) return;
  // Standard error is unbuffered, so the message is out before abort ends the process without
  // flushing streams.
  std::fprintf(stderr, "broken rule: %s\n", broken.c_str());
  std::abort();
}

}  // namespace fuzzing
