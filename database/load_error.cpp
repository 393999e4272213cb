#include "database/load_error.h"

namespace database {

namespace {

std::string Described(LoadFailure kind, const std::string& message) {
  // Without a message the kind stands alone, with no colon after it.
  return message.empty() ? LoadFailureName(kind) : std::string(LoadFailureName(kind)) + ": " + message;
}

}  // namespace

const char* LoadFailureName(LoadFailure kind) {
  switch (kind) {
    case LoadFailure::ClientMissing: return "client library missing";
    case LoadFailure::ClientNotFirebird: return "not Firebird's client library";
    case LoadFailure::ClientTooOld: return "client library too old";
    case LoadFailure::CannotConnect: return "cannot connect";
    case LoadFailure::LoginRefused: return "login refused";
    case LoadFailure::CredentialTooLong: return "user name or password too long";
    case LoadFailure::DatabaseNameUntranslatable: return "database name untranslatable";
    case LoadFailure::TableUnusable: return "table unusable";
    case LoadFailure::NoRights: return "no rights";
    case LoadFailure::TableBusy: return "table busy";
    case LoadFailure::TableNotEmpty: return "table not empty";
    case LoadFailure::ValueTooLong: return "value too long";
    case LoadFailure::TooManyLeaving: return "too many doctors leaving";
    case LoadFailure::DoctorRefused: return "doctor refused";
    case LoadFailure::Stopped: return "stopped by the database";
    case LoadFailure::ConnectionLost: return "connection lost";
    case LoadFailure::NotKept: return "commit refused";
    case LoadFailure::CommitUnknown: return "commit outcome unknown";
  }
  return "load failed";
}

LoadError::LoadError(LoadFailure kind, Account account)
    : std::runtime_error(Described(kind, account.message)), kind_(kind), account_(std::move(account)) {}

LoadError::LoadError(std::uint64_t registerLine, std::string crm, Account account)
    : std::runtime_error(Described(LoadFailure::DoctorRefused, account.message)),
      kind_(LoadFailure::DoctorRefused),
      account_(std::move(account)),
      registerLine_(registerLine),
      crm_(std::move(crm)) {}

LoadError LoadError::NotEmpty(std::uint64_t rows) {
  LoadError error(LoadFailure::TableNotEmpty, {});
  error.rows_ = rows;
  return error;
}

LoadError LoadError::Busy(int secondsWaited, Account account) {
  LoadError error(LoadFailure::TableBusy, std::move(account));
  error.secondsWaited_ = secondsWaited;
  return error;
}

LoadError LoadError::TooLong(std::string column, std::uint64_t size, std::uint64_t length, std::uint64_t registerLine,
                             std::string crm) {
  LoadError error(LoadFailure::ValueTooLong, {});
  error.column_ = std::move(column);
  error.columnSize_ = size;
  error.valueLength_ = length;
  error.registerLine_ = registerLine;
  error.crm_ = std::move(crm);
  return error;
}

LoadError LoadError::CredentialTooLong(std::uint64_t limit) {
  LoadError error(LoadFailure::CredentialTooLong, {});
  error.columnSize_ = limit;
  return error;
}

LoadError LoadError::TooManyLeaving(std::uint64_t leaving, std::uint64_t rows, std::uint64_t bound) {
  LoadError error(LoadFailure::TooManyLeaving, {});
  error.leaving_ = leaving;
  error.rows_ = rows;
  error.bound_ = bound;
  return error;
}

}  // namespace database
