#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/medicos_load.h"
#include "loading/change_set.h"

// The history of the loads, MedicosHistorico.txt: one record appended for every load, as
// the clinic's records of what each month did to MEDICOS, and for the next load to tell
// an old month's register from this month's. Windows-1252 with CR LF, so that Notepad
// reads it. A record is written before its commit is asked for, marked as not yet
// confirmed, and its outcome is appended once it is known.
namespace loading {

// What a record says of one load.
struct LoadRecord {
  std::string id;        // when the load began and a tag of its own: "2027-01-02 20:31:05 #a41f09"
  std::string when;      // the same moment with the time zone: "2027-01-02 20:31:05 -0300"
  std::string user;      // who ran it: the system's user name
  std::string database;  // the database as named, Windows-1252
  // The database as it told itself apart (database::DatabaseIdentity, RecordedIdentity):
  // how the history knows the database, whatever name or route reaches it. Empty when it
  // did not tell.
  std::string databaseFile;
  std::string databaseCreated;
  std::string registerName;
  std::uint64_t registerBytes = 0;
  std::string registerDigest;  // SHA-256 of the register as read, 64 hexadecimal digits
  std::uint64_t registerLines = 0;
  std::uint64_t activeDoctors = 0;
  std::uint64_t rowsBefore = 0;
  std::uint64_t rowsAfter = 0;
  database::LoadCounts counts;
};

// What became of a load, as its record says.
enum class LoadState {
  Unconfirmed,  // written before its commit; nothing since (the program ended meanwhile)
  Confirmed,    // the database kept it
  NotKept,      // the database refused it: nothing of it is in MEDICOS
  Unknown,      // the connection went during its commit
  FoundIn,      // a later load found its changes in MEDICOS
  FoundNotIn,   // a later load found MEDICOS without them
};

// Whether a load in that state is in MEDICOS, as far as is known.
bool WentIn(LoadState state);
bool Unsettled(LoadState state);

// A load of the history, with its changes when they are asked for.
struct PastLoad {
  LoadRecord record;
  LoadState state = LoadState::Unconfirmed;
  ChangeSet changes;
};

// Which database a history is asked about: as named, and as it tells itself apart. A
// record that holds how its database told itself apart belongs to the database that
// tells itself so, whatever its name; one that does not, to the database of its name.
struct DatabaseNamed {
  std::string_view name;
  database::DatabaseIdentity identity;
};

// What the history says of one database's loads.
struct DatabaseHistory {
  std::vector<PastLoad> loaded;       // the loads that went in, oldest first (without their changes)
  std::optional<PastLoad> unsettled;  // the last load, when its outcome is not known, with its changes
  // The rows the last load that went in kept for their records, which had left the
  // register by then.
  ChangeSet keptAtLastLoad;
};

class LoadHistory {
 public:
  // The history in the file at `path` (made when the first record is written).
  explicit LoadHistory(std::string path);

  // What the history says of the loads into `database`.
  DatabaseHistory Of(const DatabaseNamed& database) const;  // the name in the file layer's encoding
  // Appends the record of a load, with its changes, as not yet confirmed.
  void Record(const LoadRecord& record, const ChangeSet& changes) const;
  // Appends what became of the load `id`.
  void Settle(std::string_view id, LoadState state) const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The record's text, and a history's text read back: for tests, and for the list of the
// changes, which shares the lines of the changes.
std::string RecordText(const LoadRecord& record, LoadState state, const ChangeSet& changes);
std::string SettlementText(std::string_view id, LoadState state);
// `database` as records hold it: its name in Windows-1252, its identity as RecordedIdentity.
DatabaseHistory ReadHistory(std::string_view text, const DatabaseNamed& database);
// How a record holds the database's identity: as the database gave it, without line breaks.
database::DatabaseIdentity RecordedIdentity(const database::DatabaseIdentity& identity);
// One line of a change: the sign, the register number and the name (and the old name of
// a renamed doctor), separated by TABs, ended by CR LF.
void AppendChangeLine(std::string& text, const ChangeSet::Change& change);

// The record's id and time for a load that begins now.
std::string NewLoadId();
std::string NowWithTimeZone();
std::string SystemUserName();

}  // namespace loading
