#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "database/detail/firebird_client.h"
#include "database/detail/status.h"

namespace database::detail {

// A connection to the database, let go when the object goes: a transaction not committed
// is rolled back first. Statements of the connection must be freed before it goes.
class Connection {
 public:
  // `parameters`: the connection's parameter block (user, password, character set).
  Connection(const std::string& database, const std::string& parameters);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Starts the connection's one transaction; false, with `status` telling why, when the
  // database does not start it.
  bool StartTransaction(const std::string& parameters, Status& status);
  // Commits the transaction; false, with `status` telling why, when it is not confirmed.
  bool Commit(Status& status);

  isc_db_handle* Database() { return &database_; }
  isc_tr_handle* Transaction() { return &transaction_; }

 private:
  isc_db_handle database_ = 0;
  isc_tr_handle transaction_ = 0;
};

// A prepared statement of a connection, freed when the object goes.
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // False, with `status` telling why, when the database cannot take the statement.
  bool Prepare(Connection& connection, const std::string& text, Status& status);
  bool Prepared() const { return handle_ != 0; }
  isc_stmt_handle* Handle() { return &handle_; }
  // Lets the statement go now, before its connection does.
  void Free();

 private:
  isc_stmt_handle handle_ = 0;
};

// A statement's columns or parameters as Firebird exchanges them (an XSQLDA of `count`
// variables), each pointed at storage of the program's own.
class Variables {
 public:
  explicit Variables(std::size_t count);

  XSQLDA* Descriptor() { return descriptor_; }
  XSQLVAR& operator[](std::size_t index) { return descriptor_->sqlvar[index]; }
  // Points a variable at `data`, of Firebird's `type` (nullable) and `length` bytes, its
  // NULL flag at `indicator`.
  void Bind(std::size_t index, short type, const void* data, std::size_t length, ISC_SHORT* indicator);

 private:
  std::unique_ptr<char[]> storage_;
  XSQLDA* descriptor_;
};

}  // namespace database::detail
