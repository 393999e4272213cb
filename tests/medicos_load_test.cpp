// The database load against a stand-in for Firebird's client: every failure path of a
// connection, without a server.
#include "database/medicos_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_firebird.h"

namespace {

using database::LoadError;
using database::LoadFailure;
using database::MedicosLoad;
using testing_support::FakeFirebird;
using Row = FakeFirebird::Row;

// The mode is left at its default, which refuses a table that already holds rows, so tests that
// start with rows choose Append or Replace.
database::LoadSettings Settings() {
  database::LoadSettings settings;
  settings.database = "drovante.fdb";
  settings.user = "SYSDBA";
  settings.password = "secret";
  return settings;
}

// Adds `count` doctors numbered from `first`, line by line.
void AddDoctors(MedicosLoad& load, int first, int count) {
  for (int n = first; n < first + count; ++n) {
    load.Add(static_cast<std::uint64_t>(n), std::to_string(n), "Doctor " + std::to_string(n));
  }
}

// The rows AddDoctors leads to for the same range. Add takes no third value, so "Medicina" is what
// the load itself supplies.
std::vector<Row> Doctors(int first, int count) {
  std::vector<Row> rows;
  for (int n = first; n < first + count; ++n)
    rows.push_back({std::to_string(n), "Doctor " + std::to_string(n), "Medicina"});
  return rows;
}

// The kind of the LoadError that `action` raises.
template <typename Action>
LoadError FailureOf(Action action) {
  try {
    action();
  } catch (const LoadError& failure) {
    return failure;
  }
  // A fatal assertion needs a void function, so the failure is only recorded and a LoadError still
  // has to be returned. Stopped is a kind no test here expects, so a caller's check of the kind
  // fails too.
  ADD_FAILURE() << "no LoadError";
  return LoadError(LoadFailure::Stopped, {});
}

TEST(MedicosLoadTest, DoctorsGoInFullBlocksAndATailAndAreKeptAtTheCommit) {
  // The fake is declared first so that it outlives the load, whose destructor still calls the
  // client to detach.
  FakeFirebird fake;
  {
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 250);
    EXPECT_TRUE(fake.table.empty());
    load.Commit();
    EXPECT_EQ(load.Counts().added, 250u);
  }
  EXPECT_EQ(fake.table, Doctors(1, 250));
  // 250 doctors are 100 + 100 + 50: two full blocks, then a tail sent with its own size.
  EXPECT_EQ(fake.CallsStartingWith("execute 100"), 2);
  EXPECT_EQ(fake.CallsStartingWith("execute 50"), 1);
}

TEST(MedicosLoadTest, StatementsAreFreedBeforeTheCommitAndTheConnectionGoesLast) {
  FakeFirebird fake;
  {
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 5);
    load.Commit();
  }
  const auto& calls = fake.calls;
  const auto commit = std::find(calls.begin(), calls.end(), "commit");
  ASSERT_NE(commit, calls.end());
  // As many frees before the commit as there were prepares, and none after it: no statement is
  // still open when the transaction ends.
  EXPECT_EQ(std::count(calls.begin(), commit, "free"), fake.CallsStartingWith("prepare"));
  EXPECT_EQ(std::count(commit, calls.end(), "free"), 0);
  EXPECT_EQ(calls.back(), "detach");
}

TEST(MedicosLoadTest, ALoadNotCommittedIsRolledBackAndItsStatementsFreedBeforeTheConnectionGoes) {
  FakeFirebird fake;
  fake.table = Doctors(900, 2);
  {
    database::LoadSettings settings = Settings();
    settings.mode = database::LoadMode::Append;
    MedicosLoad load(settings);
    // 150 doctors are a full block and half of another. Without a Commit, leaving the scope
    // destroys the load, and its destructor rolls back.
    AddDoctors(load, 1, 150);
  }
  EXPECT_EQ(fake.table, Doctors(900, 2));
  const auto& calls = fake.calls;
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[calls.size() - 1], "detach");
  EXPECT_EQ(calls[calls.size() - 2], "rollback");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "free"), fake.CallsStartingWith("prepare"));
}

TEST(MedicosLoadTest, ARefusedBlockIsSentAgainDoctorByDoctorToNameTheOneRefused) {
  FakeFirebird fake;
  fake.refusedCrm = "142";
  MedicosLoad load(Settings());
  const LoadError failure = FailureOf([&] {
    // Doctors 101 to 200 fill exactly one block, and 142 is the 42nd of them.
    AddDoctors(load, 101, 100);
    load.Commit();
  });
  EXPECT_EQ(failure.Kind(), LoadFailure::DoctorRefused);
  EXPECT_EQ(failure.RegisterLine(), 142u);
  EXPECT_EQ(failure.Crm(), "142");
  EXPECT_EQ(failure.GdsCode(), isc_string_truncation);
  EXPECT_EQ(failure.SqlState(), "HY000");
  // The prefix matches both "execute 100" and "execute 1". Sending one by one stops at the
  // refusal, so 143 to 200 are not sent again.
  EXPECT_EQ(fake.CallsStartingWith("execute 1"), 1 + 42);  // the block, then 42 doctors one by one
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
}

TEST(MedicosLoadTest, FailuresOfTheConnectionAreToldByKind) {
  struct Case {
    const char* name;
    void (*arrange)(FakeFirebird&);
    LoadFailure kind;
  };
  const Case cases[] = {
      {"wrong password", [](FakeFirebird& f) { f.attachFailure = isc_login; }, LoadFailure::LoginRefused},
      {"no such database", [](FakeFirebird& f) { f.attachFailure = isc_io_error; }, LoadFailure::CannotConnect},
      {"busy table", [](FakeFirebird& f) { f.startFailure = isc_lock_timeout; }, LoadFailure::TableBusy},
      {"busy table, no wait", [](FakeFirebird& f) { f.startFailure = isc_lock_conflict; }, LoadFailure::TableBusy},
      {"no rights", [](FakeFirebird& f) { f.prepareFailure = isc_no_priv; }, LoadFailure::NoRights},
      {"no table", [](FakeFirebird& f) { f.prepareFailure = isc_dsql_relation_err; }, LoadFailure::TableUnusable},
      {"lost at once", [](FakeFirebird& f) { f.executesBeforeLoss = 0; }, LoadFailure::ConnectionLost},
  };
  for (const Case& c : cases) {
    FakeFirebird fake;
    c.arrange(fake);
    // The load is built inside the action, so a failure raised by the constructor is caught like
    // one from Add or Commit.
    const LoadError failure = FailureOf([] {
      MedicosLoad load(Settings());
      AddDoctors(load, 1, 10);
      load.Commit();
    });
    EXPECT_EQ(failure.Kind(), c.kind) << c.name;
    // Firebird's own code and text must survive beside the kind, which alone would not tell the
    // two busy-table cases apart.
    EXPECT_NE(failure.GdsCode(), 0) << c.name;
    EXPECT_NE(failure.FirebirdMessage().find("fake failure"), std::string::npos) << c.name;
    EXPECT_TRUE(fake.table.empty()) << c.name;
  }
}

TEST(MedicosLoadTest, AConnectionLostMidwayLoadsNothing) {
  FakeFirebird fake;
  // A thousand doctors make ten blocks of 100, so three executions leave the load far from its
  // end; what went before the loss must not stay.
  fake.executesBeforeLoss = 3;
  MedicosLoad load(Settings());
  const LoadError failure = FailureOf([&] {
    AddDoctors(load, 1, 1000);
    load.Commit();
  });
  EXPECT_EQ(failure.Kind(), LoadFailure::ConnectionLost);
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
  EXPECT_TRUE(fake.table.empty());
}

TEST(MedicosLoadTest, TheCommitsOutcomeIsToldAsItIsKnown) {
  struct Case {
    // When the connection is lost during the commit, the client cannot tell whether the rows were
    // kept, so both such cases give CommitUnknown, though the table holds 120 rows in one and none
    // in the other. A refusal is an answer, hence NotKept.
    FakeFirebird::Commit commit;
    LoadFailure kind;
    bool rowsIn;
  };
  const Case cases[] = {
      {FakeFirebird::Commit::LostAfterKeeping, LoadFailure::CommitUnknown, true},
      {FakeFirebird::Commit::LostBeforeKeeping, LoadFailure::CommitUnknown, false},
      {FakeFirebird::Commit::Refused, LoadFailure::NotKept, false},
  };
  for (const Case& c : cases) {
    FakeFirebird fake;
    fake.commit = c.commit;
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 120);
    // Only the commit is inside the action: a LoadError raised while adding would escape it and
    // fail the test.
    const LoadError failure = FailureOf([&] { load.Commit(); });
    EXPECT_EQ(failure.Kind(), c.kind);
    EXPECT_EQ(fake.table.size(), c.rowsIn ? 120u : 0u);
  }
}

// With rows in the table, a replacing load holds its doctors back until Commit, when it knows
// which rows have left.
database::LoadSettings Replacing() {
  database::LoadSettings settings = Settings();
  settings.mode = database::LoadMode::Replace;
  return settings;
}

// What a load reports of its changes.
struct RecordedChanges : database::ChangeObserver {
  // Both kinds go into one list, so the order between removals and additions can be checked. Text
  // copies the views, so the lines do not depend on the caller's buffers.
  void Added(std::string_view crm, std::string_view name) override { lines.push_back("+" + Text(crm, name)); }
  void Removed(std::string_view crm, std::string_view name) override { lines.push_back("-" + Text(crm, name)); }
  static std::string Text(std::string_view crm, std::string_view name) {
    return std::string(crm) + " " + std::string(name);
  }
  std::vector<std::string> lines;
};

// Gives the first match in table order, or 0 when there is none.
std::uint64_t KeyOf(const FakeFirebird& fake, const std::string& crm, const std::string& name) {
  for (const Row& row : fake.table) {
    if (row.crm == crm && row.name == name) return row.key;
  }
  return 0;
}

// The table ends holding exactly the register's doctors; rows a doctor still has keep
// their keys, and only the others go.
TEST(MedicosLoadTest, ReplacingKeepsTheRowsADoctorStillHasAndChangesOnlyTheRest) {
  FakeFirebird fake;
  fake.table = {{"1", "Ana", "Medicina"},
                {"2", "Bia", "Medicina"},
                {"3", "Caio", "Medicina"},
                {"3", "Caio", "Medicina"},
                {"4", "Dora", "Pediatria"}};
  fake.GiveKeysForTests();
  const std::uint64_t biaKey = KeyOf(fake, "2", "Bia"), caioKey = KeyOf(fake, "3", "Caio");
  RecordedChanges changes;
  {
    MedicosLoad load(Replacing(), &changes);
    EXPECT_EQ(load.RowsAtStart(), 5u);
    load.Add(1, "2", "Bia");
    load.Add(2, "3", "Caio");
    load.Add(3, "5", "Eva");
    load.Commit();
    // Bia and one Caio match and stay. Ana, the second Caio and Dora go, since one doctor in the
    // register accounts for one row only. Eva is new: 5 - 3 + 1 leaves 3 rows.
    EXPECT_EQ(load.Counts().added, 1u);
    EXPECT_EQ(load.Counts().removed, 3u);
    EXPECT_EQ(load.Counts().unchanged, 2u);
  }
  EXPECT_EQ(fake.table,
            (std::vector<Row>{{"2", "Bia", "Medicina"}, {"3", "Caio", "Medicina"}, {"5", "Eva", "Medicina"}}));
  EXPECT_EQ(KeyOf(fake, "2", "Bia"), biaKey);
  // Of the two equal rows, the first must be the one kept.
  EXPECT_EQ(KeyOf(fake, "3", "Caio"), caioKey);
  EXPECT_EQ(changes.lines, (std::vector<std::string>{"-1 Ana", "-3 Caio", "-4 Dora", "+5 Eva"}));
}

// Rows are matched by all their values: a doctor whose name changed is a row removed and
// a row added, and the old row goes before the new one comes.
TEST(MedicosLoadTest, ADoctorWhoseNameChangedIsRemovedBeforeBeingAddedAgain) {
  FakeFirebird fake;
  fake.table = {{"1", "Ana", "Medicina"}};
  MedicosLoad load(Replacing());
  load.Add(1, "1", "Ana Maria");
  EXPECT_EQ(fake.CallsStartingWith("execute 1"), 0);  // held back until the rows that left are gone
  load.Commit();
  EXPECT_EQ(fake.table, (std::vector<Row>{{"1", "Ana Maria", "Medicina"}}));
  const auto& calls = fake.calls;
  // std::find compares whole texts, so "execute 1" is the single insert and not a block of 100. A
  // deletion that never came would stand at the end of the calls and fail the comparison.
  EXPECT_LT(std::find(calls.begin(), calls.end(), "execute deleting") - calls.begin(),
            std::find(calls.begin(), calls.end(), "execute 1") - calls.begin());
}

// Into an empty table, replacing is a plain load: the doctors go as they come.
TEST(MedicosLoadTest, ReplacingAnEmptyTableSendsTheDoctorsAsTheyCome) {
  FakeFirebird fake;
  MedicosLoad load(Replacing());
  AddDoctors(load, 1, 150);
  // The hundredth doctor completes a block, which is sent without waiting for Commit; the other 50
  // go with the commit.
  EXPECT_EQ(fake.CallsStartingWith("execute 100"), 1);
  load.Commit();
  EXPECT_EQ(fake.table, Doctors(1, 150));
}

TEST(MedicosLoadTest, DoctorsWhoLeftButAreReferencedStopTheReplacementBeforeAnyChange) {
  struct Case {
    int referenced;
    std::size_t named;
  };
  for (const Case c : {Case{1, 1}, Case{12, 10}}) {
    FakeFirebird fake;
    // The register holds only doctor 1, so all 20 rows would have to leave, and a single
    // referenced one is enough to stop them all.
    fake.table = Doctors(900, 20);
    for (int n = 900; n < 900 + c.referenced; ++n) fake.referencedCrms.push_back(std::to_string(n));
    MedicosLoad load(Replacing());
    load.Add(1, "1", "Doctor 1");
    const LoadError failure = FailureOf([&] { load.Commit(); });
    EXPECT_EQ(failure.Kind(), LoadFailure::RowsReferenced);
    EXPECT_EQ(failure.Rows(), static_cast<std::uint64_t>(c.referenced));
    // The count is complete but the list of names stops at ten: 12 referenced rows give Rows() 12
    // and ten doctors. The assertion ends the test before front() could read an empty list.
    ASSERT_EQ(failure.Doctors().size(), c.named);
    EXPECT_EQ(failure.Doctors().front(), (LoadError::Doctor{"900", "Doctor 900"}));
    EXPECT_EQ(failure.GdsCode(), isc_foreign_key);
    EXPECT_EQ(fake.CallsStartingWith("execute 1"), 0);  // no doctor was sent
    EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
    EXPECT_EQ(fake.table, Doctors(900, 20));
  }
}

// A load into a table that holds rows would double them: refused unless told to add.
TEST(MedicosLoadTest, ATableWithRowsIsRefusedUnlessTheLoadAppends) {
  {
    FakeFirebird fake;
    fake.table = Doctors(900, 3);
    const LoadError failure = FailureOf([] { MedicosLoad load(Settings()); });
    EXPECT_EQ(failure.Kind(), LoadFailure::TableNotEmpty);
    EXPECT_EQ(failure.Rows(), 3u);
  }
  FakeFirebird fake;
  fake.table = Doctors(900, 3);
  database::LoadSettings settings = Settings();
  settings.mode = database::LoadMode::Append;
  MedicosLoad load(settings);
  AddDoctors(load, 1, 2);
  load.Commit();
  EXPECT_EQ(fake.table.size(), 5u);
}

// The transaction reserves MEDICOS for protected writing and waits for others as long as
// the user allows.
TEST(MedicosLoadTest, TheTransactionReservesTheTableAndBoundsItsWait) {
  // The table name follows its length, 7 for MEDICOS, and has no terminator.
  const std::string reservation = {isc_tpb_lock_write, 7, 'M', 'E', 'D', 'I', 'C', 'O', 'S', isc_tpb_protected};
  {
    FakeFirebird fake;
    database::LoadSettings settings = Settings();
    settings.lockWaitSeconds = 45;
    MedicosLoad load(settings);
    // The timeout is a four-byte number, lowest byte first: 45, 0, 0, 0. The initializer list
    // keeps the zero bytes, where a string built from a plain C string would stop at the first.
    const std::string wait = {isc_tpb_wait, isc_tpb_lock_timeout, 4, 45, 0, 0, 0};
    EXPECT_NE(fake.transactionParameters.find(wait), std::string::npos);
    EXPECT_NE(fake.transactionParameters.find(reservation), std::string::npos);
  }
  {
    FakeFirebird fake;
    database::LoadSettings settings = Settings();
    settings.lockWaitSeconds = 0;
    MedicosLoad load(settings);
    EXPECT_NE(fake.transactionParameters.find(static_cast<char>(isc_tpb_nowait)), std::string::npos);
    EXPECT_EQ(fake.transactionParameters.find(static_cast<char>(isc_tpb_lock_timeout)), std::string::npos);
    EXPECT_NE(fake.transactionParameters.find(reservation), std::string::npos);
  }
}

// An empty password is a password; none given sends none.
TEST(MedicosLoadTest, TheConnectionCarriesThePasswordOnlyWhenOneIsGiven) {
  // An item is its tag, then its length: length 0 is an empty password that was sent, while with
  // no password the pair is missing.
  const std::string emptyPassword = {isc_dpb_password, 0};
  for (const std::optional<std::string>& password : {std::optional<std::string>(""), std::optional<std::string>()}) {
    FakeFirebird fake;
    database::LoadSettings settings = Settings();
    settings.password = password;
    MedicosLoad load(settings);
    EXPECT_EQ(fake.connectionParameters.find(emptyPassword) != std::string::npos, password.has_value());
    EXPECT_NE(fake.connectionParameters.find("WIN1252"), std::string::npos);
  }
}

}  // namespace
