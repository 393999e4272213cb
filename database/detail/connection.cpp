/*
 * Wraps Firebird's handles so that each is released by the object that holds it. A Connection
 * attaches first, then starts its transaction, and only then can a Statement be prepared in it.
 * Zero marks a handle that holds nothing, and the destructors rely on that to know what is left to
 * release.
 */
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
  Status ignored;
  // Firebird refuses to detach while a transaction is open, so the rollback has to come first.
  if (transaction_ != 0) Client().rollbackTransaction(ignored.Vector(), &transaction_);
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

Statement::~Statement() { Free(); }

bool Statement::Prepare(Connection& connection, const std::string& text, Status& status) {
  if (Client().allocateStatement(status.Vector(), connection.Database(), &handle_) != 0) return false;
  // A length of 0 tells Firebird that the text ends at its null byte.
  return Client().prepare(status.Vector(), connection.Transaction(), &handle_, 0, text.c_str(), SQL_DIALECT_V6,
                          nullptr) == 0;
}

void Statement::Free() {
  if (handle_ == 0) return;
  Status ignored;
  Client().freeStatement(ignored.Vector(), &handle_, DSQL_drop);
  handle_ = 0;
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

}  // namespace database::detail
