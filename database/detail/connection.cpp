#include "database/detail/connection.h"

#include "database/load_error.h"

namespace database::detail {

namespace {

LoadFailure ConnectionFailure(const Status& status) {
  // The specific causes are looked for first; whatever matches neither is reported as a plain
  // failure to connect.
  if (status.Holds(isc_login)) return LoadFailure::LoginRefused;
  // A name the system's encoding cannot give Firebird (a path with accents in a locale
  // without them).
  if (status.Holds(isc_transliteration_failed)) return LoadFailure::DatabaseNameUntranslatable;
  return LoadFailure::CannotConnect;
}

}  // namespace

Connection::Connection(const std::string& database, const std::string& parameters) {
  Status status;
  if (Client().attachDatabase(status.Vector(), 0, database.c_str(), &database_, static_cast<short>(parameters.size()),
                              parameters.data()) != 0) {
    database_ = 0;
    throw LoadError(ConnectionFailure(status), status.Account());
  }
}

Connection::~Connection() {
  RollBack();
  Status ignored;
  if (database_ != 0) Client().detachDatabase(ignored.Vector(), &database_);
}

bool Connection::StartTransaction(const std::string& parameters, Status& status) {
  return Client().startTransaction(status.Vector(), &transaction_, 1, &database_, static_cast<int>(parameters.size()),
                                   parameters.data()) == 0;
}

bool Connection::Commit(Status& status) {
  // On failure the handle is not reset here, so the destructor still rolls back a transaction that
  // the client left open.
  if (Client().commitTransaction(status.Vector(), &transaction_) != 0) return false;
  transaction_ = 0;
  return true;
}

void Connection::RollBack() {
  if (transaction_ == 0) return;
  Status ignored;
  Client().rollbackTransaction(ignored.Vector(), &transaction_);
  transaction_ = 0;
}

Variables::Variables(std::size_t count)
    : storage_(std::make_unique<char[]>(XSQLDA_LENGTH(count))), descriptor_(reinterpret_cast<XSQLDA*>(storage_.get())) {
  // An XSQLDA has room for one variable built in, and XSQLDA_LENGTH adds the rest: a count of 3
  // gets space for two more.
  descriptor_->version = SQLDA_VERSION1;
  descriptor_->sqln = static_cast<ISC_SHORT>(count);
  descriptor_->sqld = static_cast<ISC_SHORT>(count);
}

void Variables::Bind(std::size_t index, short type, const void* data, std::size_t length, ISC_SHORT* indicator) {
  XSQLVAR& variable = descriptor_->sqlvar[index];
  // Firebird's type codes are even, and the odd number after each means nullable: SQL_LONG, 496,
  // becomes 497. Pass the even code.
  variable.sqltype = static_cast<ISC_SHORT>(type + 1);
  variable.sqllen = static_cast<ISC_SHORT>(length);
  // Only the address is kept, so the data and its indicator must outlive every use of the
  // descriptor.
  variable.sqldata = static_cast<char*>(const_cast<void*>(data));
  variable.sqlind = indicator;
}

Statement::~Statement() { Free(); }

void Statement::Prepare(Connection& connection, const std::string& text) {
  Status status;
  if (!TryPrepare(connection, text, status)) FailAsClassified(status);
}

bool Statement::TryPrepare(Connection& connection, const std::string& text, Status& status) {
  connection_ = &connection;
  if (Client().allocateStatement(status.Vector(), connection.Database(), &handle_) != 0) return false;
  return Client().prepare(status.Vector(), connection.Transaction(), &handle_, 0, text.c_str(), SQL_DIALECT_V6,
                          nullptr) == 0;
}

void Statement::DescribeParameters(Variables& parameters) {
  Status status;
  if (Client().describeBind(status.Vector(), &handle_, SQLDA_VERSION1, parameters.Descriptor()) != 0)
    FailAsClassified(status);
}

void Statement::DescribeColumns(Variables& columns) {
  Status status;
  if (Client().describe(status.Vector(), &handle_, SQLDA_VERSION1, columns.Descriptor()) != 0) FailAsClassified(status);
}

void Statement::Execute(Variables* parameters) {
  Status status;
  if (!TryExecute(parameters, status)) FailAsClassified(status);
}

bool Statement::TryExecute(Variables* parameters, Status& status) {
  return Client().execute(status.Vector(), connection_->Transaction(), &handle_, SQL_DIALECT_V6,
                          parameters != nullptr ? parameters->Descriptor() : nullptr) == 0;
}

bool Statement::Fetch(Variables& columns) {
  Status status;
  const Fetched fetched = TryFetch(columns, status);
  if (fetched == Fetched::Failed) FailAsClassified(status);
  return fetched == Fetched::Row;
}

Statement::Fetched Statement::TryFetch(Variables& columns, Status& status) {
  const ISC_STATUS result = Client().fetch(status.Vector(), &handle_, SQL_DIALECT_V6, columns.Descriptor());
  if (result == 0) return Fetched::Row;
  return result == 100 ? Fetched::End : Fetched::Failed;
}

void Statement::CloseCursor() {
  Status status;
  if (Client().freeStatement(status.Vector(), &handle_, DSQL_close) != 0) FailAsClassified(status);
}

void Statement::Free() {
  if (handle_ == 0) return;
  Status ignored;
  Client().freeStatement(ignored.Vector(), &handle_, DSQL_drop);
  handle_ = 0;
}

}  // namespace database::detail
