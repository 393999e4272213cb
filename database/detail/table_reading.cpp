/*
 * Reads the table's column sizes and rows, and deletes rows by RDB$DB_KEY, all in the transaction
 * of the connection it is given. ReadTable fetches the rows through an EXECUTE BLOCK into a
 * TableRows and indexes them once all are in. RowDeleter gathers keys, sends them in blocks of
 * fixed size and collects those whose rows a foreign key keeps; Finish must follow the last
 * Delete, or the keys still waiting are not sent. Database failures become LoadError, except in
 * RefusalOf, which returns the account instead.
 */
#include "database/detail/table_reading.h"

#include <cstring>

#include "schema/medicos_row.h"

namespace database::detail {

namespace {

constexpr std::size_t KeySize = sizeof(TableRows::Key);

// What a refusal of the table is, when reading or deleting.
LoadFailure FailureOf(const Status& status) {
  // The connection is tested first, since a vector can hold several codes and a lost connection
  // must not pass for a fault of the table.
  if (status.LostTheConnection()) return LoadFailure::ConnectionLost;
  if (status.Holds(isc_no_priv)) return LoadFailure::NoRights;
  if (status.Holds(isc_lock_conflict) || status.Holds(isc_lock_timeout) || status.Holds(isc_deadlock))
    return LoadFailure::TableBusy;
  return LoadFailure::TableUnusable;
}

[[noreturn]] void Fail(const Status& status) { throw LoadError(FailureOf(status), status.Account()); }

// Each row with its key and its values in Windows-1252 where they can be given so: a
// value that cannot (a character the code page lacks, more than 200 bytes) or is missing
// comes back empty-handed (NULL), and its row matches no doctor.
std::string ReadingText() {
  const std::string table(schema::Table), limit = std::to_string(schema::ValueLimit);
  const std::string value = " VARCHAR(" + limit + ") CHARACTER SET WIN1252";
  auto column = [&table](std::string_view name) { return "TYPE OF COLUMN " + table + "." + std::string(name); };
  auto given = [](const char* into, const char* from) {
    return std::string("    BEGIN ") + into + " = " + from + "; WHEN ANY DO " + into + " = NULL; END\n";
  };
  // Each row is first selected into variables of the columns' own types, so the SELECT itself
  // converts nothing. The conversion happens in the assignments, each in a block with its own WHEN
  // ANY: a value that fails becomes NULL and the other two are still given, where otherwise one
  // bad value would end the whole reading.
  return "EXECUTE BLOCK RETURNS (ROW_KEY CHAR(8) CHARACTER SET OCTETS, CRM_VALUE" + value + ", NAME_VALUE" + value +
         ", SPECIALITY_VALUE" + value + ") AS\n" + "DECLARE VARIABLE C " + column(schema::CrmColumn) + ";\n" +
         "DECLARE VARIABLE N " + column(schema::NameColumn) + ";\n" + "DECLARE VARIABLE E " +
         column(schema::SpecialityColumn) + ";\n" + "BEGIN\n  FOR SELECT RDB$DB_KEY, " + std::string(schema::Columns) +
         " FROM " + table + " INTO :ROW_KEY, :C, :N, :E DO\n  BEGIN\n" +
         "    CRM_VALUE = NULL; NAME_VALUE = NULL; SPECIALITY_VALUE = NULL;\n" + given("CRM_VALUE", "C") +
         given("NAME_VALUE", "N") + given("SPECIALITY_VALUE", "E") + "    SUSPEND;\n  END\nEND";
}

// One fetched column: a VARCHAR's bytes, or nothing when NULL.
struct Varying {
  ISC_SHORT length;
  char bytes[schema::ValueLimit];
};

std::string_view ValueOf(const Varying& value, ISC_SHORT nullIndicator) {
  // NULL and an empty string both come out as an empty view, so a caller that must tell them apart
  // has to look at the indicator.
  if (nullIndicator < 0) return {};
  return {value.bytes, static_cast<std::size_t>(value.length)};
}

// The statement that deletes KeysPerBlock rows by their keys and returns the places of
// those another table still refers to, which stay.
std::string DeletingText() {
  const std::string table(schema::Table);
  std::string parameters, deletes;
  for (std::size_t i = 0; i < RowDeleter::KeysPerBlock; ++i) {
    const std::string n = std::to_string(i);
    if (i > 0) parameters += ", ";
    parameters += "K" + n + " CHAR(8) CHARACTER SET OCTETS = ?";
    // Each DELETE has a block of its own, so a foreign key error undoes that one deletion and the
    // next still runs. For place 2 the handler sets STAYED to 2 and SUSPEND hands it out as a row.
    // Any other error is not caught and fails the statement.
    deletes += "  BEGIN DELETE FROM " + table + " WHERE RDB$DB_KEY = :K" + n +
               "; WHEN GDSCODE FOREIGN_KEY DO BEGIN STAYED = " + n + "; SUSPEND; END END\n";
  }
  return "EXECUTE BLOCK (" + parameters + ") RETURNS (STAYED SMALLINT) AS BEGIN\n" + deletes + "END";
}

}  // namespace

ColumnSizes ReadColumnSizes(Connection& connection) {
  Statement reading;
  Status status;
  // The system tables pad names with blanks, so the name is trimmed to compare equal to the
  // schema's constants. Without any matching row the loop below ends at once and all sizes stay
  // unset.
  const std::string text =
      "SELECT CAST(TRIM(RF.RDB$FIELD_NAME) AS VARCHAR(63) CHARACTER SET OCTETS), F.RDB$CHARACTER_LENGTH "
      "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
      "WHERE RF.RDB$RELATION_NAME = '" +
      std::string(schema::Table) + "'";
  if (!reading.Prepare(connection, text, status)) Fail(status);
  struct {
    ISC_SHORT length;
    char bytes[63];
  } name{};
  ISC_LONG characters = 0;
  ISC_SHORT nulls[2] = {};
  Variables columns(2);
  columns.Bind(0, SQL_VARYING, &name, sizeof name.bytes, &nulls[0]);
  columns.Bind(1, SQL_LONG, &characters, sizeof characters, &nulls[1]);
  if (Client().execute(status.Vector(), connection.Transaction(), reading.Handle(), SQL_DIALECT_V6, nullptr) != 0) {
    Fail(status);
  }
  ColumnSizes sizes;
  for (;;) {
    const ISC_STATUS fetched = Client().fetch(status.Vector(), reading.Handle(), SQL_DIALECT_V6, columns.Descriptor());
    // The client's fetch returns 100 at the end of the rows, 0 for a row and anything else for an
    // error.
    if (fetched == 100) break;
    if (fetched != 0) Fail(status);
    // RDB$CHARACTER_LENGTH is NULL for a column that is not text; skipping it leaves its size
    // unset, which means no limit to check.
    if (nulls[1] < 0 || characters < 0) continue;
    const std::string_view column(name.bytes, static_cast<std::size_t>(name.length));
    const auto size = static_cast<std::uint64_t>(characters);
    if (column == schema::CrmColumn) sizes.crm = size;
    if (column == schema::NameColumn) sizes.name = size;
    if (column == schema::SpecialityColumn) sizes.speciality = size;
  }
  return sizes;
}

void ReadTable(Connection& connection, TableRows& rows) {
  Statement reading;
  Status status;
  if (!reading.Prepare(connection, ReadingText(), status)) Fail(status);
  TableRows::Key key{};
  Varying values[3] = {};
  ISC_SHORT nulls[4] = {};
  Variables columns(4);
  // Describe comes before the binding: it fills in the descriptor that the Bind calls then adjust.
  if (Client().describe(status.Vector(), reading.Handle(), SQLDA_VERSION1, columns.Descriptor()) != 0) Fail(status);
  // The block's columns as it declares them, each character set kept as described.
  columns.Bind(0, SQL_TEXT, key.data(), KeySize, &nulls[0]);
  // The key has column 0 and indicator 0, so value i belongs to column and indicator i + 1: the
  // name is values[1] with nulls[2].
  for (std::size_t i = 0; i < 3; ++i) columns.Bind(i + 1, SQL_VARYING, &values[i], schema::ValueLimit, &nulls[i + 1]);
  if (Client().execute(status.Vector(), connection.Transaction(), reading.Handle(), SQL_DIALECT_V6, nullptr) != 0) {
    Fail(status);
  }
  for (;;) {
    const ISC_STATUS fetched = Client().fetch(status.Vector(), reading.Handle(), SQL_DIALECT_V6, columns.Descriptor());
    if (fetched == 100) break;
    if (fetched != 0) Fail(status);
    const std::string_view crm = ValueOf(values[0], nulls[1]);
    const std::string_view name = ValueOf(values[1], nulls[2]);
    const std::string_view speciality = ValueOf(values[2], nulls[3]);
    // The indicators are tested as well as the speciality, because a NULL number or name would
    // look like an empty one here.
    const bool doctor = nulls[1] >= 0 && nulls[2] >= 0 && nulls[3] >= 0 && speciality == schema::Speciality;
    // Rows that cannot match are added too, so that they are counted and turn up among the
    // unclaimed. Add copies the values, as the next fetch overwrites these buffers.
    rows.Add(key, crm, name, doctor);
  }
  rows.Index();
}

RowDeleter::RowDeleter(Connection& connection) : connection_(connection), parameters_(KeysPerBlock), stayedColumn_(1) {
  Status status;
  if (!block_.Prepare(connection_, DeletingText(), status)) Fail(status);
  if (Client().describeBind(status.Vector(), block_.Handle(), SQLDA_VERSION1, parameters_.Descriptor()) != 0) {
    Fail(status);
  }
  // The descriptor keeps the addresses of two members, which is why the object must not be copied
  // or moved.
  stayedColumn_.Bind(0, SQL_SHORT, &stayedPlace_, sizeof stayedPlace_, &stayedNull_);
  pending_.reserve(KeysPerBlock);
}

void RowDeleter::Delete(const TableRows::Key& key) {
  pending_.push_back(key);
  if (pending_.size() == KeysPerBlock) Send();
}

// Sends the last, partly filled block: of 250 keys, Delete has sent 200 and 50 are left for here.
// The block is freed and the list moved out, so no Delete may follow; RefusalOf still works, as it
// prepares its own statement.
std::vector<TableRows::Key> RowDeleter::Finish() {
  if (!pending_.empty()) Send();
  block_.Free();
  return std::move(stayed_);
}

// Sends a block of keys; the places left over take a key that names no row.
void RowDeleter::Send() {
  static ISC_SHORT notNull = 0;
  static const TableRows::Key noRow{};
  for (std::size_t i = 0; i < KeysPerBlock; ++i) {
    // The statement has a fixed number of parameters, so all must be bound even when fewer keys
    // wait. The addresses point into pending_, which must not change before the call below.
    parameters_.Bind(i, SQL_TEXT, i < pending_.size() ? pending_[i].data() : noRow.data(), KeySize, &notNull);
  }
  Status status;
  if (Client().execute(status.Vector(), connection_.Transaction(), block_.Handle(), SQL_DIALECT_V6,
                       parameters_.Descriptor()) != 0) {
    Fail(status);
  }
  // Fetching has to go on to the end even if no place is of interest: the block pauses at each
  // SUSPEND, and the deletes after it run only when the next row is asked for.
  for (;;) {
    const ISC_STATUS fetched =
        Client().fetch(status.Vector(), block_.Handle(), SQL_DIALECT_V6, stayedColumn_.Descriptor());
    if (fetched == 100) break;
    if (fetched != 0) Fail(status);
    // The place is an index into this block's keys, so pending_ may be cleared only after the last
    // fetch. Places beyond the waiting keys are fillers and are passed over.
    if (stayedPlace_ >= 0 && static_cast<std::size_t>(stayedPlace_) < pending_.size())
      stayed_.push_back(pending_[static_cast<std::size_t>(stayedPlace_)]);
  }
  // The block's cursor is closed, so that the next block can be sent.
  if (Client().freeStatement(status.Vector(), block_.Handle(), DSQL_close) != 0) Fail(status);
  pending_.clear();
}

// Repeats the deletion by itself, without a handler, because the block catches the foreign key
// error and returns just a place. The result of execute is not tested: the status it fills is the
// answer. A failed preparation gives its own account instead.
LoadError::Account RowDeleter::RefusalOf(const TableRows::Key& key) {
  Statement alone;
  Status status;
  const std::string text = "DELETE FROM " + std::string(schema::Table) + " WHERE RDB$DB_KEY = ?";
  if (!alone.Prepare(connection_, text, status)) return status.Account();
  ISC_SHORT notNull = 0;
  Variables parameter(1);
  parameter.Bind(0, SQL_TEXT, key.data(), KeySize, &notNull);
  Client().execute(status.Vector(), connection_.Transaction(), alone.Handle(), SQL_DIALECT_V6, parameter.Descriptor());
  return status.Account();
}

}  // namespace database::detail
