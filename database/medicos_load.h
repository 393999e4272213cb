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

// What a load does with the rows MEDICOS already holds.
enum class LoadMode {
  IntoEmptyTable,  // refuses a table that holds rows: a load would double them
  Append,          // adds the register's doctors to the rows there
  Replace,         // reconciles: the table ends holding exactly this register's doctors
};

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
  LoadMode mode = LoadMode::IntoEmptyTable;
};

// Told of each doctor a load adds to MEDICOS and of each row it removes, as it sends them
// (they are in MEDICOS once the load is committed). Values in Windows-1252; a removed
// row's value that the table cannot give in Windows-1252 comes empty.
class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  virtual void Added(std::string_view crm, std::string_view name) = 0;
  virtual void Removed(std::string_view crm, std::string_view name) = 0;
};

// What a load changed: doctors added, rows removed, rows left as they were.
struct LoadCounts {
  std::uint64_t added = 0;
  std::uint64_t removed = 0;
  std::uint64_t unchanged = 0;
};

// One load into MEDICOS (CRM, NOME, ESPECIALIDADE), every row with the speciality
// "Medicina" (the row of schema/medicos_row.h). Connected with the character set WIN1252,
// so the register's bytes go in as they are and the database converts them for its own
// character set. MEDICOS is reserved for the load from its start (no other program
// changes it meanwhile, and two loads never mix). Nothing is seen by others before
// Commit; a failure, the object going without Commit, or the program ending leaves the
// table as it was. Failures raise LoadError.
//
// Replacing reconciles the table with the register: a row whose three values a doctor of
// the register still has stays as it is (same key, same references), only rows without
// such a doctor are deleted (by their own identity), and only doctors without such a row
// are inserted. The table's rows are read once, at the start.
class MedicosLoad {
 public:
  // Connects, reserves MEDICOS, counts its rows (reads them, to replace them) and
  // prepares the statements, so that a wrong password, a missing table, a busy one or one
  // that is not empty is met before the register is read. `changes`, when given, is told
  // of every change.
  explicit MedicosLoad(const LoadSettings& settings, ChangeObserver* changes = nullptr);
  ~MedicosLoad();  // rolls back what was not committed
  MedicosLoad(const MedicosLoad&) = delete;
  MedicosLoad& operator=(const MedicosLoad&) = delete;

  // The doctor on `registerLine` of the register; values of at most schema::ValueLimit bytes.
  void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name);
  // Deletes the rows no doctor claimed (replacing), sends the doctors still waiting and
  // commits. Rows that another table refers to stop it before anything is changed. A
  // connection lost during the commit raises LoadError CommitUnknown: the load may or may
  // not be in.
  void Commit();

  // The rows MEDICOS held when the load reserved it.
  std::uint64_t RowsAtStart() const;
  // What the load changes, so far; once committed, what it changed.
  LoadCounts Counts() const;

  // Doctors sent to the database in one statement.
  static constexpr std::size_t RowsPerBlock = 100;
  // The referenced doctors a failure names, at most.
  static constexpr std::size_t ReferencedDoctorsNamed = 10;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace database
