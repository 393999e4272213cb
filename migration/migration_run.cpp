#include "migration/migration_run.h"

#include <cstdint>

#include "migration/detail/run_lines.h"
#include "migration/name_normalisation.h"
#include "migration/register_file_reader.h"
#include "platform/text_file.h"

namespace migration {

namespace {

constexpr std::string_view ActiveStatus = "ATIVO";
constexpr std::string_view CommitLine = "Commit work;\r\n";

}  // namespace

std::string CompletionMessage::Text() const {
  std::string text(lead);
  text += scriptPath;
  text += tail;
  return text;
}

// clang-format off
CompletionMessage CompletionMessageFor(std::string_view scriptPath) {
  return {"Foi criado o arquivo \"", scriptPath,
          "\"\rcontendo o script a ser executado no IBExpert para\r"
          "carregar o cadastro de m\xE9" "dicos do DROVANTE."};
}
// clang-format on

void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath) {
  platform::OutputTextFile script;
  script.Create(scriptPath);
  RegisterFileReader registerFile;
  registerFile.Open(inputPath);
  services.ClearProgressList();

  const bool showsProgress = services.ShowsProgressList();
  NameBuffer nameBuffer;
  detail::ProgressLine progressLine;
  std::uint64_t counter = 0;
  while (!registerFile.AtEnd()) {
    const DoctorRecord record = registerFile.ReadRecord();
    if (record.Status != ActiveStatus) continue;
    const std::string_view name = NormaliseDoctorName(record.Name, nameBuffer);
    ++counter;
    if (showsProgress) services.AppendToProgressList(progressLine.Build(counter, record.Crm, name));
    script.Commit(detail::PutStatementLine(record.Crm, name, script.Reserve(detail::StatementLineRoom)));
  }
  script.Write(CommitLine);
  registerFile.Close();
  script.Close();
  services.ShowCompletionMessage(CompletionMessageFor(scriptPath));
}

}  // namespace migration
