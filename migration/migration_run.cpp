#include "migration/migration_run.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "migration/detail/run_lines.h"
#include "migration/name_normalisation.h"
#include "migration/register_file_reader.h"
#include "platform/sha256.h"
#include "platform/text_file.h"
#include "schema/medicos_row.h"

namespace migration {

namespace {

constexpr std::string_view CommitLine = "Commit work;\r\n";

// The bytes of the register as read, for the load's record: their number and digest.
class RegisterDigest : public platform::ByteWatcher {
 public:
  void Read(std::string_view bytes) override {
    digest_.Add(bytes);
    size_ += bytes.size();
  }
  void Into(RegisterFacts& facts) {
    facts.bytes = size_;
    facts.digest = digest_.Finish();
  }

 private:
  platform::Sha256 digest_;
  std::uint64_t size_ = 0;
};

}  // namespace

std::string CompletionMessage::Text() const {
  std::string text(lead);
  text += scriptPath;
  text += tail;
  return text;
}

// clang-format off
CompletionMessage CompletionMessageFor(std::string_view scriptPath) {
  // The literal is split after \xE9 because the d that follows is a hexadecimal digit and would be
  // taken into the escape. The result only views scriptPath, which must outlive it.
  return {"Foi criado o arquivo \"", scriptPath,
          "\"\rcontendo o script a ser executado no IBExpert para\r"
          "carregar o cadastro de m\xE9" "dicos do DROVANTE."};
}
// clang-format on

std::string ShownWords(std::string_view words) {
  std::string shown(words);
  std::replace(shown.begin(), shown.end(), '\r', '\n');
  return shown;
}

void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath) {
  MigrationRun(inputPath, services, RunOutputs{scriptPath});
}

void MigrationRun(const std::string& inputPath, RunServices& services, const RunOutputs& outputs) {
  platform::OutputTextFile script;
  const bool writesScript = outputs.scriptPath.has_value();
  if (writesScript) script.Create(*outputs.scriptPath);
  RegisterFileReader registerFile;
  registerFile.Open(inputPath);
  DoctorLoad* const load = outputs.load;
  std::optional<RegisterDigest> digest;
  // A file given by mistake never reaches the table: its kind is told from its first
  // read, and the load begins at its first active doctor, which only a register has.
  std::optional<RegisterLookout> lookout;
  if (load) {
    registerFile.Watch(&digest.emplace());
    if (lookout.emplace(registerFile.Ahead()).Decided()) throw RegisterRefused{lookout->Look()};
  }
  services.ClearProgressList();

  const bool showsProgress = services.ShowsProgressList();
  NameBuffer nameBuffer;
  detail::ProgressLine progressLine;
  detail::StatementValues values;
  std::uint64_t counter = 0;
  std::uint64_t line = 0;
  while (!registerFile.AtEnd()) {
    const DoctorRecord record = registerFile.ReadRecord();
    ++line;
    if (lookout) lookout->See(record);
    if (record.Status != ActiveStatus) continue;
    if (lookout) {
      load->Begin();
      lookout.reset();
    }
    const std::string_view name = NormaliseDoctorName(record.Name, nameBuffer);
    ++counter;
    if (showsProgress) services.AppendToProgressList(progressLine.Build(counter, record.Crm, name));
    if (writesScript)
      script.Commit(detail::PutStatementLine(record.Crm, name, script.Reserve(detail::StatementLineRoom)));
    if (load) load->Add(line, {values.Crm(record.Crm), values.Name(name)});
  }
  if (lookout) throw RegisterRefused{lookout->Look()};  // no active doctor
  if (load && registerFile.LastLineCutShort()) throw RegisterRefused{RegisterLook::Register, line};
  if (writesScript) script.Write(CommitLine);
  registerFile.Close();
  if (writesScript) script.Close();
  if (load) {
    RegisterFacts facts;
    facts.lines = line;
    facts.activeDoctors = counter;
    digest->Into(facts);
    load->Finish(facts);
  }
  if (writesScript) services.ShowCompletionMessage(CompletionMessageFor(*outputs.scriptPath));
}

}  // namespace migration
