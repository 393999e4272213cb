#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// How a load into the clinic's database fails: what kind of failure it is, with the
// fields a caller needs to word it (the database's layer writes no sentence of its own),
// and Firebird's own account of it, with its codes.
namespace database {

enum class LoadFailure {
  ClientMissing,               // no Firebird client library where Firebird's tools look
  ClientNotFirebird,           // the library named is not Firebird's client
  ClientTooOld,                // Firebird's client, but without a function a load needs
  CannotConnect,               // the database cannot be reached or opened
  LoginRefused,                // the user name or password is not accepted
  CredentialTooLong,           // the user name or password is longer than Firebird takes
  DatabaseNameUntranslatable,  // the database's name holds characters Firebird cannot take here
  TableUnusable,               // MEDICOS, or one of its three columns, is not there
  NoRights,                    // the user may not read, insert, update or delete in MEDICOS
  TableBusy,                   // another program kept MEDICOS for longer than the load waits
  TableNotEmpty,               // a load that would add to rows already there, without being told to
  ValueTooLong,                // a doctor's value, or every row's speciality, is longer than its column
  TooManyLeaving,              // a reload would take more doctors away than its bound allows
  DoctorRefused,               // the database refused one doctor's row
  Stopped,                     // the database ended the load (its own failure, not one doctor's)
  ConnectionLost,              // the connection went before the commit was asked for
  NotKept,                     // the database refused the commit: nothing was loaded
  CommitUnknown,               // the connection went during the commit: the outcome cannot be known
};

// The environment variable that names Firebird's client library itself, which the words
// of a ClientMissing or ClientNotFirebird failure point to.
inline constexpr const char* FirebirdClientVariable = "MIGRAR_FBCLIENT";

// A load that failed. Unless it is CommitUnknown, nothing of it stays in the table.
class LoadError : public std::runtime_error {
 public:
  // Firebird's account, its error code (the gds code, 0 for none) and SQLSTATE.
  struct Account {
    std::string message;  // one line per part, or empty
    long gdsCode = 0;
    std::string sqlState;  // five characters, or empty
  };

  LoadError(LoadFailure kind, Account account);
  // A doctor the database refused: its register line and register number (Windows-1252).
  LoadError(std::uint64_t registerLine, std::string crm, Account account);
  // A table that already holds `rows` rows, for a load into an empty one.
  static LoadError NotEmpty(std::uint64_t rows);
  // Another program held MEDICOS, or a row of it, for the whole of `secondsWaited`.
  static LoadError Busy(int secondsWaited, Account account);
  // A value longer than its column holds: the column, its size and the value's length in
  // characters, and the doctor's register line and number (line 0: every row's speciality).
  static LoadError TooLong(std::string column, std::uint64_t size, std::uint64_t length, std::uint64_t registerLine,
                           std::string crm);
  // A user name or password longer than `limit` bytes.
  static LoadError CredentialTooLong(std::uint64_t limit);
  // A reload whose register lacks `leaving` of the `rows` doctors MEDICOS holds, more than `bound`.
  static LoadError TooManyLeaving(std::uint64_t leaving, std::uint64_t rows, std::uint64_t bound);

  LoadFailure Kind() const { return kind_; }
  const std::string& FirebirdMessage() const { return account_.message; }
  long GdsCode() const { return account_.gdsCode; }
  const std::string& SqlState() const { return account_.sqlState; }
  // 0 when the failure is not one doctor's.
  std::uint64_t RegisterLine() const { return registerLine_; }
  const std::string& Crm() const { return crm_; }
  // The rows of a table that is not empty, or that a reload found.
  std::uint64_t Rows() const { return rows_; }
  // A reload's doctors leaving and its bound.
  std::uint64_t Leaving() const { return leaving_; }
  std::uint64_t Bound() const { return bound_; }
  // A value too long: its column, the column's size and the value's length; a credential: the limit.
  const std::string& Column() const { return column_; }
  std::uint64_t ColumnSize() const { return columnSize_; }
  std::uint64_t ValueLength() const { return valueLength_; }
  // A busy table: how long the load waited for it.
  int SecondsWaited() const { return secondsWaited_; }

 private:
  LoadFailure kind_;
  Account account_;
  std::uint64_t registerLine_ = 0;
  std::string crm_;
  std::uint64_t rows_ = 0;
  std::uint64_t leaving_ = 0;
  std::uint64_t bound_ = 0;
  std::string column_;
  std::uint64_t columnSize_ = 0;
  std::uint64_t valueLength_ = 0;
  int secondsWaited_ = 0;
};

// The kind's name, for a developer's eyes: what() of a LoadError begins with it.
const char* LoadFailureName(LoadFailure kind);

}  // namespace database
