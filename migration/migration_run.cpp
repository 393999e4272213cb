#include "migration_run.h"

#include <charconv>

#include "byte_search.h"
#include "name_normalisation.h"
#include "register_file_reader.h"
#include "text_file.h"

namespace migration {

namespace {

constexpr std::string_view ActiveStatus = "ATIVO";
constexpr std::string_view StatementStart = "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('";
constexpr std::string_view StatementEnd = "','Medicina');\r\n";
constexpr std::string_view CommitLine = "Commit work;\r\n";

// A NUL byte would end the statement's line for the SQL tool, leave its literal open
// and let the next register number be read as SQL, so it never reaches the script.
// A quote is doubled so that the value stays one SQL string literal.
void AppendSqlStringContent(std::string_view value, std::string& out) {
  for (;;) {
    const std::size_t special = FindFirstOf(value, '\'', '\0', '\'');
    out.append(value.data(), special);
    if (special == value.size()) return;
    if (value[special] == '\'') out += "''";
    value.remove_prefix(special + 1);
  }
}

}  // namespace

void AppendStatementLine(std::string_view crm, std::string_view name, std::string& out) {
  out += StatementStart;
  AppendSqlStringContent(crm, out);
  out += "','";
  AppendSqlStringContent(name, out);
  out += StatementEnd;
}

void AppendProgressLine(unsigned long number, std::string_view crm, std::string_view name, std::string& out) {
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), number);
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < 5) out.append(5 - length, '0');
  out.append(digits, length);
  out += " -> CRM: ";
  out += crm;
  out += "   Nome: ";
  out += name;
}

std::string CompletionMessage(std::string_view scriptPath) {
  std::string message = "Foi criado o arquivo \"";
  message += scriptPath;
  message += "\"\rcontendo o script a ser executado no IBExpert para\r";
  message += "carregar o cadastro de m\xE9" "dicos do DROVANTE.";
  return message;
}

void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath) {
  platform::OutputTextFile script;
  script.Create(scriptPath);
  RegisterFileReader reader;
  reader.Open(inputPath);
  services.ClearProgressList();

  DoctorNameNormaliser normalise;
  std::string progressLine;
  std::string statementLine;
  unsigned long counter = 0;
  while (!reader.AtEnd()) {
    const DoctorRecord record = SplitRegisterLine(reader.ReadLine());
    if (record.Status != ActiveStatus) continue;
    const std::string_view name = normalise(record.Name);
    ++counter;
    progressLine.clear();
    AppendProgressLine(counter, record.Crm, name, progressLine);
    services.AppendToProgressList(progressLine);
    statementLine.clear();
    AppendStatementLine(record.Crm, name, statementLine);
    script.Write(statementLine);
  }
  script.Write(CommitLine);
  reader.Close();
  script.Close();
  services.ShowCompletionMessage(CompletionMessage(scriptPath));
}

}  // namespace migration
