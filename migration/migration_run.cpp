#include "migration_run.h"

#include <charconv>

#include "active_doctor_reader.h"
#include "byte_search.h"
#include "name_normalisation.h"
#include "put_bytes.h"
#include "register_file_reader.h"
#include "text_file.h"

namespace migration {

namespace {

constexpr std::string_view StatementStart = "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('";
constexpr std::string_view StatementEnd = "','Medicina');\r\n";
constexpr std::string_view CommitLine = "Commit work;\r\n";

static_assert(StatementStart.size() + 2 * FieldLimit + 3 + FieldLimit + 1 + StatementEnd.size() <= StatementLineRoom);

// A NUL byte would end the statement's line for the SQL tool, leave its literal open
// and let the next register number be read as SQL, so it never reaches the script.
// A quote is doubled so that the value stays one SQL string literal.
char* PutSqlStringContent(std::string_view value, char* out) {
  for (;;) {
    const std::size_t special = FindFirstOf(value, '\'', '\0', '\'');
    out = PutBytes(value.substr(0, special), out);
    if (special == value.size()) return out;
    if (value[special] == '\'') out = PutBytes("''", out);
    value.remove_prefix(special + 1);
  }
}

}  // namespace

WrittenStatement WriteStatementLine(const ActiveDoctor& doctor, DoctorNameNormaliser& normalise, char* out) {
  const std::string_view crm = CutToFieldLimit(doctor.Crm);
  out = PutBytes(StatementStart, out);
  out = doctor.QuoteOrNul ? PutSqlStringContent(crm, out) : PutBytes(crm, out);
  out = PutBytes("','", out);
  std::string_view name;
  if (doctor.QuoteOrNul) {
    // Normalising turns quotes into grave accents: only NUL bytes are left to drop, and
    // the progress list shows the name before they are.
    name = normalise(doctor.Name);
    out = PutSqlStringContent(name, out);
  } else {
    char* const nameEnd = NormaliseDoctorNameInto(doctor.Name, out);
    name = {out, static_cast<std::size_t>(nameEnd - out)};
    out = nameEnd;
  }
  return {PutBytes(StatementEnd, out), name};
}

void BuildProgressLine(unsigned long number, std::string_view crm, std::string_view name, LineBuilder& line) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
  const auto length = static_cast<std::size_t>(end - digits);
  line.Clear();
  for (std::size_t pad = length; pad < 5; ++pad) line.Append('0');
  line.Append(std::string_view(digits, length));
  line.Append(" -> CRM: ");
  line.Append(CutToFieldLimit(crm));
  line.Append("   Nome: ");
  line.Append(CutToFieldLimit(name));
}

std::string CompletionMessage(std::string_view scriptPath) {
  std::string message = "Foi criado o arquivo \"";
  message += scriptPath;
  message += "\"\rcontendo o script a ser executado no IBExpert para\r";
  message += "carregar o cadastro de m\xE9" "dicos do DROVANTE.";
  return message;
}

MessageAroundPath CutAtScriptPath(std::string_view message, std::string_view scriptPath) {
  const std::size_t at = scriptPath.empty() ? std::string_view::npos : message.find(scriptPath);
  if (at == std::string_view::npos) return {message, {}, {}};
  return {message.substr(0, at), message.substr(at, scriptPath.size()), message.substr(at + scriptPath.size())};
}

void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath) {
  platform::OutputTextFile script;
  script.Create(scriptPath);
  RegisterFileReader reader;
  reader.Open(inputPath);
  services.ClearProgressList();

  const bool showsProgress = services.ShowsProgressList();
  DoctorNameNormaliser normalise;
  LineBuilder progressLine;
  unsigned long counter = 0;
  ActiveDoctorReader activeDoctors(reader);
  while (const ActiveDoctorBatch* const batch = activeDoctors.Next()) {
    for (std::size_t i = 0; i < batch->Size(); ++i) {
      const ActiveDoctor doctor = (*batch)[i];
      // Each statement is built where the script's buffer will write it from.
      const WrittenStatement statement = WriteStatementLine(doctor, normalise, script.Reserve(StatementLineRoom));
      ++counter;
      if (showsProgress) {
        BuildProgressLine(counter, doctor.Crm, statement.name, progressLine);
        services.AppendToProgressList(progressLine.View());
      }
      script.Commit(statement.end);
    }
  }
  script.Write(CommitLine);
  script.Close();
  services.ShowCompletionMessage(CompletionMessage(scriptPath));
}

}  // namespace migration
