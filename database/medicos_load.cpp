#include "database/medicos_load.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "database/detail/connection.h"
#include "database/detail/row_block.h"
#include "database/detail/table_reading.h"
#include "database/detail/table_rows.h"
#include "platform/code_page.h"
#include "schema/medicos_row.h"

namespace database {

namespace {

using detail::Client;
using detail::Connection;
using detail::RowBlock;
using detail::Status;
using detail::TableRows;

constexpr std::size_t SlotSize = detail::ValueSlot::Size(schema::ValueLimit);
constexpr std::size_t SlotsPerRow = 2;  // CRM, NOME

// The parameter block of a connection: user, password and character set.
std::string ConnectionParameters(const LoadSettings& settings) {
  std::string parameters(1, static_cast<char>(isc_dpb_version1));
  auto add = [&parameters](char tag, std::string_view value) {
    if (value.size() > 255) {
      throw LoadError(LoadFailure::LoginRefused, {"a user name or password is longer than 255 bytes", 0, ""});
    }
    parameters += tag;
    parameters += static_cast<char>(value.size());
    parameters += value;
  };
  if (!settings.user.empty()) add(isc_dpb_user_name, settings.user);
  if (settings.password) add(isc_dpb_password, *settings.password);
  add(isc_dpb_lc_ctype, "WIN1252");
  // The database's name is given in UTF-8 (see Session), whatever the connection's
  // character set, so that a path with accents reaches the file.
  parameters += static_cast<char>(isc_dpb_utf8_filename);
  parameters += static_cast<char>(0);
  return parameters;
}

// The load's transaction: it writes, sees what others committed, and reserves MEDICOS
// for protected writing from its start, so that no other program changes the table
// meanwhile and two loads never mix; it waits for others at most `lockWaitSeconds`.
std::string TransactionParameters(int lockWaitSeconds) {
  std::string parameters = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
  if (lockWaitSeconds > 0) {
    parameters += static_cast<char>(isc_tpb_wait);
    parameters += static_cast<char>(isc_tpb_lock_timeout);
    parameters += static_cast<char>(4);
    for (int shift = 0; shift < 32; shift += 8) parameters += static_cast<char>((lockWaitSeconds >> shift) & 0xFF);
  } else {
    parameters += static_cast<char>(isc_tpb_nowait);
  }
  parameters += static_cast<char>(isc_tpb_lock_write);
  parameters += static_cast<char>(schema::Table.size());
  parameters += schema::Table;
  parameters += static_cast<char>(isc_tpb_protected);
  return parameters;
}

// What a refusal of the table (rather than of one doctor) is.
LoadFailure TableFailure(const Status& status) {
  if (status.LostTheConnection()) return LoadFailure::ConnectionLost;
  if (status.Holds(isc_no_priv)) return LoadFailure::NoRights;
  if (status.Holds(isc_lock_conflict) || status.Holds(isc_lock_timeout) || status.Holds(isc_deadlock))
    return LoadFailure::TableBusy;
  return LoadFailure::TableUnusable;
}

// The number of rows of MEDICOS, as the load's transaction sees it.
std::uint64_t CountRows(Connection& connection) {
  detail::Statement count;
  Status status;
  if (!count.Prepare(connection, "SELECT COUNT(*) FROM " + std::string(schema::Table), status)) {
    throw LoadError(TableFailure(status), status.Account());
  }
  ISC_INT64 rows = 0;
  ISC_SHORT notNull = 0;
  detail::Variables result(1);
  result.Bind(0, SQL_INT64, &rows, sizeof rows, &notNull);
  if (Client().execute(status.Vector(), connection.Transaction(), count.Handle(), SQL_DIALECT_V6, nullptr) != 0 ||
      Client().fetch(status.Vector(), count.Handle(), SQL_DIALECT_V6, result.Descriptor()) != 0) {
    throw LoadError(TableFailure(status), status.Account());
  }
  return static_cast<std::uint64_t>(rows);
}

// Doctors of the register held back until the rows that left are deleted: a doctor whose
// register number another row still holds (a changed name, say) then finds it gone.
class WaitingDoctors {
 public:
  void Add(std::uint64_t line, std::string_view crm, std::string_view name) {
    doctors_.push_back({line, values_.size(), crm.size(), name.size()});
    values_.append(crm);
    values_.append(name);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Doctor& d : doctors_) {
      visit(d.line, std::string_view(values_).substr(d.values, d.crmSize),
            std::string_view(values_).substr(d.values + d.crmSize, d.nameSize));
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

// Members go in the reverse of their order: the statements before the connection.
struct MedicosLoad::Session {
  Connection connection;
  LoadMode mode;
  ChangeObserver* changes;
  std::uint64_t rowsAtStart = 0;
  detail::ColumnSizes sizes;
  TableRows tableRows;     // replacing: the rows the table held
  bool holdsBack = false;  // replacing a table with rows: new doctors wait for the deletes
  WaitingDoctors waiting;
  LoadCounts counts;
  std::vector<char> slots = std::vector<char>(RowsPerBlock * SlotsPerRow * SlotSize);
  std::array<std::uint64_t, RowsPerBlock> lines{};
  std::size_t pending = 0;
  RowBlock full;
  RowBlock single;  // finds which doctor of a refused block the database refuses
  RowBlock tail;    // the doctors after the last full block

  Session(const LoadSettings& settings, ChangeObserver* observer)
      : connection(platform::Utf8FromFileName(settings.database), ConnectionParameters(settings)),
        mode(settings.mode),
        changes(observer) {}

  char* SlotsOf(std::size_t row) { return slots.data() + row * SlotsPerRow * SlotSize; }

  static void RefuseIfTooLong(std::string_view column, const std::optional<std::uint64_t>& size, std::string_view value,
                              std::uint64_t registerLine, std::string_view crm) {
    if (size && value.size() > *size)
      throw LoadError::TooLong(std::string(column), *size, value.size(), registerLine, std::string(crm));
  }

  void Prepare(RowBlock& block, std::size_t rows) {
    Status status;
    if (!block.Prepare(connection, rows, status)) throw LoadError(TableFailure(status), status.Account());
  }

  void Insert(std::uint64_t registerLine, std::string_view crm, std::string_view name) {
    char* slot = SlotsOf(pending);
    for (const std::string_view value : {crm, name}) {
      const auto length = static_cast<ISC_SHORT>(value.size());
      std::memcpy(slot, &length, sizeof length);
      if (!value.empty()) std::memcpy(slot + sizeof length, value.data(), value.size());
      slot += SlotSize;
    }
    lines[pending++] = registerLine;
    ++counts.added;
    if (changes) changes->Added(crm, name);
    if (pending == RowsPerBlock) Send(full);
  }

  void Send(RowBlock& block) {
    block.ReadFrom(SlotsOf(0));
    Status status;
    if (!block.Execute(connection, status)) FindTheRefusedDoctor(status);
    pending = 0;
  }

  // A refused block says only that one of its doctors was refused: they are sent again
  // one by one until the database names the one it refuses. The load then ends.
  [[noreturn]] void FindTheRefusedDoctor(const Status& blockStatus) {
    const LoadFailure failure = TableFailure(blockStatus);
    if (failure != LoadFailure::TableUnusable) throw LoadError(failure, blockStatus.Account());
    if (!single.Prepared()) Prepare(single, 1);
    for (std::size_t row = 0; row < pending; ++row) {
      char* const values = SlotsOf(row);
      single.ReadFrom(values);
      Status status;
      if (!single.Execute(connection, status)) {
        if (TableFailure(status) != LoadFailure::TableUnusable) throw LoadError(TableFailure(status), status.Account());
        ISC_SHORT length = 0;
        std::memcpy(&length, values, sizeof length);
        throw LoadError(lines[row], std::string(values + sizeof length, static_cast<std::size_t>(length)),
                        status.Account());
      }
    }
    throw LoadError(LoadFailure::Stopped, blockStatus.Account());
  }

  // Deletes the rows no doctor claimed. Rows that another table refers to stay, and stop
  // the load with the doctors they hold and the constraint that keeps them.
  void DeleteUnclaimedRows() {
    detail::RowDeleter deleter(connection);
    tableRows.ForEachUnclaimed(
        [&](const TableRows::Key& key, std::string_view, std::string_view) { deleter.Delete(key); });
    std::vector<TableRows::Key> stayed = deleter.Finish();
    if (!stayed.empty()) RefuseReferencedRows(deleter, stayed);
    tableRows.ForEachUnclaimed([&](const TableRows::Key&, std::string_view crm, std::string_view name) {
      ++counts.removed;
      if (changes) changes->Removed(crm, name);
    });
  }

  [[noreturn]] void RefuseReferencedRows(detail::RowDeleter& deleter, std::vector<TableRows::Key>& stayed) {
    const LoadError::Account refusal = deleter.RefusalOf(stayed.front());
    std::sort(stayed.begin(), stayed.end());
    std::vector<LoadError::Doctor> named;
    tableRows.ForEachUnclaimed([&](const TableRows::Key& key, std::string_view crm, std::string_view name) {
      if (named.size() < ReferencedDoctorsNamed && std::binary_search(stayed.begin(), stayed.end(), key))
        named.push_back({std::string(crm), std::string(name)});
    });
    throw LoadError::Referenced(std::move(named), stayed.size(), refusal);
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
  Status status;
  if (!s.connection.StartTransaction(TransactionParameters(settings.lockWaitSeconds), status)) {
    throw LoadError(TableFailure(status), status.Account());
  }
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
  s.Prepare(s.full, RowsPerBlock);
}

MedicosLoad::~MedicosLoad() = default;

void MedicosLoad::Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) {
  Session& s = *session_;
  // A value longer than its column is refused before it is sent; each of the register's
  // bytes is one character in the database.
  s.RefuseIfTooLong(schema::CrmColumn, s.sizes.crm, crm, registerLine, crm);
  s.RefuseIfTooLong(schema::NameColumn, s.sizes.name, name, registerLine, crm);
  if (s.mode == LoadMode::Replace && s.tableRows.Claim(crm, name)) {
    ++s.counts.unchanged;
    return;
  }
  if (s.holdsBack) {
    s.waiting.Add(registerLine, crm, name);
    return;
  }
  s.Insert(registerLine, crm, name);
}

void MedicosLoad::Commit() {
  Session& s = *session_;
  if (s.mode == LoadMode::Replace) s.DeleteUnclaimedRows();
  s.waiting.ForEach(
      [&s](std::uint64_t line, std::string_view crm, std::string_view name) { s.Insert(line, crm, name); });
  if (s.pending > 0) {
    s.Prepare(s.tail, s.pending);
    s.Send(s.tail);
  }
  // The statements go before the commit, so that nothing of the load is held after it.
  s.full.Free();
  s.single.Free();
  s.tail.Free();
  s.Commit();
}

std::uint64_t MedicosLoad::RowsAtStart() const { return session_->rowsAtStart; }

LoadCounts MedicosLoad::Counts() const { return session_->counts; }

}  // namespace database
