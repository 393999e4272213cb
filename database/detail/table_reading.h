#pragma once

#include <cstdint>
#include <optional>

#include "database/detail/connection.h"
#include "database/detail/table_rows.h"

// What a load reads of MEDICOS before it changes it: the sizes of its columns, and for a
// reload every row, once.
namespace database::detail {

// How many characters each of MEDICOS's three columns holds; nothing for a column that is
// not text (its values are converted, and the database says what it refuses).
struct ColumnSizes {
  std::optional<std::uint64_t> crm;
  std::optional<std::uint64_t> name;
  std::optional<std::uint64_t> speciality;
};

// The sizes of MEDICOS's columns, as the database's own tables describe them.
ColumnSizes ReadColumnSizes(Connection& connection);

// Reads every row of MEDICOS, as the load's transaction sees it, into `rows`: its key and
// its register number and name. A value that cannot be given in Windows-1252 in at most
// 200 bytes (or is missing) makes the row one that no doctor of the register can match.
void ReadTable(Connection& connection, TableRows& rows);

}  // namespace database::detail
