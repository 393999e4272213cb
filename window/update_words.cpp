#include "window/update_words.h"

#include "platform/code_page.h"

namespace window::update_words {

namespace {

using ChangeKind = loading::ChangeSet::Kind;

// clang-format off
constexpr std::string_view NothingChanged = "Nada foi mudado no DROVANTE.";
// clang-format on

// A count as a Brazilian reads it: 45.326.
std::string Count(std::uint64_t number) {
  std::string digits = std::to_string(number), shown;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) shown += '.';
    shown += digits[i];
  }
  return shown;
}

std::string CountsOf(const database::LoadCounts& counts) {
  return Count(counts.added) +
         " inclu\xED"
         "dos, " +
         Count(counts.renamed) + " renomeados, " + Count(counts.removed) +
         " exclu\xED"
         "dos, " +
         Count(counts.kept) + " mantidos por terem registros, " + Count(counts.unchanged) + " sem altera\xE7\xE3o";
}

std::string DoctorLine(const loading::ChangeSet::Change& change) {
  switch (change.kind) {
    case ChangeKind::Added:
      return "Inclu\xED"
             "do:  CRM " +
             std::string(change.crm) + "  " + std::string(change.name);
    case ChangeKind::Renamed:
      return "Renomeado:  CRM " + std::string(change.crm) + "  " + std::string(change.oldName) + "  >  " +
             std::string(change.name);
    case ChangeKind::Removed: return "Sai:  CRM " + std::string(change.crm) + "  " + std::string(change.name);
    case ChangeKind::Kept:
      return "Fica (tem registros):  CRM " + std::string(change.crm) + "  " + std::string(change.name);
  }
  return {};
}

std::string Database(const std::string& name) { return platform::Utf8FromFileName(name); }

}  // namespace

Said PasswordAsked(const Form1Face::PasswordQuestion& question) {
  std::string words = question.again
                          ? "A senha n\xE3o foi aceita. Digite de novo a senha do banco de dados do DROVANTE:"
                          : "Digite a senha do banco de dados do DROVANTE:";
  std::string more = Database(question.database);
  if (!question.user.empty()) more += " (" + platform::Utf8FromFileName(question.user) + ")";
  return {std::move(words), std::move(more)};
}

Form1Face::UpdatePreview PreviewOf(const loading::LoadReport& preview) {
  Form1Face::UpdatePreview shown;
  shown.heading = "Pr\xE9via da atualiza\xE7\xE3o do DROVANTE: nada foi mudado ainda.";
  shown.counts = "A tabela MEDICOS ficaria com " + Count(preview.rowsAfter) +
                 " m\xE9"
                 "dicos: " +
                 CountsOf(preview.counts) + ".";
  if (!preview.sameAsLastLoad.empty())
    shown.counts += " Este cadastro \xE9 o mesmo da \xFAltima atualiza\xE7\xE3o (" + preview.sameAsLastLoad + ").";
  for (std::size_t i = 0; i < preview.changes.Size(); ++i) shown.doctors.push_back(DoctorLine(preview.changes[i]));
  shown.question = "Enter atualiza o DROVANTE; Esc cancela, sem mudar nada.";
  return shown;
}

Completion Done(const loading::LoadReport& report) {
  return {"O DROVANTE foi atualizado: a tabela MEDICOS tem " + Count(report.rowsAfter) +
              " m\xE9"
              "dicos (" +
              CountsOf(report.counts) + ").\r\rO script \"",
          "\" tamb\xE9m foi gravado, como sempre; ele n\xE3o deve ser executado no IBExpert: o DROVANTE j\xE1 "
          "est\xE1 atualizado."};
}

Said Cancelled() { return {"A atualiza\xE7\xE3o foi cancelada. " + std::string(NothingChanged), {}}; }

Said ChangedSincePreview() {
  return {"Outro programa mudou a tabela MEDICOS desde a pr\xE9via. " + std::string(NothingChanged) +
              " Veja a nova pr\xE9via.",
          {}};
}

Said OutcomeUnknown(const loading::LoadReport& report) {
  return {
      "A conex\xE3o com o banco de dados caiu enquanto ele confirmava a atualiza\xE7\xE3o: n\xE3o h\xE1 como "
      "saber se ela entrou. Se entrou, a tabela MEDICOS tem " +
          Count(report.rowsAfter) +
          " m\xE9"
          "dicos. A pr\xF3xima atualiza\xE7\xE3o vai dizer se entrou; fazer a atualiza\xE7\xE3o de novo "
          "\xE9 seguro.",
      {}};
}

Said LoadFailed(const database::LoadError& failure, const std::string& database) {
  using database::LoadFailure;
  const std::string nothing(NothingChanged);
  switch (failure.Kind()) {
    case LoadFailure::ClientMissing:
    case LoadFailure::ClientNotFirebird:
    case LoadFailure::ClientTooOld:
      return {
          "O cliente do Firebird n\xE3o foi encontrado neste computador: pe\xE7"
          "a ao respons\xE1vel pela "
          "inform\xE1tica que o instale. " +
              nothing,
          failure.FirebirdMessage()};
    case LoadFailure::CannotConnect:
      return {
          "N\xE3o foi poss\xEDvel conectar ao banco de dados do DROVANTE: o servidor pode estar desligado ou "
          "fora da rede. " +
              nothing,
          Database(database) + "\n" + failure.FirebirdMessage()};
    case LoadFailure::LoginRefused:
    case LoadFailure::CredentialTooLong:
      return {"O banco de dados n\xE3o aceitou o usu\xE1rio e a senha. " + nothing, Database(database)};
    case LoadFailure::TableBusy:
      return {"Outro programa est\xE1 usando a tabela MEDICOS do DROVANTE. Tente de novo daqui a pouco. " + nothing,
              Database(database)};
    case LoadFailure::NoRights:
      return {
          "O usu\xE1rio do banco de dados n\xE3o tem permiss\xE3o para atualizar a tabela MEDICOS: pe\xE7"
          "a ao "
          "respons\xE1vel pela inform\xE1tica. " +
              nothing,
          Database(database)};
    case LoadFailure::TooManyLeaving:
      return {"Este cadastro sairia com " + Count(failure.Leaving()) + " dos " + Count(failure.Rows()) +
                  " m\xE9"
                  "dicos da tabela de uma vez, mais do que uma atualiza\xE7\xE3o do m\xEAs tira: o arquivo "
                  "pode estar incompleto ou ser de outro CRM. Baixe o cadastro de novo. " +
                  nothing,
              {}};
    case LoadFailure::ConnectionLost: return {"A conex\xE3o com o banco de dados caiu. " + nothing, Database(database)};
    default:
      return {"O banco de dados recusou a atualiza\xE7\xE3o. " + nothing,
              Database(database) + "\n" + failure.FirebirdMessage()};
  }
}

Said RegisterRefused(const migration::RegisterRefused& refusal) {
  const std::string nothing(NothingChanged);
  if (refusal.cutLine > 0) {
    return {"O cadastro termina no meio da linha " + Count(refusal.cutLine) +
                ": o download foi interrompido. Baixe o cadastro de novo no site do CRM. " + nothing,
            {}};
  }
  using migration::RegisterLook;
  switch (refusal.look) {
    case RegisterLook::NoActiveDoctor:
      return {
          "Este cadastro n\xE3o tem nenhum m\xE9"
          "dico ativo. " +
              nothing,
          {}};
    case RegisterLook::Empty: return {"Este arquivo est\xE1 vazio: baixe o cadastro de novo. " + nothing, {}};
    default:
      return {
          "Este arquivo n\xE3o \xE9 o cadastro do CRM: escolha o arquivo baixado do site do CRM "
          "(MEDICOS.TXT, ou o ZIP como ele veio). " +
              nothing,
          {}};
  }
}

Said OldRegister(const loading::OldRegister& old) {
  return {"Este cadastro \xE9 de um m\xEAs anterior: j\xE1 foi carregado em " + old.loaded.when +
              ", antes da \xFAltima atualiza\xE7\xE3o. Baixe o cadastro deste m\xEAs no site do CRM. " +
              std::string(NothingChanged),
          {}};
}

Said SettingsUnreadable(const platform::SettingsError& failure) {
  return {
      "A configura\xE7\xE3o que indica o banco de dados do DROVANTE n\xE3o p\xF4"
      "de ser lida: pe\xE7"
      "a ao "
      "respons\xE1vel pela inform\xE1tica que a corrija. " +
          std::string(NothingChanged),
      platform::Utf8FromFileName(failure.file) + (failure.line > 0 ? ", linha " + std::to_string(failure.line) : "") +
          (failure.key.empty() ? "" : ": " + failure.key)};
}

}  // namespace window::update_words
