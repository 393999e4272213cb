#include "migration_run.h"

#include <charconv>

#include "active_doctor_reader.h"
#include "byte_search.h"
#include "name_normalisation.h"
#include "register_file_reader.h"
#include "text_file.h"

namespace migration {

namespace {

constexpr std::string_view StatementStart = "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('";
constexpr std::string_view StatementEnd = "','Medicina');\r\n";
constexpr std::string_view CommitLine = "Commit work;\r\n";

// A NUL byte would end the statement's line for the SQL tool, leave its literal open
// and let the next register number be read as SQL, so it never reaches the script.
// A quote is doubled so that the value stays one SQL string literal.
void AppendSqlStringContent(std::string_view value, LineBuilder& line) {
  for (;;) {
    const std::size_t special = FindFirstOf(value, '\'', '\0', '\'');
    line.Append(value.substr(0, special));
    if (special == value.size()) return;
    if (value[special] == '\'') line.Append("''");
    value.remove_prefix(special + 1);
  }
}

// A value known to hold no quote and no NUL byte is copied as it stands.
void AppendSqlValue(std::string_view value, bool quoteOrNul, LineBuilder& line) {
  if (quoteOrNul) {
    AppendSqlStringContent(value, line);
  } else {
    line.Append(value);
  }
}

}  // namespace

void BuildStatementLine(std::string_view crm, std::string_view name, LineBuilder& line) {
  BuildStatementLine(crm, name, true, line);
}

void BuildStatementLine(std::string_view crm, std::string_view name, bool quoteOrNul, LineBuilder& line) {
  line.Clear();
  line.Append(StatementStart);
  AppendSqlValue(CutToFieldLimit(crm), quoteOrNul, line);
  line.Append("','");
  AppendSqlValue(CutToFieldLimit(name), quoteOrNul, line);
  line.Append(StatementEnd);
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
  LineBuilder line;
  unsigned long counter = 0;
  ActiveDoctorReader activeDoctors(reader);
  while (const ActiveDoctorBatch* const batch = activeDoctors.Next()) {
    for (std::size_t i = 0; i < batch->Size(); ++i) {
      const ActiveDoctor doctor = (*batch)[i];
      const std::string_view name = normalise(doctor.Name);
      ++counter;
      if (showsProgress) {
        BuildProgressLine(counter, doctor.Crm, name, line);
        services.AppendToProgressList(line.View());
      }
      BuildStatementLine(doctor.Crm, name, doctor.QuoteOrNul, line);
      script.Write(line.View());
    }
  }
  script.Write(CommitLine);
  script.Close();
  services.ShowCompletionMessage(CompletionMessage(scriptPath));
}

}  // namespace migration
