#include "database/detail/table_reading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "schema/medicos_row.h"

namespace database::detail {

namespace {

constexpr std::size_t KeySize = sizeof(TableRows::Key);
// A value of another type than text (a number, say) read as text: its longest form.
constexpr std::size_t OtherValueRoom = 64;

// One fetched column: a VARCHAR's length and bytes.
class VaryingColumn {
 public:
  explicit VaryingColumn(std::size_t room) : bytes_(sizeof(ISC_SHORT) + room) {}
  void* Data() { return bytes_.data(); }
  std::size_t Room() const { return bytes_.size() - sizeof(ISC_SHORT); }
  ISC_SHORT* NullFlag() { return &null_; }
  // The value, or nothing when NULL or longer than a doctor's value can be.
  std::optional<std::string_view> Value() const {
    if (null_ < 0) return std::nullopt;
    ISC_SHORT length = 0;
    std::memcpy(&length, bytes_.data(), sizeof length);
    const std::string_view value(bytes_.data() + sizeof length, static_cast<std::size_t>(length));
    if (WithoutPadding(value).size() > schema::ValueLimit) return std::nullopt;
    return value;
  }

 private:
  std::vector<char> bytes_;
  ISC_SHORT null_ = 0;
};

// Room for a column as the database describes it: text as long as it may be, anything
// else as long as its text form.
std::size_t RoomFor(const XSQLVAR& described) {
  const short type = static_cast<short>(described.sqltype & ~1);
  if (type == SQL_TEXT || type == SQL_VARYING)
    return std::max<std::size_t>(1, static_cast<std::size_t>(described.sqllen));
  return OtherValueRoom;
}

// The plain reading: the table's rows as they are, in the connection's Windows-1252. The
// whole reading fails when one value cannot be given so (a character the code page
// lacks): `false`, and the rows read are dropped.
bool ReadPlainly(Connection& connection, TableRows& rows) {
  Statement reading;
  reading.Prepare(connection, "SELECT RDB$DB_KEY, " + std::string(schema::CrmColumn) + ", " +
                                  std::string(schema::NameColumn) + " FROM " + std::string(schema::Table));
  Variables columns(3);
  reading.DescribeColumns(columns);
  TableRows::Key key{};
  ISC_SHORT keyNull = 0;
  VaryingColumn crm(RoomFor(columns[1])), name(RoomFor(columns[2]));
  columns.Bind(0, SQL_TEXT, key.data(), KeySize, &keyNull);
  columns.Bind(1, SQL_VARYING, crm.Data(), crm.Room(), crm.NullFlag());
  columns.Bind(2, SQL_VARYING, name.Data(), name.Room(), name.NullFlag());
  reading.Execute();
  for (;;) {
    Status status;
    const Statement::Fetched fetched = reading.TryFetch(columns, status);
    if (fetched == Statement::Fetched::End) break;
    if (fetched == Statement::Fetched::Failed) {
      if (status.Classified() != LoadFailure::TableUnusable) FailAsClassified(status);
      rows = TableRows();
      return false;
    }
    rows.Add(key, crm.Value(), name.Value());
  }
  return true;
}

// The careful reading, row by row inside the database: a value that cannot be given in
// Windows-1252 in at most 200 bytes comes back empty-handed (NULL), and only its row is
// the worse for it. Slower: a handler runs for each value.
std::string CarefulReadingText() {
  const std::string table(schema::Table), limit = std::to_string(schema::ValueLimit);
  const std::string value = " VARCHAR(" + limit + ") CHARACTER SET WIN1252";
  auto column = [&table](std::string_view name) { return "TYPE OF COLUMN " + table + "." + std::string(name); };
  auto given = [](const char* into, const char* from) {
    return std::string("    BEGIN ") + into + " = " + from + "; WHEN ANY DO " + into + " = NULL; END\n";
  };
  return "EXECUTE BLOCK RETURNS (ROW_KEY CHAR(8) CHARACTER SET OCTETS, CRM_VALUE" + value + ", NAME_VALUE" + value +
         ") AS\n" + "DECLARE VARIABLE C " + column(schema::CrmColumn) + ";\n" + "DECLARE VARIABLE N " +
         column(schema::NameColumn) + ";\n" + "BEGIN\n  FOR SELECT RDB$DB_KEY, " + std::string(schema::CrmColumn) +
         ", " + std::string(schema::NameColumn) + " FROM " + table + " INTO :ROW_KEY, :C, :N DO\n  BEGIN\n" +
         "    CRM_VALUE = NULL; NAME_VALUE = NULL;\n" + given("CRM_VALUE", "C") + given("NAME_VALUE", "N") +
         "    SUSPEND;\n  END\nEND";
}

void ReadCarefully(Connection& connection, TableRows& rows) {
  Statement reading;
  reading.Prepare(connection, CarefulReadingText());
  Variables columns(3);
  reading.DescribeColumns(columns);
  TableRows::Key key{};
  ISC_SHORT keyNull = 0;
  VaryingColumn crm(schema::ValueLimit), name(schema::ValueLimit);
  columns.Bind(0, SQL_TEXT, key.data(), KeySize, &keyNull);
  columns.Bind(1, SQL_VARYING, crm.Data(), crm.Room(), crm.NullFlag());
  columns.Bind(2, SQL_VARYING, name.Data(), name.Room(), name.NullFlag());
  reading.Execute();
  while (reading.Fetch(columns)) rows.Add(key, crm.Value(), name.Value());
}

}  // namespace

ColumnSizes ReadColumnSizes(Connection& connection) {
  Statement reading;
  reading.Prepare(connection,
                  "SELECT CAST(TRIM(RF.RDB$FIELD_NAME) AS VARCHAR(63) CHARACTER SET OCTETS), F.RDB$CHARACTER_LENGTH "
                  "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$RELATION_NAME = '" +
                      std::string(schema::Table) + "'");
  struct {
    ISC_SHORT length;
    char bytes[63];
  } name{};
  ISC_LONG characters = 0;
  ISC_SHORT nulls[2] = {};
  Variables columns(2);
  columns.Bind(0, SQL_VARYING, &name, sizeof name.bytes, &nulls[0]);
  columns.Bind(1, SQL_LONG, &characters, sizeof characters, &nulls[1]);
  reading.Execute();
  ColumnSizes sizes;
  while (reading.Fetch(columns)) {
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
  if (!ReadPlainly(connection, rows)) ReadCarefully(connection, rows);
  rows.Index();
}

}  // namespace database::detail
