#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Loading the active doctors straight into the MEDICOS table of the clinic's Firebird
// database, in one transaction: what the load script does when it is run, without the
// script. Values travel as parameters, never as SQL text.
namespace database {

// Where the database is and who connects.
struct ConnectionSettings {
  // As Firebird's tools take it: a file path for a local database, host:path,
  // host/port:path, inet://host:port/path.
  std::string database;
  std::string user;      // empty: none given
  std::string password;  // empty: none given
};

// The longest value a doctor's field carries: the register's field limit.
inline constexpr std::size_t MaxValueLength = 200;

// A load that failed. Nothing of it stays in the table.
class LoadError : public std::runtime_error {
 public:
  // `what`: what failed, in words a user can act on; `firebirdMessage`: Firebird's own
  // account of it, one line per part, or empty.
  LoadError(const std::string& what, std::string firebirdMessage);
  // A doctor the database refused: its register line and register number (Windows-1252).
  LoadError(std::uint64_t registerLine, std::string crm, std::string firebirdMessage);

  const std::string& FirebirdMessage() const { return firebirdMessage_; }
  // 0 when the failure is not one doctor's.
  std::uint64_t RegisterLine() const { return registerLine_; }
  const std::string& Crm() const { return crm_; }

 private:
  std::string firebirdMessage_;
  std::uint64_t registerLine_ = 0;
  std::string crm_;
};

// One load into MEDICOS (CRM, NOME, ESPECIALIDADE), every row with the speciality
// "Medicina". Connected with the character set WIN1252, so the register's bytes go in
// as they are and the database converts them for its own character set. Nothing is
// seen by others before Commit; a failure, the object going without Commit, or the
// program ending leaves the table as it was.
class MedicosLoad {
 public:
  // Connects, starts the transaction and prepares the statements, so that a wrong
  // password or a missing table is met before the register is read.
  explicit MedicosLoad(const ConnectionSettings& settings);
  ~MedicosLoad();  // rolls back what was not committed
  MedicosLoad(const MedicosLoad&) = delete;
  MedicosLoad& operator=(const MedicosLoad&) = delete;

  // Deletes every row of MEDICOS, in the same transaction, before the first doctor.
  void DeleteEveryRow();
  // The doctor on `registerLine` of the register; values of at most MaxValueLength bytes.
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name);
  void Commit();
  std::uint64_t RowsAdded() const;

  // Doctors sent to the database in one statement.
  static constexpr std::size_t RowsPerBlock = 100;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace database
