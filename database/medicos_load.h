#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/load_error.h"

// Loading the active doctors straight into the MEDICOS table of the clinic's Firebird
// database, in one transaction: what the load script does when it is run, without the
// script. Values travel as parameters, never as SQL text.
namespace database {

// Where the database is, who connects, and how long the load waits for others.
struct LoadSettings {
  // As Firebird's tools take it: a file path for a local database, host:path,
  // host/port:path, inet://host:port/path.
  std::string database;
  std::string user;                     // empty: none given
  std::optional<std::string> password;  // none given; an empty one is a password too
  // How long the load waits for another program that is changing MEDICOS before it gives
  // up; 0: not at all.
  int lockWaitSeconds = 30;
};

// One load into MEDICOS (CRM, NOME, ESPECIALIDADE), every row with the speciality
// "Medicina" (the row of schema/medicos_row.h). Connected with the character set WIN1252, so the register's bytes go in
// as they are and the database converts them for its own character set. MEDICOS is
// reserved for the load from its start (no other program changes it meanwhile, and two
// loads never mix). Nothing is seen by others before Commit; a failure, the object going
// without Commit, or the program ending leaves the table as it was. Failures raise
// LoadError.
class MedicosLoad {
 public:
  // Connects, reserves MEDICOS and prepares the statements, so that a wrong password, a
  // missing table or a busy one is met before the register is read.
  explicit MedicosLoad(const LoadSettings& settings);
  ~MedicosLoad();  // rolls back what was not committed
  MedicosLoad(const MedicosLoad&) = delete;
  MedicosLoad& operator=(const MedicosLoad&) = delete;

  // Deletes every row of MEDICOS, in the same transaction, before the first doctor.
  void DeleteEveryRow();
  // The doctor on `registerLine` of the register; values of at most schema::ValueLimit bytes.
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name);
  // Sends the doctors still waiting and commits. A connection lost during the commit
  // raises LoadError CommitUnknown: the load may or may not be in.
  void Commit();
  std::uint64_t RowsAdded() const;
  // The rows MEDICOS held when the load reserved it.
  std::uint64_t RowsAtStart() const;

  // Doctors sent to the database in one statement.
  static constexpr std::size_t RowsPerBlock = 100;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace database
