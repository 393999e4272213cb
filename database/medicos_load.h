#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/load_error.h"
#include "platform/secret.h"
#include "schema/medicos_row.h"

// Loading the active doctors straight into the MEDICOS table of the clinic's Firebird
// database, in one transaction: what the load script does when it is run, without the
// script; and the monthly reload, which reconciles the clinic's table with the register.
// Values travel as parameters, never as SQL text.
namespace database {

// What a load does with the rows MEDICOS already holds.
enum class LoadMode {
  IntoEmptyTable,  // refuses a table that holds rows: a load would double them
  Append,          // adds the register's doctors to the rows there
  Replace,         // reconciles the table with the register (see MedicosLoad)
};

// The most doctors a reload may take away (deleted, or kept for their records; rows that
// were left over at the last load already do not count, see MedicosLoad::LeftOverBefore): a
// number, or a share of the rows MEDICOS holds with a floor, so that a cut or wrong file
// stops before it takes the table's doctors away.
struct LeavingBound {
  std::uint64_t value = 2;
  bool percent = true;
  std::uint64_t atLeast = 10;
  // The bound for a table of `rows` rows.
  std::uint64_t For(std::uint64_t rows) const;
};

// Where the database is, who connects, and how long the load waits for others.
struct LoadSettings {
  // As Firebird's tools take it: a file path for a local database, host:path,
  // host/port:path, inet://host:port/path.
  std::string database;
  std::string user;  // empty: none given
  // The caller's, for as long as the load connects; none given: nullptr (an empty one is
  // a password too). The load keeps no copy of it once connected.
  const platform::Secret* password = nullptr;
  bool trusted = false;  // Windows authentication: neither user nor password is sent
  // How long the whole load may wait for other programs that hold MEDICOS or its rows
  // before it gives up; 0: not at all.
  int lockWaitSeconds = 30;
  LoadMode mode = LoadMode::IntoEmptyTable;
  LeavingBound maxLeaving;  // replacing
};

// How a database tells itself apart, whatever name or route reaches it (a path with "./"
// or a link in it, another host name for the same server): its file as the server names
// it, and when it was created or last restored from a backup. Both empty when the
// database does not tell. Bytes as the database gives them.
struct DatabaseIdentity {
  std::string file;
  std::string created;
  bool Told() const { return !file.empty() && !created.empty(); }
};

// Told of each change a load makes to MEDICOS, as it sends it (it is in MEDICOS once the
// load is committed), and of each row of a doctor who left the register that stays for
// its records. Values in Windows-1252, as the table gives them without a CHAR column's
// padding; a value the table cannot give in Windows-1252 comes empty.
class ChangeObserver {
 public:
  virtual ~ChangeObserver() = default;
  virtual void Added(schema::DoctorRow doctor) = 0;
  // A row of the table that now carries the register's new name for its doctor.
  virtual void Renamed(schema::DoctorRow before, std::string_view newName) = 0;
  virtual void Removed(schema::DoctorRow doctor) = 0;
  // A doctor who left the register but whose row another table refers to: it stays.
  virtual void Kept(schema::DoctorRow doctor) = 0;
};

// What a load changed: doctors added, rows renamed, rows removed, rows of doctors who left
// kept for their records, rows left as they were.
struct LoadCounts {
  std::uint64_t added = 0;
  std::uint64_t renamed = 0;
  std::uint64_t removed = 0;
  std::uint64_t kept = 0;
  std::uint64_t unchanged = 0;
  bool operator==(const LoadCounts&) const = default;
};

// One load into MEDICOS (CRM, NOME, ESPECIALIDADE), every new row with the speciality
// "Medicina" (the row of schema/medicos_row.h). Connected with the character set WIN1252,
// so the register's bytes go in as they are and the database converts them for its own
// character set. MEDICOS is reserved for the load from its start (no other program
// changes it meanwhile, and two loads never mix). Nothing is seen by others before
// Commit; a failure, RollBack, the object going without Commit, or the program ending
// leaves the table as it was. Failures raise LoadError.
//
// Replacing reconciles the table with the register, as a clinic's table lives: a row and
// a doctor are the same doctor when their register number and name are equal as Firebird
// compares them; every other column of an existing row (the speciality among them) is the
// clinic's, never compared, never rewritten. Within one register number, the rows and
// doctors left over are paired in the table's and the register's order, and the row takes
// the doctor's new name (same key, same references). A row still left over belongs to a
// doctor who left the register: it is deleted when no other table refers to it, and
// otherwise stays, with its records. Only doctors without a row are inserted.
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
  void Add(std::uint64_t registerLine, schema::DoctorRow doctor);
  // Replacing: a row with these values was already left over at the last load, kept for
  // its records (a doctor who left earlier, or one the clinic added itself). Still left
  // over, it stays out of the bound on the doctors a reload takes away, which is there for
  // the doctors this register takes away. Told before Finish.
  void LeftOverBefore(schema::DoctorRow doctor);
  // Sends what is left once the register has been read (replacing: the renames, the
  // deletes and the doctors held back for them), inside the load's transaction: nothing is
  // committed yet. A reload that would take more doctors away than its bound is refused
  // first, before any change (TooManyLeaving).
  void Finish();
  // Commits what was sent. A connection lost during the commit raises LoadError
  // CommitUnknown: the load may or may not be in.
  void Commit();
  // Undoes what was sent: the table stays as it was (a preview).
  void RollBack();

  // The rows MEDICOS held when the load reserved it.
  std::uint64_t RowsAtStart() const;
  // The database as it tells itself apart (see DatabaseIdentity).
  const DatabaseIdentity& Identity() const;
  // What the load changes, so far; once finished, what the commit makes of the table.
  LoadCounts Counts() const;
  // The rows MEDICOS holds once the load is committed, by the counts so far.
  std::uint64_t RowsAfter() const;
  // Replacing: the rows that held exactly these values when the load began, and those of
  // them that a doctor of the register kept as they were.
  std::uint64_t RowsHoldingAtStart(schema::DoctorRow doctor) const;
  std::uint64_t RowsKeptHolding(schema::DoctorRow doctor) const;

  // Doctors sent to the database in one statement.
  static constexpr std::size_t RowsPerBlock = 100;

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

}  // namespace database
