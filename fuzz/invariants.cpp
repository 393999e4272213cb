#include "fuzz/invariants.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "migration/field_limit.h"
#include "migration/migration_run.h"
#include "migration/name_normalisation.h"
#include "platform/code_page.h"
#include "platform/detail/zip_reading.h"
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

// ---------------------------------------------------------------- a register saved as Unicode
//
// What a run must read of a register saved as UTF-8 or UTF-16, decoded plainly, the whole
// file at once: each character's Windows-1252 byte, every byte-order mark dropped; or the
// line and the character of the first that cannot be read.

struct PlainReading {
  std::string bytes;  // up to the failure, if any
  std::uint64_t failedLine = 0;
  std::string character;
};

// The Windows-1252 byte of each character, by its UTF-8 as the code-page table writes it.
const std::map<std::string, char>& Windows1252ByUtf8() {
  static const std::map<std::string, char> bytes = [] {
    std::map<std::string, char> table;
    const auto& utf8 = platform::Utf8Table::For(platform::Utf8Table::Controls::AsTheyAre);
    for (int byte = 0; byte < 256; ++byte)
      table[utf8.Convert(std::string(1, static_cast<char>(byte)))] = static_cast<char>(byte);
    return table;
  }();
  return bytes;
}

std::string Utf8Of(char32_t character) {
  std::string out;
  if (character < 0x80) {
    out += static_cast<char>(character);
  } else if (character < 0x800) {
    out += static_cast<char>(0xC0 | character >> 6);
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    out += static_cast<char>(0xE0 | character >> 12);
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | character >> 18);
    out += static_cast<char>(0x80 | (character >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (character >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (character & 0x3F));
  }
  return out;
}

// Adds the character's byte to `reading`; false (the reading failed) when Windows-1252 lacks it.
bool PutPlainly(char32_t character, std::uint64_t line, PlainReading& reading) {
  if (character == 0xFEFF) return true;
  const auto found = Windows1252ByUtf8().find(Utf8Of(character));
  if (found == Windows1252ByUtf8().end()) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
    reading.failedLine = line;
    reading.character = name;
    return false;
  }
  reading.bytes += found->second;
  return true;
}

// `mapped`: each character is looked for in Windows-1252; otherwise the bytes are only
// checked to be UTF-8.
PlainReading PlainUtf8(std::string_view bytes, bool mapped = true) {
  PlainReading reading;
  std::uint64_t line = 1;
  const auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0u; };
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned lead = byte(at);
    // The length its first byte gives, and the range its second byte must lie in.
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    bool valid = length > 0 && at + length <= bytes.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
      valid = i == 1 ? byte(at + 1) >= low && byte(at + 1) <= high : byte(at + i) >= 0x80 && byte(at + i) <= 0xBF;
    }
    if (!valid) {
      reading.failedLine = line;
      reading.character = "bytes that are not UTF-8";
      return reading;
    }
    char32_t character = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) character = character << 6 | (byte(at + i) & 0x3F);
    if (mapped && !PutPlainly(character, line, reading)) return reading;
    if (character == '\n') ++line;
    at += length;
  }
  return reading;
}

PlainReading PlainUtf16(std::string_view bytes, bool bigEndian) {
  PlainReading reading;
  std::uint64_t line = 1;
  const auto unit = [&](std::size_t at) {
    const auto first = static_cast<unsigned char>(bytes[at]), second = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<char32_t>(bigEndian ? first << 8 | second : second << 8 | first);
  };
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t character = at + 2 <= bytes.size() ? unit(at) : 0xDC00;
    std::size_t length = 2;
    if (character >= 0xD800 && character <= 0xDBFF && at + 4 <= bytes.size() && unit(at + 2) >= 0xDC00 &&
        unit(at + 2) <= 0xDFFF) {
      character = 0x10000 + ((character - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      length = 4;
    }
    if (character >= 0xD800 && character <= 0xDFFF) {
      reading.failedLine = line;
      reading.character = "bytes that are not UTF-16";
      return reading;
    }
    if (!PutPlainly(character, line, reading)) return reading;
    if (character == '\n') ++line;
    at += length;
  }
  return reading;
}

// What a run did: the script and progress lines it made, or the failure that ended it.
struct RunOutcome {
  std::optional<platform::FileError> failure;
  std::string script;
  std::vector<std::string> progressLines;
};

// Whether the register's bytes read before a failure, `read`, hold the register's end (a
// Ctrl-Z where the rules end the file): a run may stop there and never meet the failure. An
// active doctor put after them then changes nothing.
bool EndsBeforeItFails(const std::string& read) {
  return reference::ReferenceMigration(read).script ==
         reference::ReferenceMigration(read + "\r\n1\tx ANA\tATIVO\r\n").script;
}

// The run's outcome against a plain reading: the same failure, or the rules' output of the
// bytes read; a reading that fails after the register's end mark allows the output too.
bool AgreesWith(const RunOutcome& outcome, const PlainReading& reading) {
  if (outcome.failure) {
    return reading.failedLine != 0 && outcome.failure->Code() == platform::code::NoUnicodeTranslation &&
           outcome.failure->Line() == reading.failedLine && outcome.failure->Character() == reading.character;
  }
  if (reading.failedLine != 0 && !EndsBeforeItFails(reading.bytes)) return false;
  const reference::ReferenceRun expected = reference::ReferenceMigration(reading.bytes);
  return outcome.script == expected.script && outcome.progressLines == expected.progressLines;
}

// The readings a run may make of a register's bytes: a UTF-16 register by its mark; a UTF-8
// one by its mark, or by its characters (when valid UTF-8 throughout, the run must see it);
// the council's Windows-1252 bytes as they are.
std::vector<PlainReading> PossibleReadings(std::string_view bytes) {
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    return {PlainUtf16(bytes.substr(2), bytes[0] == '\xFE')};
  }
  const PlainReading utf8 = PlainUtf8(bytes);
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return {utf8};
  const bool ascii =
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return {{std::string(bytes), 0, {}}};
  if (PlainUtf8(bytes, false).failedLine == 0) return {utf8};
  return {utf8, {std::string(bytes), 0, {}}};
}

}  // namespace

// Registers meet reads of every size: one byte at a time, a few bytes, whole lines, the
// file layer's own read size.
constexpr std::array<std::size_t, 8> ReadPieces = {1, 2, 3, 7, 64, 1000, 65536, platform::InputTextFile::ReadSize};
constexpr std::size_t MaxRegister = 384 * 1024;

std::string CheckRegisterRun(std::string_view input) {
  if (input.size() < 2) return {};
  const std::string_view lines = input.substr(2);
  // Mostly a few times; seldom (8 values in 256) up to 384 KiB, to fill the script's
  // buffer again and again.
  const unsigned char repeatByte = static_cast<unsigned char>(input[1]);
  std::size_t repeats = repeatByte < 248 ? 1 + repeatByte % 8 : std::size_t{64} << (repeatByte - 248);
  repeats = std::max<std::size_t>(1, std::min(repeats, MaxRegister / std::max<std::size_t>(lines.size(), 1)));
  std::string registerBytes;
  registerBytes.reserve(lines.size() * repeats);
  for (std::size_t i = 0; i < repeats; ++i) registerBytes += lines;
  // Short reads for short registers: a long one meets the ends of reads often enough.
  std::size_t piece = ReadPieces[static_cast<unsigned char>(input[0]) % ReadPieces.size()];
  if (registerBytes.size() > 64 * 1024) piece = std::max<std::size_t>(piece, 1000);

  const std::string registerPath = std::string(MemoryFiles::Folder) + "/MEDICOS.TXT";
  const std::string scriptPath = std::string(MemoryFiles::Folder) + "/MedicosAtivos.sql";
  MemoryFiles files;
  files.Put(registerPath, registerBytes);
  files.SetReadPiece(piece);
  RecordingServices services;
  RunOutcome outcome;
  try {
    migration::MigrationRun(registerPath, services, scriptPath);
  } catch (const platform::FileError& failure) {
    outcome.failure = failure;
  }
  if (files.OpenDescriptors() != 0) return "a file stayed open";
  if (files.Find(scriptPath + std::string(platform::OutputTextFile::ReplacementSuffix))) {
    return "the replacement file stayed";
  }
  // An archive is the zip reader's own matter: here it must fail as one, or give a sound script.
  const bool archive = platform::detail::BeginsAsZipArchive(registerBytes);
  if (outcome.failure) {
    if (archive && outcome.failure->Problem() != platform::ArchiveProblem::None) return {};
    if (outcome.failure->Code() != platform::code::NoUnicodeTranslation) {
      return std::string("the run failed: ") + outcome.failure->what();
    }
    if (files.Find(scriptPath) != nullptr) return "a failed run left a script";
  } else {
    if (services.completions != 1) return "no completion message";
    outcome.script = *files.Find(scriptPath);
    outcome.progressLines = services.lines;
    if (std::string broken = CheckScript(outcome.script, services.lines.size()); !broken.empty()) return broken;
    if (archive) return {};
  }
  const std::vector<PlainReading> readings = PossibleReadings(registerBytes);
  if (std::none_of(readings.begin(), readings.end(), [&](const PlainReading& r) { return AgreesWith(outcome, r); })) {
    if (outcome.failure)
      return std::string("the run failed otherwise than the plain reading: ") + outcome.failure->what();
    return "the script or the progress lines differ from the rules";
  }
  return {};
}

#endif

std::string CheckZipReading(std::string_view archive) {
  // The same archive read in small and in whole pieces: the same bytes, or the same refusal.
  std::string read[2];
  platform::ArchiveProblem problems[2] = {};
  const std::size_t pieces[2] = {1 + archive.size() % 13, archive.size()};
  const std::size_t wanted[2] = {1 + archive.size() % 4096, platform::InputTextFile::ReadSize};
  for (int i = 0; i < 2; ++i) {
    const std::size_t piece = pieces[i];
    try {
      platform::detail::ZipEntryReading reading(
          [&](std::uint64_t offset, char* buffer, std::size_t size) {
            const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, archive.size()));
            const std::size_t count = std::min({size, piece, archive.size() - from});
            std::copy_n(archive.data() + from, count, buffer);
            return count;
          },
          archive.size());
      std::vector<char> buffer(wanted[i]);
      for (std::size_t got; (got = reading.Read(buffer.data(), buffer.size())) != 0;)
        read[i].append(buffer.data(), got);
    } catch (const platform::FileError& failure) {
      if (failure.Problem() == platform::ArchiveProblem::None)
        return std::string("a failure not the archive's: ") + failure.what();
      problems[i] = failure.Problem();
      read[i].clear();
    }
  }
  if (problems[0] != problems[1]) return "reads of two sizes refused the archive differently";
  if (read[0] != read[1]) return "reads of two sizes gave different bytes";
  return {};
}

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
