#include "loading/register_load.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "loading/reconcile_script.h"
#include "platform/code_page.h"
#include "platform/text_file.h"

namespace loading {

namespace {

// clang-format off
constexpr std::string_view HistoryFileName = "MedicosHistorico.txt";
constexpr std::string_view PreviewState = "pr\xE9via: nada foi mudado em MEDICOS";
constexpr std::string_view UnconfirmedState = "a confirmar: a carga ainda n\xE3o foi confirmada pelo banco de dados";
constexpr std::string_view ConfirmedState = "confirmada";
constexpr std::string_view UnknownState =
    "resultado desconhecido: a conex\xE3o caiu durante a confirma\xE7\xE3o (veja MedicosHistorico.txt)";
constexpr std::string_view NotKeptState = "n\xE3o entrou: o banco de dados recusou a carga";
// clang-format on

// How many of an earlier load's doctors are looked up to tell whether it went in.
constexpr std::size_t DoctorsLookedUp = 20;

// The run's doctors into MEDICOS: the connection is made once the register has been
// looked at, the doctors go as they come, and nothing is committed here.
class RunIntoTable : public migration::DoctorLoad {
 public:
  RunIntoTable(const LoadRequest& request, LoadReport& report, LoadWatch& watch)
      : request_(request), report_(report), watch_(watch) {}

  void Begin() override {
    load_.emplace(request_.database, &report_.changes);
    watch_.Connected();
    if (request_.historyPath)
      history_ = LoadHistory(*request_.historyPath).Of({request_.database.database, load_->Identity()});
    report_.rowsAtStart = load_->RowsAtStart();
    if (!history_) return;
    if (history_->unsettled) SettleTheEarlierLoad(*history_->unsettled);
    // The doctors away at the last load already are none of this register's departures.
    if (request_.database.mode == database::LoadMode::Replace)
      history_->keptAtLastLoad.ForEach(ChangeSet::Kind::Kept, [this](const ChangeSet::Change& change) {
        load_->LeftOverBefore({change.crm, change.name});
      });
  }
  void Add(std::uint64_t registerLine, schema::DoctorRow doctor) override { load_->Add(registerLine, doctor); }
  void Finish(const migration::RegisterFacts& facts) override { report_.facts = facts; }

  database::MedicosLoad& Load() { return *load_; }
  const std::optional<DatabaseHistory>& History() const { return history_; }

 private:
  // An earlier load whose commit went unanswered: its changes are looked for in the table
  // as it is now, and what is found is recorded.
  void SettleTheEarlierLoad(const PastLoad& earlier) {
    int in = 0, out = 0;
    auto vote = [&](bool foundIn) { ++(foundIn ? in : out); };
    if (report_.rowsAtStart != earlier.record.rowsBefore || report_.rowsAtStart != earlier.record.rowsAfter)
      vote(report_.rowsAtStart == earlier.record.rowsAfter);
    if (request_.database.mode == database::LoadMode::Replace) {
      std::size_t looked = 0;
      for (std::size_t i = 0; i < earlier.changes.Size() && looked < DoctorsLookedUp; ++i, ++looked) {
        const ChangeSet::Change change = earlier.changes[i];
        const bool held = load_->RowsHoldingAtStart({change.crm, change.name}) > 0;
        if (change.kind == ChangeSet::Kind::Added || change.kind == ChangeSet::Kind::Renamed) vote(held);
        if (change.kind == ChangeSet::Kind::Removed) vote(!held);
      }
    }
    LoadState state = LoadState::Unknown;
    if (in > 0 && out == 0) state = LoadState::FoundIn;
    if (out > 0 && in == 0) state = LoadState::FoundNotIn;
    report_.earlier = Settled{earlier.record, state};
    if (state != LoadState::Unknown) LoadHistory(*request_.historyPath).Settle(earlier.record.id, state);
  }

  const LoadRequest& request_;
  LoadReport& report_;
  LoadWatch& watch_;
  std::optional<DatabaseHistory> history_;
  std::optional<database::MedicosLoad> load_;
};

bool Replacing(const LoadRequest& request) { return request.database.mode == database::LoadMode::Replace; }

// The register's place in the history of this database: this month's, the last load's
// again (which reconciles to nothing, unless the table changed since), or an older
// month's, which would take the table back.
void RefuseAnOldRegister(const LoadRequest& request, const DatabaseHistory& history, LoadReport& report) {
  const std::string& digest = report.facts.digest;
  if (digest.empty() || history.loaded.empty()) return;
  if (history.loaded.back().record.registerDigest == digest) {
    report.sameAsLastLoad = history.loaded.back().record.when;
    return;
  }
  if (request.takesAnOldRegister) return;
  for (const PastLoad& load : history.loaded) {
    if (load.record.registerDigest == digest) throw OldRegister{load.record};
  }
}

LoadRecord RecordOf(const LoadRequest& request, const database::MedicosLoad& load, const LoadReport& report) {
  LoadRecord record;
  record.id = NewLoadId();
  record.when = NowWithTimeZone();
  record.user = platform::Windows1252FromFileName(SystemUserName());
  record.database = platform::Windows1252FromFileName(request.database.database);
  const database::DatabaseIdentity identity = RecordedIdentity(load.Identity());
  record.databaseFile = identity.file;
  record.databaseCreated = identity.created;
  record.registerName = request.registerPath.empty() ? std::string("(entrada padr\xE3o)")
                                                     : platform::Windows1252FromFileName(request.registerPath);
  record.registerBytes = report.facts.bytes;
  record.registerDigest = report.facts.digest;
  record.registerLines = report.facts.lines;
  record.activeDoctors = report.facts.activeDoctors;
  record.rowsBefore = report.rowsAtStart;
  record.rowsAfter = report.rowsAfter;
  record.counts = report.counts;
  return record;
}

void WriteFile(const std::string& path, std::string_view text) {
  platform::OutputTextFile file;
  file.Create(path);
  file.Write(text);
  file.Close();
}

// The list of changes, written whole each time its state changes: through the file the
// face took, the first time, and afresh after.
class ChangesList {
 public:
  explicit ChangesList(const LoadRequest& request) : path_(request.changesPath), taken_(request.changesTaken) {
    if (path_ && taken_ == nullptr) {
      taken_ = &own_.emplace();
      taken_->Create(*path_);
    }
  }
  bool Wanted() const { return path_.has_value(); }
  void Write(std::string_view text) {
    if (taken_ == nullptr) return WriteFile(*path_, text);
    taken_->Write(text);
    platform::OutputTextFile* const taken = std::exchange(taken_, nullptr);
    taken->Close();
  }

 private:
  std::optional<std::string> path_;
  platform::OutputTextFile* taken_;
  std::optional<platform::OutputTextFile> own_;
};

// How many rows MEDICOS is to hold with each doctor's values once the load is in: those
// the register kept as they were, those it brings (added, renamed to them), and those
// kept for their records.
std::function<std::uint64_t(schema::DoctorRow)> RowsAfterWith(database::MedicosLoad& load, const ChangeSet& changes) {
  auto comingIn = std::make_shared<std::map<std::pair<std::string, std::string>, std::uint64_t>>();
  for (std::size_t i = 0; i < changes.Size(); ++i) {
    const ChangeSet::Change change = changes[i];
    if (change.kind != ChangeSet::Kind::Removed) ++(*comingIn)[{std::string(change.crm), std::string(change.name)}];
  }
  return [&load, comingIn](schema::DoctorRow doctor) {
    const auto found = comingIn->find({std::string(doctor.crm), std::string(doctor.name)});
    return load.RowsKeptHolding(doctor) + (found == comingIn->end() ? 0 : found->second);
  };
}

// What became of the commit: confirmed, unknown (the connection went meanwhile), or not
// kept (the database refused it: `refusal` says why).
LoadState CommitOutcome(database::MedicosLoad& load, std::optional<database::LoadError>& refusal) {
  try {
    load.Commit();
    return LoadState::Confirmed;
  } catch (const database::LoadError& failure) {
    if (failure.Kind() == database::LoadFailure::CommitUnknown) return LoadState::Unknown;
    refusal = failure;
    return LoadState::NotKept;
  }
}

// Commits the load, its record and its list of changes written first as not yet
// confirmed, and tells the record and the list what became of it.
void Commit(const LoadRequest& request, database::MedicosLoad& load, LoadReport& report, LoadWatch& watch,
            ChangesList& list) {
  const LoadRecord record = RecordOf(request, load, report);
  const std::optional<LoadHistory> history =
      request.historyPath ? std::optional<LoadHistory>(LoadHistory(*request.historyPath)) : std::nullopt;
  const bool listsChanges = list.Wanted() && report.changes.ChangesTheTable();
  if (history) history->Record(record, report.changes);
  if (listsChanges) list.Write(ChangesText(record, UnconfirmedState, report.changes));
  watch.BeforeCommit(report.rowsAfter);
  std::optional<database::LoadError> refusal;
  const LoadState state = CommitOutcome(load, refusal);
  watch.AfterCommit(state);
  if (state == LoadState::NotKept) {
    if (history) history->Settle(record.id, state);
    if (listsChanges) list.Write(ChangesText(record, NotKeptState, report.changes));
    throw *refusal;
  }
  if (state == LoadState::Unknown) report.outcome = Outcome::OutcomeUnknown;
  // The load is in, or may be: what cannot be written now is said, and the load stands.
  try {
    if (history) history->Settle(record.id, state);
  } catch (const platform::FileError& failure) {
    report.historyNotWritten = failure;
  }
  try {
    if (listsChanges)
      list.Write(ChangesText(record, state == LoadState::Confirmed ? ConfirmedState : UnknownState, report.changes));
  } catch (const platform::FileError& failure) {
    report.changesNotWritten = failure;
  }
}

}  // namespace

LoadReport LoadRegister(const LoadRequest& request, migration::RunServices& services, LoadWatch& watch) {
  LoadReport report;
  ChangesList list(request);
  RunIntoTable into(request, report, watch);
  migration::RunOutputs outputs;
  outputs.scriptPath = request.formScriptPath;
  outputs.load = &into;
  migration::MigrationRun(request.registerPath, services, outputs);

  database::MedicosLoad& load = into.Load();
  if (Replacing(request) && into.History()) RefuseAnOldRegister(request, *into.History(), report);
  load.Finish();
  report.counts = load.Counts();
  report.rowsAfter = load.RowsAfter();
  if (Replacing(request) && request.reconcileScriptPath)
    WriteFile(*request.reconcileScriptPath, ReconcileScript(report.changes, RowsAfterWith(load, report.changes)));
  if (request.preview) {
    load.RollBack();
    report.outcome = Outcome::Previewed;
    if (list.Wanted() && report.changes.ChangesTheTable())
      list.Write(ChangesText(RecordOf(request, load, report), PreviewState, report.changes));
    return report;
  }
  if (request.previewed && !(report.changes == *request.previewed)) {
    load.RollBack();
    report.outcome = Outcome::ChangedSincePreview;
    return report;
  }
  Commit(request, load, report, watch, list);
  return report;
}

std::string HistoryPath() {
  std::string path = migration::ScriptPath();
  const std::size_t folderEnd = path.find_last_of("/\\");
  path.resize(folderEnd == std::string::npos ? 0 : folderEnd + 1);
  return path + std::string(HistoryFileName);
}

std::string ChangesText(const LoadRecord& record, std::string_view state, const ChangeSet& changes) {
  std::string text = "# " + record.when + "\t" + record.database + "\t" + std::string(state) + "\r\n";
  for (std::size_t i = 0; i < changes.Size(); ++i) AppendChangeLine(text, changes[i]);
  return text;
}

}  // namespace loading
