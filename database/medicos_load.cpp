#include "database/medicos_load.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "database/detail/connection.h"
#include "database/detail/row_changes.h"
#include "database/detail/table_reading.h"
#include "database/detail/table_rows.h"
#include "database/detail/wait_budget.h"
#include "platform/code_page.h"

namespace database {

namespace {

using detail::BlockWriter;
using detail::Carries;
using detail::Connection;
using detail::Status;
using detail::TableRows;
using detail::WaitBudget;

// The longest user name or password a connection's parameter block carries.
constexpr std::size_t CredentialLimit = 255;

// The parameter block of a connection: who connects, and the character set. It holds the
// password, so it is wiped as soon as the connection is made, and made in one piece of
// memory (reserved at once), so that no copy of it is left behind by its growing.
struct WipedParameters {
  std::string bytes;
  ~WipedParameters() { platform::WipeMemory(bytes.data(), bytes.size()); }
};

std::string ConnectionParameters(const LoadSettings& settings) {
  std::string parameters;
  parameters.reserve(4 * (CredentialLimit + 2) + 32);
  parameters += static_cast<char>(isc_dpb_version1);
  auto add = [&parameters](char tag, std::string_view value) {
    if (value.size() > CredentialLimit) throw LoadError::CredentialTooLong(CredentialLimit);
    parameters += tag;
    parameters += static_cast<char>(value.size());
    parameters += value;
  };
  if (settings.trusted) {
    parameters += static_cast<char>(isc_dpb_trusted_auth);
    parameters += static_cast<char>(0);
  } else {
    if (!settings.user.empty()) add(isc_dpb_user_name, settings.user);
    if (settings.password != nullptr) add(isc_dpb_password, settings.password->View());
  }
  add(isc_dpb_lc_ctype, "WIN1252");
  // The database's name is given in UTF-8 (see Session), whatever the connection's
  // character set, so that a path with accents reaches the file.
  parameters += static_cast<char>(isc_dpb_utf8_filename);
  parameters += static_cast<char>(0);
  return parameters;
}

// The load's transaction: it writes, sees what others committed, and reserves MEDICOS
// for protected writing from its start, so that no other program changes the table
// meanwhile and two loads never mix. It never waits inside the database: a hold of
// another program's is asked about again while the load's wait budget lasts (WaitBudget).
std::string TransactionParameters() {
  std::string parameters = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                            isc_tpb_nowait};
  parameters += static_cast<char>(isc_tpb_lock_write);
  parameters += static_cast<char>(schema::Table.size());
  parameters += schema::Table;
  parameters += static_cast<char>(isc_tpb_protected);
  return parameters;
}

// The number of rows of MEDICOS, as the load's transaction sees it.
std::uint64_t CountRows(Connection& connection) {
  detail::Statement count;
  count.Prepare(connection, "SELECT COUNT(*) FROM " + std::string(schema::Table));
  ISC_INT64 rows = 0;
  ISC_SHORT notNull = 0;
  detail::Variables result(1);
  result.Bind(0, SQL_INT64, &rows, sizeof rows, &notNull);
  count.Execute();
  count.Fetch(result);
  return static_cast<std::uint64_t>(rows);
}

// A value of a column given as a VARCHAR of at most `size` bytes: the bytes of the text.
std::string VaryingText(const char* data, std::size_t size) {
  ISC_USHORT length = 0;
  std::memcpy(&length, data, sizeof length);
  return std::string(data + sizeof length, std::min<std::size_t>(length, size));
}

// The database as it tells itself apart: the same whatever name or route reaches it.
// Nothing when it does not tell (the load goes on without it).
DatabaseIdentity IdentityOf(Connection& connection) {
  constexpr std::size_t FileSize = 255, CreatedSize = 32;
  char file[2 + FileSize] = {}, created[2 + CreatedSize] = {};
  ISC_SHORT fileNull = 0, createdNull = 0;
  detail::Variables result(2);
  result.Bind(0, SQL_VARYING, file, FileSize, &fileNull);
  result.Bind(1, SQL_VARYING, created, CreatedSize, &createdNull);
  detail::Statement asked;
  Status status;
  const bool told = asked.TryPrepare(connection,
                                     "SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME'), CAST(MON$CREATION_DATE AS "
                                     "VARCHAR(32)) FROM MON$DATABASE",
                                     status) &&
                    asked.TryExecute(nullptr, status) &&
                    asked.TryFetch(result, status) == detail::Statement::Fetched::Row;
  if (!told) {
    if (status.LostTheConnection()) detail::FailAsClassified(status);
    return {};
  }
  if (fileNull != 0 || createdNull != 0) return {};
  return {VaryingText(file, FileSize), VaryingText(created, CreatedSize)};
}

// Doctors of the register held back until the table's rows are all read off: a doctor
// who finds no row of theirs may be a renamed one, or take a register number a row that
// leaves still holds.
class WaitingDoctors {
 public:
  void Add(std::uint64_t line, schema::DoctorRow doctor) {
    doctors_.push_back({line, values_.size(), doctor.crm.size(), doctor.name.size()});
    values_.append(doctor.crm);
    values_.append(doctor.name);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Doctor& d : doctors_) {
      const std::string_view values(values_.data() + d.values, d.crmSize + d.nameSize);
      visit(d.line, schema::DoctorRow{values.substr(0, d.crmSize), values.substr(d.crmSize)});
    }
  }

 private:
  struct Doctor {
    std::uint64_t line;
    std::size_t values;
    std::size_t crmSize;
    std::size_t nameSize;
  };
  std::vector<Doctor> doctors_;
  std::string values_;
};

}  // namespace

std::uint64_t LeavingBound::For(std::uint64_t rows) const {
  if (!percent) return value;
  return std::max(atLeast, (rows * value + 99) / 100);
}

// Members go in the reverse of their order: the statements before the connection.
struct MedicosLoad::Session {
  Connection connection;
  LoadSettings settings;
  ChangeObserver* changes;
  WaitBudget budget;
  std::uint64_t rowsAtStart = 0;
  DatabaseIdentity identity;
  detail::ColumnSizes sizes;
  TableRows tableRows;  // replacing: the rows the table held
  // Replacing: the values of rows already left over at the last load (see LeftOverBefore).
  std::set<std::pair<std::string, std::string>> leftOverBefore;
  bool holdsBack = false;  // replacing a table with rows: new doctors wait for the table's rows
  WaitingDoctors waiting;
  LoadCounts counts;
  std::optional<BlockWriter> inserter;

  Session(const LoadSettings& loadSettings, ChangeObserver* observer)
      : connection(platform::Utf8FromFileName(loadSettings.database),
                   WipedParameters{ConnectionParameters(loadSettings)}.bytes),
        settings(loadSettings),
        changes(observer),
        budget(loadSettings.lockWaitSeconds) {
    settings.password = nullptr;  // the connection no longer needs it
  }

  // Starts the transaction that reserves MEDICOS, asking again while another program
  // holds the table and the budget lasts.
  void StartReserving() {
    for (;;) {
      Status status;
      if (connection.StartTransaction(TransactionParameters(), status)) return;
      if (!status.Busy()) detail::FailAsClassified(status);
      if (!budget.PauseBeforeRetry()) throw LoadError::Busy(budget.SecondsWaited(), status.Account());
    }
  }

  static void RefuseIfTooLong(std::string_view column, const std::optional<std::uint64_t>& size, std::string_view value,
                              std::uint64_t registerLine, std::string_view crm) {
    if (size && value.size() > *size)
      throw LoadError::TooLong(std::string(column), *size, value.size(), registerLine, std::string(crm));
  }

  void Insert(std::uint64_t registerLine, schema::DoctorRow doctor) {
    inserter->Put(registerLine, doctor.crm, {doctor.crm, doctor.name});
    ++counts.added;
    if (changes) changes->Added(doctor);
  }

  // The doctors held back: a renamed doctor takes the row left over with the same
  // register number (in the table's order), the others are new.
  void PairTheDoctorsHeldBack(std::vector<std::pair<TableRows::RowIndex, std::uint64_t>>& renames,
                              std::vector<std::uint64_t>& newcomers) {
    TableRows::LeftOver leftOver = tableRows.RowsLeftOver();
    std::uint64_t held = 0;
    waiting.ForEach([&](std::uint64_t, schema::DoctorRow doctor) {
      if (const std::optional<TableRows::RowIndex> row = leftOver.Next(doctor.crm)) {
        tableRows.Take(*row);
        renames.emplace_back(*row, held);
      } else {
        newcomers.push_back(held);
      }
      ++held;
    });
  }

  // The doctors this register takes away: the rows left over, less those that were left
  // over at the last load already.
  void RefuseTooManyLeaving() {
    std::uint64_t leaving = 0;
    tableRows.ForEachLeftOver([&](TableRows::RowIndex row) {
      const schema::DoctorRow doctor = tableRows.DoctorOf(row);
      if (!leftOverBefore.count({std::string(doctor.crm), std::string(doctor.name)})) ++leaving;
    });
    const std::uint64_t bound = settings.maxLeaving.For(rowsAtStart);
    if (leaving > bound) throw LoadError::TooManyLeaving(leaving, rowsAtStart, bound);
  }

  // Deletes the rows of doctors who left; a row another table refers to stays, with its records.
  void DeleteTheRowsLeft() {
    std::vector<std::size_t> stayed;
    detail::RowDeleter deleter(connection, budget, [&stayed](std::size_t place) { stayed.push_back(place); });
    tableRows.ForEachLeftOver([&](TableRows::RowIndex row) { deleter.Delete(tableRows.KeyOf(row)); });
    deleter.Finish();
    std::sort(stayed.begin(), stayed.end());
    std::size_t place = 0;
    tableRows.ForEachLeftOver([&](TableRows::RowIndex row) {
      const bool kept = std::binary_search(stayed.begin(), stayed.end(), place++);
      ++(kept ? counts.kept : counts.removed);
      if (changes) kept ? changes->Kept(tableRows.DoctorOf(row)) : changes->Removed(tableRows.DoctorOf(row));
    });
  }

  void Rename(const std::vector<std::pair<TableRows::RowIndex, std::uint64_t>>& renames,
              const std::vector<std::pair<std::uint64_t, schema::DoctorRow>>& held) {
    if (renames.empty()) return;
    BlockWriter renamer(connection, budget, &detail::RenamingText, {Carries::RowKey, Carries::Value});
    for (const auto& [row, doctor] : renames) {
      const auto& [line, newDoctor] = held[doctor];
      const TableRows::Key& key = tableRows.KeyOf(row);
      renamer.Put(line, newDoctor.crm, {std::string_view(key.data(), key.size()), newDoctor.name});
      ++counts.renamed;
      if (changes) changes->Renamed(tableRows.DoctorOf(row), newDoctor.name);
    }
    renamer.Finish();
  }

  // The table's rows against the doctors held back: renames paired, the bound kept, the
  // rows left deleted, then the renames and the newcomers sent.
  void Reconcile() {
    std::vector<std::pair<std::uint64_t, schema::DoctorRow>> held;
    waiting.ForEach([&held](std::uint64_t line, schema::DoctorRow doctor) { held.emplace_back(line, doctor); });
    std::vector<std::pair<TableRows::RowIndex, std::uint64_t>> renames;
    std::vector<std::uint64_t> newcomers;
    PairTheDoctorsHeldBack(renames, newcomers);
    RefuseTooManyLeaving();
    // The rows that leave go first, so that a register number or name they held is free
    // for the doctors that come.
    DeleteTheRowsLeft();
    Rename(renames, held);
    for (const std::uint64_t doctor : newcomers) Insert(held[doctor].first, held[doctor].second);
  }

  void Commit() {
    Status status;
    if (connection.Commit(status)) return;
    throw LoadError(status.LostTheConnection() ? LoadFailure::CommitUnknown : LoadFailure::NotKept, status.Account());
  }
};

MedicosLoad::MedicosLoad(const LoadSettings& settings, ChangeObserver* changes)
    : session_(std::make_unique<Session>(settings, changes)) {
  Session& s = *session_;
  s.StartReserving();
  s.identity = IdentityOf(s.connection);
  // A column too narrow for what every row gets is the table's matter, not a doctor's.
  s.sizes = detail::ReadColumnSizes(s.connection);
  if (s.sizes.speciality && *s.sizes.speciality < schema::Speciality.size()) {
    throw LoadError::TooLong(std::string(schema::SpecialityColumn), *s.sizes.speciality, schema::Speciality.size(), 0,
                             "");
  }
  if (settings.mode == LoadMode::Replace) {
    detail::ReadTable(s.connection, s.tableRows);
    s.rowsAtStart = s.tableRows.Size();
    s.holdsBack = s.rowsAtStart > 0;
  } else {
    s.rowsAtStart = CountRows(s.connection);
    if (settings.mode == LoadMode::IntoEmptyTable && s.rowsAtStart > 0) throw LoadError::NotEmpty(s.rowsAtStart);
  }
  s.inserter.emplace(s.connection, s.budget, &detail::InsertingText,
                     std::vector<Carries>{Carries::Value, Carries::Value});
}

MedicosLoad::~MedicosLoad() = default;

void MedicosLoad::Add(std::uint64_t registerLine, schema::DoctorRow doctor) {
  Session& s = *session_;
  // A value longer than its column is refused before it is sent; each of the register's
  // bytes is one character in the database.
  s.RefuseIfTooLong(schema::CrmColumn, s.sizes.crm, doctor.crm, registerLine, doctor.crm);
  s.RefuseIfTooLong(schema::NameColumn, s.sizes.name, doctor.name, registerLine, doctor.crm);
  if (s.settings.mode == LoadMode::Replace && s.tableRows.Claim(doctor)) {
    ++s.counts.unchanged;
    return;
  }
  if (s.holdsBack) {
    s.waiting.Add(registerLine, doctor);
    return;
  }
  s.Insert(registerLine, doctor);
}

void MedicosLoad::LeftOverBefore(schema::DoctorRow doctor) {
  session_->leftOverBefore.emplace(doctor.crm, doctor.name);
}

void MedicosLoad::Finish() {
  Session& s = *session_;
  if (s.holdsBack) s.Reconcile();
  // The statements go before the commit, so that nothing of the load is held after it.
  s.inserter->Finish();
}

void MedicosLoad::Commit() { session_->Commit(); }

void MedicosLoad::RollBack() { session_->connection.RollBack(); }

std::uint64_t MedicosLoad::RowsAtStart() const { return session_->rowsAtStart; }

const DatabaseIdentity& MedicosLoad::Identity() const { return session_->identity; }

LoadCounts MedicosLoad::Counts() const { return session_->counts; }

std::uint64_t MedicosLoad::RowsAfter() const {
  const Session& s = *session_;
  if (s.settings.mode != LoadMode::Replace) return s.rowsAtStart + s.counts.added;
  if (!s.holdsBack) return s.counts.added;
  return s.counts.unchanged + s.counts.renamed + s.counts.kept + s.counts.added;
}

std::uint64_t MedicosLoad::RowsHoldingAtStart(schema::DoctorRow doctor) const {
  return session_->tableRows.Holding(doctor);
}

std::uint64_t MedicosLoad::RowsKeptHolding(schema::DoctorRow doctor) const {
  return session_->tableRows.ClaimedHolding(doctor);
}

}  // namespace database
