#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/detail/firebird_client.h"

// A stand-in for Firebird's client library, put in force through the client's table for
// as long as it lives: one database with a MEDICOS table, and the failures a real server
// gives (a refused row, a lost connection, a lost commit, a lock time-out, a statement it
// cannot take), each at the moment a test chooses. No server, no library.
namespace testing_support {

// One at a time: a fake put in force while another is replaces it until it goes.
class FakeFirebird {
 public:
  struct Row {
    std::string crm, name, speciality;
    std::uint64_t key = 0;  // the row's own identity, given when it enters the table
    bool operator==(const Row& other) const {
      return crm == other.crm && name == other.name && speciality == other.speciality;
    }
  };

  FakeFirebird();
  ~FakeFirebird();
  FakeFirebird(const FakeFirebird&) = delete;
  FakeFirebird& operator=(const FakeFirebird&) = delete;

  // MEDICOS as committed.
  std::vector<Row> table;

  // How MEDICOS's CRM and NOME are declared: VARCHAR, or CHAR (whose values come padded
  // with blanks to the column's size).
  bool charColumns = false;
  // The database as it tells itself apart: its file as the server names it, and when it
  // was created.
  std::string file = "/srv/drovante/DROVANTE.FDB";
  std::string created = "2026-03-01 08:00:00.0000";
  // A row whose value the connection's character set cannot give: reading it plainly fails.
  int untranslatableRow = -1;

  // Failures, by Firebird's error codes; 0 for none.
  long attachFailure = 0;
  int attachFailures = -1;                    // how many attaches fail so; -1: every one
  long startFailure = 0;                      // of the transaction: a busy table's lock conflict, say
  int startFailures = -1;                     // how many starts fail so; -1: every one
  long prepareFailure = 0;                    // of every statement that names MEDICOS
  long deleteFailure = 0;                     // of a DELETE of MEDICOS's rows
  std::string refusedCrm;                     // a doctor with this register number is refused (a value too long)
  std::vector<std::string> referencedCrms;    // rows with these register numbers another table refers to
  std::vector<std::uint64_t> referencedKeys;  // and the rows of these keys (GiveKeysForTests)
  int executesBeforeLoss = -1;                // the connection goes at this execute (0: the first), and stays gone
  int busyBlocks = 0;                         // this many blocks that change MEDICOS are refused as busy first
  enum class Commit { Kept, LostAfterKeeping, LostBeforeKeeping, Refused };
  Commit commit = Commit::Kept;
  std::function<void()> duringCommit;  // runs as the commit is asked for

  // What the program asked of the client, in order: "attach", "start", "prepare <text>",
  // "execute <rows>" (a block of that many doctors), "execute reading", "execute reading
  // carefully", "execute renaming", "execute deleting", "execute" (anything else),
  // "immediate <text>", "free", "commit", "rollback", "detach".
  std::vector<std::string> calls;
  std::string connectionParameters;
  std::string transactionParameters;

  // Gives the rows of `table` their keys now, as a transaction's start does, so that a
  // test can note them before the load.
  void GiveKeysForTests() { GiveKeys(); }

  // How many of `calls` begin with `prefix`.
  int CallsStartingWith(const std::string& prefix) const;

 private:
  struct Statement {
    std::string text;
    bool fetched = false;
    std::vector<Row> rowsToGive;      // a reading of the table
    std::vector<short> placesToGive;  // a deletion's rows that stayed
    std::size_t given = 0;
  };
  void GiveKeys();

  static FakeFirebird* current;
  FakeFirebird* previous_ = nullptr;
  // The transaction's view of MEDICOS, committed on commit.
  std::vector<Row> visible_;
  std::map<isc_stmt_handle, Statement> statements_;
  isc_stmt_handle nextStatement_ = 1;
  int executes_ = 0;
  bool lost_ = false;
  std::uint64_t nextKey_ = 1;
  database::detail::FirebirdClient client_;
  std::unique_ptr<database::detail::ScopedFirebirdClient> inForce_;

  friend struct FakeCalls;
};

}  // namespace testing_support
