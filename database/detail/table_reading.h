#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/detail/connection.h"
#include "database/detail/table_rows.h"

// What a reload does with the rows MEDICOS held: read them once, and delete those no
// doctor of the register claimed, by each row's own identity.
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

// Reads every row of MEDICOS, as the load's transaction sees it, into `rows`. A value that
// cannot be given in Windows-1252 in at most 200 bytes (or is missing) makes the row one
// that no doctor of the register can match.
void ReadTable(Connection& connection, TableRows& rows);

// Deletes rows by their keys, a block of them at a time. A row that another table still
// refers to stays, and is told; every other failure raises LoadError.
class RowDeleter {
 public:
  explicit RowDeleter(Connection& connection);
  RowDeleter(const RowDeleter&) = delete;
  RowDeleter& operator=(const RowDeleter&) = delete;

  void Delete(const TableRows::Key& key);
  // Deletes the keys still waiting; the keys of the rows that stayed, in the order given.
  std::vector<TableRows::Key> Finish();
  // Firebird's account of the refusal of `key`'s deletion: it names the constraint.
  LoadError::Account RefusalOf(const TableRows::Key& key);

  static constexpr std::size_t KeysPerBlock = 100;

 private:
  void Send();

  Connection& connection_;
  Statement block_;
  Variables parameters_;    // the block's keys
  Variables stayedColumn_;  // the place of a key whose row stayed
  ISC_SHORT stayedPlace_ = 0;
  ISC_SHORT stayedNull_ = 0;
  std::vector<TableRows::Key> pending_;
  std::vector<TableRows::Key> stayed_;
};

}  // namespace database::detail
