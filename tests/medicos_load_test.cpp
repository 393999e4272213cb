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

const platform::Secret& ThePassword() {
  static const platform::Secret password = platform::Secret::CopyOf("secret");
  return password;
}

database::LoadSettings Settings() {
  database::LoadSettings settings;
  settings.database = "drovante.fdb";
  settings.user = "SYSDBA";
  settings.password = &ThePassword();
  return settings;
}

// Adds `count` doctors numbered from `first`, line by line.
void AddDoctors(MedicosLoad& load, int first, int count) {
  for (int n = first; n < first + count; ++n) {
    const std::string crm = std::to_string(n), name = "Doctor " + std::to_string(n);
    load.Add(static_cast<std::uint64_t>(n), {crm, name});
  }
}

// Sends what the register left and commits: a whole load.
void FinishAndCommit(MedicosLoad& load) {
  load.Finish();
  load.Commit();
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
  FakeFirebird fake;
  {
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 250);
    EXPECT_TRUE(fake.table.empty());
    FinishAndCommit(load);
    EXPECT_EQ(load.Counts().added, 250u);
  }
  EXPECT_EQ(fake.table, Doctors(1, 250));
  EXPECT_EQ(fake.CallsStartingWith("execute 100"), 2);
  EXPECT_EQ(fake.CallsStartingWith("execute 50"), 1);
}

TEST(MedicosLoadTest, StatementsAreFreedBeforeTheCommitAndTheConnectionGoesLast) {
  FakeFirebird fake;
  {
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 5);
    FinishAndCommit(load);
  }
  const auto& calls = fake.calls;
  const auto commit = std::find(calls.begin(), calls.end(), "commit");
  ASSERT_NE(commit, calls.end());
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
    AddDoctors(load, 101, 100);
    FinishAndCommit(load);
  });
  EXPECT_EQ(failure.Kind(), LoadFailure::DoctorRefused);
  EXPECT_EQ(failure.RegisterLine(), 142u);
  EXPECT_EQ(failure.Crm(), "142");
  EXPECT_EQ(failure.GdsCode(), isc_string_truncation);
  EXPECT_EQ(failure.SqlState(), "HY000");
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
      {"busy table", [](FakeFirebird& f) { f.startFailure = isc_lock_conflict; }, LoadFailure::TableBusy},
      {"no rights", [](FakeFirebird& f) { f.prepareFailure = isc_no_priv; }, LoadFailure::NoRights},
      {"no table", [](FakeFirebird& f) { f.prepareFailure = isc_dsql_relation_err; }, LoadFailure::TableUnusable},
      {"lost at once", [](FakeFirebird& f) { f.executesBeforeLoss = 0; }, LoadFailure::ConnectionLost},
  };
  for (const Case& c : cases) {
    FakeFirebird fake;
    c.arrange(fake);
    const LoadError failure = FailureOf([] {
      database::LoadSettings settings = Settings();
      settings.lockWaitSeconds = 0;
      MedicosLoad load(settings);
      AddDoctors(load, 1, 10);
      FinishAndCommit(load);
    });
    EXPECT_EQ(failure.Kind(), c.kind) << c.name;
    EXPECT_NE(failure.GdsCode(), 0) << c.name;
    EXPECT_NE(failure.FirebirdMessage().find("fake failure"), std::string::npos) << c.name;
    EXPECT_TRUE(fake.table.empty()) << c.name;
  }
}

TEST(MedicosLoadTest, AConnectionLostMidwayLoadsNothing) {
  FakeFirebird fake;
  fake.executesBeforeLoss = 3;
  MedicosLoad load(Settings());
  const LoadError failure = FailureOf([&] {
    AddDoctors(load, 1, 1000);
    FinishAndCommit(load);
  });
  EXPECT_EQ(failure.Kind(), LoadFailure::ConnectionLost);
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
  EXPECT_TRUE(fake.table.empty());
}

TEST(MedicosLoadTest, TheCommitsOutcomeIsToldAsItIsKnown) {
  struct Case {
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
    load.Finish();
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
  void Added(schema::DoctorRow d) override { lines.push_back("+" + Text(d.crm, d.name)); }
  void Renamed(schema::DoctorRow before, std::string_view newName) override {
    lines.push_back("~" + Text(before.crm, before.name) + " > " + std::string(newName));
  }
  void Removed(schema::DoctorRow d) override { lines.push_back("-" + Text(d.crm, d.name)); }
  void Kept(schema::DoctorRow d) override { lines.push_back("=" + Text(d.crm, d.name)); }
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

// A row and a doctor are the same doctor when their register number and name are equal;
// rows a doctor still has keep their keys, the speciality the clinic set included.
TEST(MedicosLoadTest, ReplacingKeepsTheRowsADoctorStillHasAndChangesOnlyTheRest) {
  FakeFirebird fake;
  fake.table = {{"1", "Ana", "Medicina"},
                {"2", "Bia", "Medicina"},
                {"3", "Caio", "Medicina"},
                {"3", "Caio", "Medicina"},
                {"4", "Dora", "Pediatria"}};
  fake.GiveKeysForTests();
  const std::uint64_t biaKey = KeyOf(fake, "2", "Bia"), caioKey = KeyOf(fake, "3", "Caio");
  const std::uint64_t doraKey = KeyOf(fake, "4", "Dora");
  RecordedChanges changes;
  {
    database::LoadSettings settings = Replacing();
    settings.maxLeaving = {100, true, 0};
    MedicosLoad load(settings, &changes);
    EXPECT_EQ(load.RowsAtStart(), 5u);
    load.Add(1, {"2", "Bia"});
    load.Add(2, {"3", "Caio"});
    load.Add(3, {"4", "Dora"});
    load.Add(4, {"5", "Eva"});
    FinishAndCommit(load);
    EXPECT_EQ(load.Counts(), (database::LoadCounts{1, 0, 2, 0, 3}));
    EXPECT_EQ(load.RowsAfter(), 4u);
  }
  EXPECT_EQ(
      fake.table,
      (std::vector<Row>{
          {"2", "Bia", "Medicina"}, {"3", "Caio", "Medicina"}, {"4", "Dora", "Pediatria"}, {"5", "Eva", "Medicina"}}));
  EXPECT_EQ(KeyOf(fake, "2", "Bia"), biaKey);
  EXPECT_EQ(KeyOf(fake, "3", "Caio"), caioKey);
  EXPECT_EQ(KeyOf(fake, "4", "Dora"), doraKey);
  EXPECT_EQ(changes.lines, (std::vector<std::string>{"-1 Ana", "-3 Caio", "+5 Eva"}));
}

// Within one register number, the rows and the doctors left over are paired in the
// table's and the register's order: each row takes its doctor's new name, and keeps its
// key.
TEST(MedicosLoadTest, ARenamedDoctorKeepsTheRowAndItsKey) {
  FakeFirebird fake;
  fake.table = {{"7", "Ana Souza", "Medicina"}, {"7", "Rui Lima", "Medicina"}, {"8", "Caio", "Cardiologia"}};
  fake.GiveKeysForTests();
  const std::uint64_t anaKey = KeyOf(fake, "7", "Ana Souza"), ruiKey = KeyOf(fake, "7", "Rui Lima");
  RecordedChanges changes;
  MedicosLoad load(Replacing(), &changes);
  load.Add(1, {"7", "Rui Lima"});
  load.Add(2, {"7", "Ana Souza Reis"});
  load.Add(3, {"8", "Caio Prado"});
  load.Add(4, {"7", "Bia Nova"});
  EXPECT_EQ(fake.CallsStartingWith("execute renaming"), 0);  // held back until the register is read
  FinishAndCommit(load);
  EXPECT_EQ(load.Counts(), (database::LoadCounts{1, 2, 0, 0, 1}));
  EXPECT_EQ(KeyOf(fake, "7", "Ana Souza Reis"), anaKey);
  EXPECT_EQ(KeyOf(fake, "7", "Rui Lima"), ruiKey);
  EXPECT_EQ(fake.table[2], (Row{"8", "Caio Prado", "Cardiologia"}));  // the clinic's speciality stays
  EXPECT_EQ(changes.lines,
            (std::vector<std::string>{"~7 Ana Souza > Ana Souza Reis", "~8 Caio > Caio Prado", "+7 Bia Nova"}));
  EXPECT_EQ(fake.CallsStartingWith("execute renaming"), 1);  // the renames go in one block
}

// A CHAR column's padding is not part of its value, as Firebird compares them.
TEST(MedicosLoadTest, ValuesMatchWithoutTheBlanksThatPadACharColumn) {
  FakeFirebird fake;
  fake.charColumns = true;
  fake.table = {{"1", "Ana", "Medicina"}, {"2", "Bia", "Medicina"}};
  MedicosLoad load(Replacing());
  load.Add(1, {"1", "Ana"});
  load.Add(2, {"2", "Bia"});
  FinishAndCommit(load);
  EXPECT_EQ(load.Counts(), (database::LoadCounts{0, 0, 0, 0, 2}));
  EXPECT_EQ(fake.CallsStartingWith("execute 1") + fake.CallsStartingWith("execute deleting") +
                fake.CallsStartingWith("execute renaming"),
            0);
}

// A doctor who left stays when another table refers to the row: the doctor has records.
// The reload goes on.
TEST(MedicosLoadTest, ADoctorWhoLeftButHasRecordsStaysAndTheReloadGoesOn) {
  FakeFirebird fake;
  fake.table = Doctors(900, 20);
  for (int n = 900; n < 912; ++n) fake.referencedCrms.push_back(std::to_string(n));
  RecordedChanges changes;
  database::LoadSettings settings = Replacing();
  settings.maxLeaving = {100, true, 0};
  MedicosLoad load(settings, &changes);
  load.Add(1, {"1", "Doctor 1"});
  FinishAndCommit(load);
  EXPECT_EQ(load.Counts(), (database::LoadCounts{1, 0, 8, 12, 0}));
  EXPECT_EQ(fake.table.size(), 13u);
  EXPECT_EQ(changes.lines.front(), "=900 Doctor 900");
  EXPECT_EQ(changes.lines.back(), "+1 Doctor 1");
}

// A register that would take more doctors away than the bound is refused before any change.
TEST(MedicosLoadTest, AReloadThatWouldTakeTooManyDoctorsAwayChangesNothing) {
  struct Case {
    database::LeavingBound bound;
    int leaving;  // of 1,000 rows
    bool refused;
  };
  const Case cases[] = {
      {{}, 20, false},            // 2 %
      {{}, 21, true},             //
      {{5, false, 0}, 5, false},  // a number of doctors
      {{5, false, 0}, 6, true},
      {{50, true, 0}, 500, false},
  };
  for (const Case& c : cases) {
    FakeFirebird fake;
    fake.table = Doctors(1, 1000);
    database::LoadSettings settings = Replacing();
    settings.maxLeaving = c.bound;
    MedicosLoad load(settings);
    AddDoctors(load, 1 + c.leaving, 1000 - c.leaving);
    if (!c.refused) {
      load.Finish();
      continue;
    }
    const LoadError failure = FailureOf([&] { load.Finish(); });
    EXPECT_EQ(failure.Kind(), LoadFailure::TooManyLeaving) << c.leaving;
    EXPECT_EQ(failure.Leaving(), static_cast<std::uint64_t>(c.leaving));
    EXPECT_EQ(failure.Rows(), 1000u);
    EXPECT_EQ(fake.CallsStartingWith("execute deleting"), 0);
  }
  EXPECT_EQ((database::LeavingBound{}.For(100)), 10u);  // a small table: at least 10
}

// Rows that were left over at the last load already (kept for their records) are none of
// this register's departures: only the doctors it takes away count toward the bound.
TEST(MedicosLoadTest, RowsLeftOverAtTheLastLoadStayOutOfTheBound) {
  struct Case {
    int leftOverBefore;  // of the 8 rows that leave, those away at the last load already
    bool refused;        // by a bound of 5
  };
  for (const Case c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{8, false}}) {
    FakeFirebird fake;
    fake.table = Doctors(1, 100);
    database::LoadSettings settings = Replacing();
    settings.maxLeaving = {5, false, 0};
    MedicosLoad load(settings);
    for (int n = 1; n <= c.leftOverBefore; ++n) load.LeftOverBefore({std::to_string(n), "Doctor " + std::to_string(n)});
    load.LeftOverBefore({"50", "Doctor 50"});  // still in the register: nothing to leave out
    load.LeftOverBefore({"1", "Someone Else"});
    AddDoctors(load, 9, 92);
    if (!c.refused) {
      load.Finish();
      EXPECT_EQ(load.Counts().removed, 8u);
      continue;
    }
    const LoadError failure = FailureOf([&] { load.Finish(); });
    EXPECT_EQ(failure.Kind(), LoadFailure::TooManyLeaving) << c.leftOverBefore;
    EXPECT_EQ(failure.Leaving(), static_cast<std::uint64_t>(8 - c.leftOverBefore));
  }
}

// The database tells itself apart as it is reached: its file and when it was created.
TEST(MedicosLoadTest, TheDatabaseTellsItselfApart) {
  FakeFirebird fake;
  fake.table = Doctors(1, 3);
  MedicosLoad load(Replacing());
  EXPECT_EQ(load.Identity().file, fake.file);
  EXPECT_EQ(load.Identity().created, fake.created);
  EXPECT_TRUE(load.Identity().Told());
}

// A load finished and rolled back leaves the table as it was: a preview.
TEST(MedicosLoadTest, APreviewRolledBackChangesNothing) {
  FakeFirebird fake;
  fake.table = Doctors(1, 10);
  MedicosLoad load(Replacing());
  AddDoctors(load, 2, 10);
  load.Finish();
  EXPECT_EQ(load.Counts(), (database::LoadCounts{1, 0, 1, 0, 9}));
  load.RollBack();
  EXPECT_EQ(fake.table, Doctors(1, 10));
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
}

// A value the connection's character set cannot give fails the plain reading; the table
// is then read row by row, and only that row is the worse for it.
TEST(MedicosLoadTest, AValueTheCodePageLacksSpoilsItsRowAlone) {
  FakeFirebird fake;
  fake.table = Doctors(1, 5);
  fake.untranslatableRow = 2;
  MedicosLoad load(Replacing());
  AddDoctors(load, 1, 5);
  FinishAndCommit(load);
  EXPECT_EQ(fake.CallsStartingWith("execute reading carefully"), 1);
  // Row 3's name came empty-handed: its doctor is paired with it by register number.
  EXPECT_EQ(load.Counts(), (database::LoadCounts{0, 1, 0, 0, 4}));
}

// Another program's hold is asked about again after a pause, within the load's budget.
TEST(MedicosLoadTest, AHoldOfAnotherProgramIsWaitedForWithinTheBudget) {
  {
    FakeFirebird fake;
    fake.startFailure = isc_lock_conflict;
    fake.startFailures = 3;
    fake.busyBlocks = 2;
    MedicosLoad load(Settings());
    AddDoctors(load, 1, 150);
    FinishAndCommit(load);
    EXPECT_EQ(fake.CallsStartingWith("start"), 4);
    EXPECT_EQ(fake.CallsStartingWith("execute busy"), 2);
    EXPECT_EQ(fake.table, Doctors(1, 150));
  }
  FakeFirebird fake;
  fake.startFailure = isc_lock_conflict;
  database::LoadSettings settings = Settings();
  settings.lockWaitSeconds = 1;
  const LoadError failure = FailureOf([&] { MedicosLoad load(settings); });
  EXPECT_EQ(failure.Kind(), LoadFailure::TableBusy);
  EXPECT_EQ(failure.SecondsWaited(), 1);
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
  FinishAndCommit(load);
  EXPECT_EQ(fake.table.size(), 5u);
}

// The transaction reserves MEDICOS for protected writing and never waits inside the
// database: the load's own budget bounds its waiting.
TEST(MedicosLoadTest, TheTransactionReservesTheTableAndNeverWaitsInTheDatabase) {
  const std::string reservation = {isc_tpb_lock_write, 7, 'M', 'E', 'D', 'I', 'C', 'O', 'S', isc_tpb_protected};
  FakeFirebird fake;
  MedicosLoad load(Settings());
  EXPECT_NE(fake.transactionParameters.find(static_cast<char>(isc_tpb_nowait)), std::string::npos);
  EXPECT_EQ(fake.transactionParameters.find(static_cast<char>(isc_tpb_lock_timeout)), std::string::npos);
  EXPECT_NE(fake.transactionParameters.find(reservation), std::string::npos);
}

// An empty password is a password; none given sends none; Windows authentication sends
// neither user nor password.
TEST(MedicosLoadTest, TheConnectionCarriesWhoConnects) {
  const std::string emptyPassword = {isc_dpb_password, 0};
  const platform::Secret empty = platform::Secret::CopyOf("");
  for (const platform::Secret* password : {&empty, static_cast<const platform::Secret*>(nullptr)}) {
    FakeFirebird fake;
    database::LoadSettings settings = Settings();
    settings.password = password;
    MedicosLoad load(settings);
    EXPECT_EQ(fake.connectionParameters.find(emptyPassword) != std::string::npos, password != nullptr);
    EXPECT_NE(fake.connectionParameters.find("WIN1252"), std::string::npos);
  }
  FakeFirebird fake;
  database::LoadSettings settings = Settings();
  settings.trusted = true;
  MedicosLoad load(settings);
  EXPECT_NE(fake.connectionParameters.find(std::string{isc_dpb_trusted_auth, 0}), std::string::npos);
  EXPECT_EQ(fake.connectionParameters.find("SYSDBA"), std::string::npos);
  EXPECT_EQ(fake.connectionParameters.find(static_cast<char>(isc_dpb_password)), std::string::npos);
}

TEST(MedicosLoadTest, AUserNameLongerThanFirebirdTakesIsRefusedBeforeConnecting) {
  FakeFirebird fake;
  database::LoadSettings settings = Settings();
  settings.user = std::string(256, 'u');
  const LoadError failure = FailureOf([&] { MedicosLoad load(settings); });
  EXPECT_EQ(failure.Kind(), LoadFailure::CredentialTooLong);
  EXPECT_EQ(fake.CallsStartingWith("attach"), 0);
}

}  // namespace
