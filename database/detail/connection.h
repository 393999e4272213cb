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
  // Undoes the transaction now.
  void RollBack();

  isc_db_handle* Database() { return &database_; }
  isc_tr_handle* Transaction() { return &transaction_; }

 private:
  isc_db_handle database_ = 0;
  isc_tr_handle transaction_ = 0;
};

// A statement's columns or parameters as Firebird exchanges them (an XSQLDA of `count`
// variables), each pointed at storage of the program's own.
class Variables {
 public:
  explicit Variables(std::size_t count);

  XSQLDA* Descriptor() { return descriptor_; }
  std::size_t Count() const { return static_cast<std::size_t>(descriptor_->sqln); }
  XSQLVAR& operator[](std::size_t index) { return descriptor_->sqlvar[index]; }
  // Points a variable at `data`, of Firebird's `type` (nullable) and `length` bytes, its
  // NULL flag at `indicator`.
  void Bind(std::size_t index, short type, const void* data, std::size_t length, ISC_SHORT* indicator);

 private:
  std::unique_ptr<char[]> storage_;
  XSQLDA* descriptor_;
};

// A prepared statement of the connection's transaction, freed when the object goes.
// Every refusal the database gives is classified once (Status::Classified): the plain
// calls raise it as a LoadError; the Try calls hand the status to callers that look
// closer (a refused doctor, a value the code page lacks).
class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Prepare(Connection& connection, const std::string& text);
  bool TryPrepare(Connection& connection, const std::string& text, Status& status);
  bool Prepared() const { return handle_ != 0; }
  // The statement's parameters and columns as the database describes them.
  void DescribeParameters(Variables& parameters);
  void DescribeColumns(Variables& columns);

  // Runs the statement with `parameters` (nullptr: none).
  void Execute(Variables* parameters = nullptr);
  bool TryExecute(Variables* parameters, Status& status);
  // The next row of the statement's result into `columns`; false when none is left.
  bool Fetch(Variables& columns);
  enum class Fetched { Row, End, Failed };
  Fetched TryFetch(Variables& columns, Status& status);
  // Closes the result's cursor, so that the statement can run again.
  void CloseCursor();
  // Lets the statement go now, before its connection does.
  void Free();

 private:
  Connection* connection_ = nullptr;
  isc_stmt_handle handle_ = 0;
};

}  // namespace database::detail
