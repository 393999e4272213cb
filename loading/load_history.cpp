#include "loading/load_history.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/append_file.h"
#include "platform/code_page.h"

namespace loading {

namespace {

// clang-format off
// The record's words, in Portuguese and in Windows-1252, as the clinic reads the file.
constexpr std::string_view RecordStart = "=== Carga ";
constexpr std::string_view RecordEnd = "=== Fim da carga ";
constexpr std::string_view LineEnd = " ===";
constexpr std::string_view StateLabel = "Situa\xE7\xE3o: ";
constexpr std::string_view WhenLabel = "Quando: ";
constexpr std::string_view UserLabel = "Usu\xE1rio do sistema: ";
constexpr std::string_view DatabaseLabel = "Banco de dados: ";
constexpr std::string_view FileLabel = "Arquivo do banco de dados (no servidor): ";
constexpr std::string_view CreatedLabel = "Banco de dados criado (ou restaurado) em: ";
constexpr std::string_view RegisterLabel = "Cadastro: ";
constexpr std::string_view BytesLabel = "Tamanho do cadastro (bytes): ";
constexpr std::string_view DigestLabel = "SHA-256 do cadastro: ";
constexpr std::string_view LinesLabel = "Linhas do cadastro: ";
constexpr std::string_view ActiveLabel = "M\xE9" "dicos ativos no cadastro: ";
constexpr std::string_view RowsBeforeLabel = "Linhas em MEDICOS antes: ";
constexpr std::string_view RowsAfterLabel = "Linhas em MEDICOS depois: ";
constexpr std::string_view AddedLabel = "Inclu\xED" "dos: ";
constexpr std::string_view RenamedLabel = "Renomeados: ";
constexpr std::string_view RemovedLabel = "Exclu\xED" "dos: ";
constexpr std::string_view KeptLabel = "Mantidos por terem registros: ";
constexpr std::string_view UnchangedLabel = "Sem altera\xE7\xE3o: ";
// clang-format on

std::string_view StateWords(LoadState state) {
  switch (state) {
    case LoadState::Unconfirmed: return "n\xE3o confirmada";
    case LoadState::Confirmed: return "confirmada";
    case LoadState::NotKept: return "n\xE3o entrou (recusada pelo banco de dados)";
    case LoadState::Unknown: return "resultado desconhecido (a conex\xE3o caiu durante a confirma\xE7\xE3o)";
    case LoadState::FoundIn: return "entrou (verificado pela carga seguinte)";
    case LoadState::FoundNotIn: return "n\xE3o entrou (verificado pela carga seguinte)";
  }
  return "";
}

std::optional<LoadState> StateOf(std::string_view words) {
  for (const LoadState state : {LoadState::Unconfirmed, LoadState::Confirmed, LoadState::NotKept, LoadState::Unknown,
                                LoadState::FoundIn, LoadState::FoundNotIn}) {
    if (words == StateWords(state)) return state;
  }
  return std::nullopt;
}

void Field(std::string& text, std::string_view label, std::string_view value) {
  text += label;
  text += value;
  text += "\r\n";
}

void Field(std::string& text, std::string_view label, std::uint64_t value) {
  Field(text, label, std::to_string(value));
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

std::uint64_t Number(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The lines of `text`, without their CR LF.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// A record's line of a field: fills the field of `record` it names.
void ReadField(std::string_view line, LoadRecord& record, LoadState& state) {
  auto take = [&line](std::string_view label) {
    if (!StartsWith(line, label)) return false;
    line.remove_prefix(label.size());
    return true;
  };
  if (take(StateLabel)) {
    if (const auto read = StateOf(line)) state = *read;
  } else if (take(WhenLabel)) {
    record.when = line;
  } else if (take(UserLabel)) {
    record.user = line;
  } else if (take(DatabaseLabel)) {
    record.database = line;
  } else if (take(FileLabel)) {
    record.databaseFile = line;
  } else if (take(CreatedLabel)) {
    record.databaseCreated = line;
  } else if (take(RegisterLabel)) {
    record.registerName = line;
  } else if (take(BytesLabel)) {
    record.registerBytes = Number(line);
  } else if (take(DigestLabel)) {
    record.registerDigest = line;
  } else if (take(LinesLabel)) {
    record.registerLines = Number(line);
  } else if (take(ActiveLabel)) {
    record.activeDoctors = Number(line);
  } else if (take(RowsBeforeLabel)) {
    record.rowsBefore = Number(line);
  } else if (take(RowsAfterLabel)) {
    record.rowsAfter = Number(line);
  } else if (take(AddedLabel)) {
    record.counts.added = Number(line);
  } else if (take(RenamedLabel)) {
    record.counts.renamed = Number(line);
  } else if (take(RemovedLabel)) {
    record.counts.removed = Number(line);
  } else if (take(KeptLabel)) {
    record.counts.kept = Number(line);
  } else if (take(UnchangedLabel)) {
    record.counts.unchanged = Number(line);
  }
}

// A change's line, into `changes`.
void ReadChange(std::string_view line, ChangeSet& changes) {
  if (line.size() < 2 || line[1] != '\t') return;
  const char sign = line[0];
  line.remove_prefix(2);
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return;
  const std::string_view crm = line.substr(0, tab);
  std::string_view name = line.substr(tab + 1);
  std::string_view oldName;
  if (const std::size_t second = name.find('\t'); second != std::string_view::npos) {
    oldName = name.substr(second + 1);
    name = name.substr(0, second);
  }
  switch (static_cast<ChangeSet::Kind>(sign)) {
    case ChangeSet::Kind::Added: changes.Added({crm, name}); break;
    case ChangeSet::Kind::Renamed: changes.Renamed({crm, oldName}, name); break;
    case ChangeSet::Kind::Removed: changes.Removed({crm, name}); break;
    case ChangeSet::Kind::Kept: changes.Kept({crm, name}); break;
  }
}

// "=== Carga ID: STATE ===", appended when a load's outcome is known: the id and the state.
std::optional<std::pair<std::string_view, LoadState>> Settlement(std::string_view line) {
  if (!StartsWith(line, RecordStart) || line.size() < RecordStart.size() + LineEnd.size()) return std::nullopt;
  line = line.substr(RecordStart.size(), line.size() - RecordStart.size() - LineEnd.size());
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos) return std::nullopt;
  const auto state = StateOf(line.substr(colon + 2));
  if (!state) return std::nullopt;
  return std::make_pair(line.substr(0, colon), *state);
}

bool IsOf(const LoadRecord& record, const DatabaseNamed& database) {
  const bool recordKnows = !record.databaseFile.empty() && !record.databaseCreated.empty();
  if (recordKnows && database.identity.Told())
    return record.databaseFile == database.identity.file && record.databaseCreated == database.identity.created;
  return record.database == database.name;
}

ChangeSet KeptOnly(const ChangeSet& changes) {
  ChangeSet kept;
  changes.ForEach(ChangeSet::Kind::Kept, [&kept](const ChangeSet::Change& change) {
    kept.Kept({change.crm, change.name});
  });
  return kept;
}

}  // namespace

bool WentIn(LoadState state) { return state == LoadState::Confirmed || state == LoadState::FoundIn; }

bool Unsettled(LoadState state) { return state == LoadState::Unconfirmed || state == LoadState::Unknown; }

void AppendChangeLine(std::string& text, const ChangeSet::Change& change) {
  text += static_cast<char>(change.kind);
  text += '\t';
  text += change.crm;
  text += '\t';
  text += change.name;
  if (change.kind == ChangeSet::Kind::Renamed) {
    text += '\t';
    text += change.oldName;
  }
  text += "\r\n";
}

std::string RecordText(const LoadRecord& record, LoadState state, const ChangeSet& changes) {
  std::string text;
  text += RecordStart;
  text += record.id;
  text += LineEnd;
  text += "\r\n";
  Field(text, StateLabel, StateWords(state));
  Field(text, WhenLabel, record.when);
  Field(text, UserLabel, record.user);
  Field(text, DatabaseLabel, record.database);
  if (!record.databaseFile.empty()) Field(text, FileLabel, record.databaseFile);
  if (!record.databaseCreated.empty()) Field(text, CreatedLabel, record.databaseCreated);
  Field(text, RegisterLabel, record.registerName);
  Field(text, BytesLabel, record.registerBytes);
  Field(text, DigestLabel, record.registerDigest);
  Field(text, LinesLabel, record.registerLines);
  Field(text, ActiveLabel, record.activeDoctors);
  Field(text, RowsBeforeLabel, record.rowsBefore);
  Field(text, RowsAfterLabel, record.rowsAfter);
  Field(text, AddedLabel, record.counts.added);
  Field(text, RenamedLabel, record.counts.renamed);
  Field(text, RemovedLabel, record.counts.removed);
  Field(text, KeptLabel, record.counts.kept);
  Field(text, UnchangedLabel, record.counts.unchanged);
  for (std::size_t i = 0; i < changes.Size(); ++i) AppendChangeLine(text, changes[i]);
  text += RecordEnd;
  text += record.id;
  text += LineEnd;
  text += "\r\n";
  return text;
}

std::string SettlementText(std::string_view id, LoadState state) {
  std::string text(RecordStart);
  text += id;
  text += ": ";
  text += StateWords(state);
  text += LineEnd;
  text += "\r\n";
  return text;
}

DatabaseHistory ReadHistory(std::string_view text, const DatabaseNamed& database) {
  std::vector<PastLoad> loads;
  std::optional<PastLoad> reading;
  ForEachLine(text, [&](std::string_view line) {
    if (reading) {
      if (StartsWith(line, RecordEnd)) {
        if (IsOf(reading->record, database)) {
          // Only the last record's changes may be needed whole (an unsettled load's).
          if (!loads.empty()) loads.back().changes = KeptOnly(loads.back().changes);
          loads.push_back(std::move(*reading));
        }
        reading.reset();
      } else if (line.size() > 1 && line[1] == '\t') {
        ReadChange(line, reading->changes);
      } else {
        ReadField(line, reading->record, reading->state);
      }
      return;
    }
    if (const auto settled = Settlement(line)) {
      for (PastLoad& load : loads)
        if (load.record.id == settled->first) load.state = settled->second;
      return;
    }
    if (StartsWith(line, RecordStart) && line.size() > RecordStart.size() + LineEnd.size()) {
      reading.emplace();
      reading->record.id = line.substr(RecordStart.size(), line.size() - RecordStart.size() - LineEnd.size());
    }
  });
  DatabaseHistory history;
  if (!loads.empty() && Unsettled(loads.back().state)) history.unsettled = loads.back();
  for (PastLoad& load : loads) {
    if (WentIn(load.state)) {
      history.keptAtLastLoad = KeptOnly(load.changes);
      load.changes = ChangeSet();
      history.loaded.push_back(std::move(load));
    }
  }
  return history;
}

LoadHistory::LoadHistory(std::string path) : path_(std::move(path)) {}

DatabaseHistory LoadHistory::Of(const DatabaseNamed& database) const {
  platform::AppendFile file;
  file.Open(path_);
  const std::string text = file.ReadAll();
  file.Close();
  const std::string name = platform::Windows1252FromFileName(database.name);
  return ReadHistory(text, {name, RecordedIdentity(database.identity)});
}

database::DatabaseIdentity RecordedIdentity(const database::DatabaseIdentity& identity) {
  // The server names its file in its own encoding; a byte that could end the record's
  // line is kept out.
  auto recorded = [](std::string value) {
    for (char& c : value)
      if (c == '\r' || c == '\n') c = '?';
    return value;
  };
  return {recorded(identity.file), recorded(identity.created)};
}

void LoadHistory::Record(const LoadRecord& record, const ChangeSet& changes) const {
  platform::AppendFile file;
  file.Open(path_);
  file.Append(RecordText(record, LoadState::Unconfirmed, changes));
  file.Close();
}

void LoadHistory::Settle(std::string_view id, LoadState state) const {
  platform::AppendFile file;
  file.Open(path_);
  file.Append(SettlementText(id, state));
  file.Close();
}

std::string NowWithTimeZone() {
  const std::time_t now = std::time(nullptr);
  char text[64] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", std::localtime(&now));
  return text;
}

std::string NewLoadId() {
  std::string id = NowWithTimeZone().substr(0, 19);
  std::random_device random;
  char tag[16] = {};
  std::snprintf(tag, sizeof tag, " #%06x", random() & 0xFFFFFFu);
  return id + tag;
}

std::string SystemUserName() {
  for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
    if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') return name;
  }
  return "?";
}

}  // namespace loading
