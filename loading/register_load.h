#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/medicos_load.h"
#include "loading/change_set.h"
#include "loading/load_history.h"
#include "migration/migration_run.h"
#include "platform/file_error.h"
#include "platform/text_file.h"

// Loading a month's register into DROVANTE: the run of the register (its progress list
// and, when asked, the load script) joined to the load into MEDICOS, with the guards that
// keep a bad month's file out and the record of every load. Both faces, the command line
// and the window, load through here.
namespace loading {

// What a face asks of a load.
struct LoadRequest {
  std::string registerPath;  // empty: standard input
  database::LoadSettings database;
  // Reconcile and tell, then roll back: nothing changes (a preview, --dry-run).
  bool preview = false;
  // The form's load script, which the run writes as it reads the register.
  std::optional<std::string> formScriptPath;
  // Replacing: the reconcile's own statements, to review or to run in a database tool,
  // which never double or half-empty the table wherever they run.
  std::optional<std::string> reconcileScriptPath;
  // The list of the changes (see ChangesText); left as it was by a load that changes nothing.
  std::optional<std::string> changesPath;
  // The list, already taken (OutputTextFile::Create) by a face that must make sure it is
  // none of the files the load reads: taken before the password file and the register
  // are read, the file layer refuses them when they are the list. Nothing: taken here.
  platform::OutputTextFile* changesTaken = nullptr;
  // The history of the loads; nothing: none is read or written.
  std::optional<std::string> historyPath;
  // A register that the history shows loaded before the last load goes in anyway (after a
  // database restored from a backup, say).
  bool takesAnOldRegister = false;
  // The changes a preview showed: a load that would make other changes (the table changed
  // since) rolls back, and says so.
  const ChangeSet* previewed = nullptr;
};

// How a face follows a load's moments with the database: the command line puts its
// handling of stops back in front of the one Firebird's client put there while it
// connected, and from the commit on records stops and bounds the wait for the answer.
class LoadWatch {
 public:
  virtual ~LoadWatch() = default;
  // The connection is made: the load needs the password no more (request.database's
  // password is not read again).
  virtual void Connected() {}
  // The commit is about to be asked for; `rowsIfIn`: what MEDICOS holds if it goes in.
  virtual void BeforeCommit(std::uint64_t rowsIfIn) { (void)rowsIfIn; }
  // The commit is over: the database kept the load (LoadState::Confirmed), refused it
  // (NotKept), or the connection went meanwhile (Unknown). Its record and its list of
  // changes are written next.
  virtual void AfterCommit(LoadState outcome) { (void)outcome; }
};

enum class Outcome {
  Loaded,               // committed
  Previewed,            // reconciled and rolled back, as asked
  ChangedSincePreview,  // the table changed since the preview: rolled back, the new changes told
  OutcomeUnknown,       // the connection went during the commit: the load may or may not be in
};

// What an earlier load whose outcome was not known turned out to be, found by this one.
struct Settled {
  LoadRecord record;
  LoadState state;  // FoundIn, FoundNotIn, or still Unknown when the table cannot tell
};

struct LoadReport {
  Outcome outcome = Outcome::Loaded;
  database::LoadCounts counts;
  std::uint64_t rowsAtStart = 0;
  std::uint64_t rowsAfter = 0;  // what MEDICOS holds once committed (if it went in)
  ChangeSet changes;
  migration::RegisterFacts facts;
  std::string sameAsLastLoad;      // when the last load loaded this very register, if it did
  std::optional<Settled> earlier;  // an earlier load whose outcome was unknown
  // The load went in, but its list of changes or its record could not be written.
  std::optional<platform::FileError> changesNotWritten;
  std::optional<platform::FileError> historyNotWritten;
};

// The register was loaded before the last load: an old month's file.
struct OldRegister {
  LoadRecord loaded;  // that earlier load
};

// Loads the register: the run (its progress list, and the script as asked), then the
// changes in MEDICOS, the record, the list of changes and the commit. A failure raises
// platform::FileError, database::LoadError, migration::RegisterRefused or OldRegister,
// and leaves the table as it was.
LoadReport LoadRegister(const LoadRequest& request, migration::RunServices& services, LoadWatch& watch);

// Where the history lives: MedicosHistorico.txt beside the default load script, whatever
// script a run writes.
std::string HistoryPath();

// The text of the list of changes: a first line that says when, where and in what state,
// then one line a change (AppendChangeLine).
std::string ChangesText(const LoadRecord& record, std::string_view state, const ChangeSet& changes);

}  // namespace loading
