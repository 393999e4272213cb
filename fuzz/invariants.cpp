#include "invariants.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "file_error.h"
#include "migration_run.h"
#include "name_normalisation.h"
#include "reference_names.h"
#include "register_file_reader.h"

namespace fuzzing {

namespace {

constexpr std::string_view StatementStart = "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values (";
constexpr std::string_view StatementEnd = ");";
constexpr std::string_view CommitLine = "Commit work;";

class CountingServices : public migration::RunServices {
 public:
  void ClearProgressList() override { lines = 0; }
  void AppendToProgressList(std::string_view) override { ++lines; }
  void ShowCompletionMessage(std::string_view) override { completed = true; }
  std::size_t lines = 0;
  bool completed = false;
};

// Reads one single-quoted SQL literal at `text`, undoubling its quotes; false if there is none.
bool ReadLiteral(std::string_view& text, std::string& value) {
  if (text.empty() || text.front() != '\'') return false;
  text.remove_prefix(1);
  value.clear();
  while (!text.empty()) {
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
  if (values[0].size() > migration::FieldLimit) return "a register number is longer than the field limit";
  if (values[1].size() > migration::FieldLimit) return "a name is longer than the field limit";
  if (values[1].find('\'') != std::string::npos) return "a name holds a quote";
  if (values[2] != "Medicina") return "a speciality is not Medicina";
  return {};
}

// A folder of this process's own for the files of each check, removed when the process ends.
class WorkFolder {
 public:
  WorkFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("migrar-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string TemporaryPath(const char* name) {
  static const WorkFolder folder;
  return folder.File(name);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string CheckScript(std::string_view script, std::size_t progressLines) {
  if (script.find('\0') != std::string_view::npos) return "the script holds a NUL byte";
  std::size_t statements = 0;
  while (!script.empty()) {
    const std::size_t end = script.find("\r\n");
    if (end == std::string_view::npos) return "the script's last line has no CR LF";
    const std::string_view line = script.substr(0, end);
    script.remove_prefix(end + 2);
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

std::string CheckRegisterRun(std::string_view registerBytes) {
  const std::string registerPath = TemporaryPath("MEDICOS.TXT");
  const std::string scriptPath = TemporaryPath("MedicosAtivos.sql");
  {
    std::ofstream out(registerPath, std::ios::binary | std::ios::trunc);
    out.write(registerBytes.data(), static_cast<std::streamsize>(registerBytes.size()));
  }
  CountingServices services;
  try {
    migration::MigrationRun(registerPath, services, scriptPath);
  } catch (const platform::FileError& failure) {
    return std::string("the run failed: ") + failure.what();
  }
  std::string broken = services.completed ? CheckScript(ReadWhole(scriptPath), services.lines)
                                          : "no completion message";
  std::remove(registerPath.c_str());
  std::remove(scriptPath.c_str());
  return broken;
}

std::string CheckNameNormalisation(std::string_view name) {
  const std::string folded = migration::FoldAccents(name);
  if (folded.size() != name.size()) return "folding changed the length";
  if (folded.find('\'') != std::string::npos) return "folding left a quote";
  const std::string normalised = migration::NormaliseDoctorName(name.substr(0, migration::FieldLimit));
  if (normalised.size() > migration::FieldLimit) return "a name is longer than the field limit";
  if (normalised.find('\'') != std::string::npos) return "a name holds a quote";
  if (!normalised.empty() && (static_cast<unsigned char>(normalised.front()) <= 32 ||
                              static_cast<unsigned char>(normalised.back()) <= 32)) {
    return "a name begins or ends with a blank";
  }
  if (migration::FormatDoctorName(name).size() > name.size()) return "formatting lengthened a name";
  if (migration::FormatDoctorName(name) != ReferenceFormatDoctorName(name)) return "formatting differs from the rules";
  if (normalised != ReferenceNormaliseDoctorName(name.substr(0, migration::FieldLimit))) {
    return "normalising differs from the rules";
  }
  return {};
}

void StopIfBroken(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "broken rule: %s\n", broken.c_str());
  std::abort();
}

}  // namespace fuzzing
