// Loading a register into the database through the layer both faces call, against a
// stand-in for Firebird's client: the record of every load, the list of its changes,
// the guards against an old month's file, the preview, and an unknown outcome.
#include "loading/register_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_firebird.h"
#include "tests/support/test_support.h"

namespace {

using loading::ChangeSet;
using loading::LoadState;
using loading::Outcome;
using testing_support::FakeFirebird;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
using Row = FakeFirebird::Row;

// The database of the stand-in, as the history knows it.
const loading::DatabaseNamed Drovante{"drovante.fdb", {"/srv/drovante/DROVANTE.FDB", "2026-03-01 08:00:00.0000"}};

std::string RegisterOf(const std::vector<std::pair<std::string, std::string>>& doctors) {
  std::string text;
  for (const auto& [crm, name] : doctors) text += crm + "\tx" + name + "\tATIVO\tMG\r\n";
  return text;
}

class RegisterLoadTest : public ::testing::Test {
 protected:
  TempFolder folder;
  const platform::Secret password = platform::Secret::CopyOf("secret");
  testing_support::RecordingServices services;
  loading::LoadWatch watch;

  loading::LoadRequest Request(const std::string& registerText, const std::string& name = "MEDICOS.TXT") {
    WriteFile(folder.File(name), registerText);
    loading::LoadRequest request;
    request.registerPath = folder.File(name);
    request.database.database = "drovante.fdb";
    request.database.user = "SYSDBA";
    request.database.password = &password;
    request.database.mode = database::LoadMode::Replace;
    request.database.lockWaitSeconds = 0;
    request.changesPath = folder.File("mudancas.txt");
    request.historyPath = folder.File("MedicosHistorico.txt");
    return request;
  }
  std::string History() const {
    return testing_support::FileExists(folder.File("MedicosHistorico.txt"))
               ? ReadFile(folder.File("MedicosHistorico.txt"))
               : "";
  }
};

const std::vector<Row> LastMonth = {
    {"1", "Ana Souza", "Medicina"}, {"2", "Bia Lima", "Cardiologia"}, {"3", "Caio Reis", "Medicina"}};
const std::string ThisMonth = RegisterOf({{"1", "ANA SOUZA PRADO"}, {"2", "BIA LIMA"}, {"4", "DORA NUNES"}});

TEST_F(RegisterLoadTest, ALoadIsRecordedAndListedBeforeItsCommitAndConfirmedAfter) {
  FakeFirebird fake;
  fake.table = LastMonth;
  std::string historyAtCommit, changesAtCommit;
  fake.duringCommit = [&] {
    historyAtCommit = History();
    changesAtCommit = ReadFile(folder.File("mudancas.txt"));
  };
  const loading::LoadReport report = loading::LoadRegister(Request(ThisMonth), services, watch);
  EXPECT_EQ(report.outcome, Outcome::Loaded);
  EXPECT_EQ(report.counts, (database::LoadCounts{1, 1, 1, 0, 1}));
  EXPECT_EQ(report.rowsAfter, 3u);
  EXPECT_NE(historyAtCommit.find("Situa\xE7\xE3o: n\xE3o confirmada\r\n"), std::string::npos);
  EXPECT_NE(historyAtCommit.find("~\t1\tAna Souza Prado\tAna Souza\r\n"), std::string::npos);
  EXPECT_NE(changesAtCommit.find("\ta confirmar"), std::string::npos);
  // After the commit: the record confirmed, the list too.
  const std::string history = History();
  EXPECT_NE(history.find(": confirmada ===\r\n"), std::string::npos);
  const std::string changes = ReadFile(folder.File("mudancas.txt"));
  EXPECT_EQ(changes.substr(changes.find("\r\n") + 2),
            "-\t3\tCaio Reis\r\n~\t1\tAna Souza Prado\tAna Souza\r\n+\t4\tDora Nunes\r\n");
  EXPECT_NE(changes.find("\tconfirmada\r\n"), std::string::npos);
  const loading::DatabaseHistory read = loading::ReadHistory(history, Drovante);
  ASSERT_EQ(read.loaded.size(), 1u);
  EXPECT_EQ(read.loaded[0].record.counts, report.counts);
  EXPECT_EQ(read.loaded[0].record.registerDigest, report.facts.digest);
  EXPECT_EQ(read.loaded[0].record.activeDoctors, 3u);
  EXPECT_FALSE(read.unsettled);
}

TEST_F(RegisterLoadTest, AnOldMonthsRegisterIsRefusedAndTheLastOneIsSaidToBeTheSame) {
  const std::string january = RegisterOf({{"1", "ANA SOUZA"}, {"2", "BIA LIMA"}, {"3", "CAIO REIS"}});
  FakeFirebird fake;
  fake.table = LastMonth;
  loading::LoadRegister(Request(january, "janeiro.txt"), services, watch);
  loading::LoadRegister(Request(ThisMonth, "fevereiro.txt"), services, watch);
  const std::vector<Row> february = fake.table;
  try {
    loading::LoadRegister(Request(january, "janeiro.txt"), services, watch);
    ADD_FAILURE() << "an old month's register went in";
  } catch (const loading::OldRegister& old) {
    EXPECT_NE(old.loaded.registerName.find("janeiro.txt"), std::string::npos);
  }
  EXPECT_EQ(fake.table, february);
  // The same month again reconciles to nothing and says which load it was.
  const loading::LoadReport again = loading::LoadRegister(Request(ThisMonth, "fevereiro.txt"), services, watch);
  EXPECT_EQ(again.counts, (database::LoadCounts{0, 0, 0, 0, 3}));
  EXPECT_FALSE(again.sameAsLastLoad.empty());
  // Told to, the old month goes in.
  loading::LoadRequest anyway = Request(january, "janeiro.txt");
  anyway.takesAnOldRegister = true;
  EXPECT_EQ(loading::LoadRegister(anyway, services, watch).outcome, Outcome::Loaded);
}

// The history knows the database as it tells itself apart: another name for it is the
// same database, and another database under the same name is another one.
TEST_F(RegisterLoadTest, AnOldMonthIsKnownHoweverTheDatabaseIsNamed) {
  const std::string january = RegisterOf({{"1", "ANA SOUZA"}, {"2", "BIA LIMA"}, {"3", "CAIO REIS"}});
  FakeFirebird fake;
  fake.table = LastMonth;
  loading::LoadRegister(Request(january, "janeiro.txt"), services, watch);
  loading::LoadRequest february = Request(ThisMonth, "fevereiro.txt");
  february.database.database = "localhost:/srv/drovante/DROVANTE.FDB";
  loading::LoadRegister(february, services, watch);
  loading::LoadRequest januarySomeOtherWay = Request(january, "janeiro.txt");
  januarySomeOtherWay.database.database = "127.0.0.1/3050:/srv/drovante/./DROVANTE.FDB";
  EXPECT_THROW(loading::LoadRegister(januarySomeOtherWay, services, watch), loading::OldRegister);
  EXPECT_NE(History().find("Arquivo do banco de dados (no servidor): /srv/drovante/DROVANTE.FDB\r\n"
                           "Banco de dados criado (ou restaurado) em: 2026-03-01 08:00:00.0000\r\n"),
            std::string::npos);

  FakeFirebird another;
  another.table = fake.table;
  another.created = "2026-12-20 09:30:00.0000";  // restored from a backup, say
  EXPECT_EQ(loading::LoadRegister(Request(january, "janeiro.txt"), services, watch).outcome, Outcome::Loaded);
}

// A doctor kept for his records leaves the register once: the loads after leave him out
// of the bound on removals, which is there for the doctors each month takes away.
TEST_F(RegisterLoadTest, RowsKeptAtTheLastLoadLeaveTheBoundToThisMonthsDepartures) {
  std::vector<Row> table;
  std::vector<std::pair<std::string, std::string>> doctors;
  for (int n = 1; n <= 20; ++n) {
    table.push_back({std::to_string(n), "Doctor " + std::to_string(n), "Medicina"});
    doctors.emplace_back(std::to_string(n), "DOCTOR " + std::to_string(n));
  }
  FakeFirebird fake;
  fake.table = table;
  fake.referencedCrms = {"1", "2", "3", "4", "5", "6"};
  auto month = [&](int leaving) {
    loading::LoadRequest request =
        Request(RegisterOf({doctors.begin() + leaving, doctors.end()}), "month-" + std::to_string(leaving) + ".txt");
    request.database.maxLeaving = {4, false, 0};
    return request;
  };
  // Four leave, all booked: four kept. Then two more: the four kept before do not count.
  EXPECT_EQ(loading::LoadRegister(month(4), services, watch).counts, (database::LoadCounts{0, 0, 0, 4, 16}));
  EXPECT_EQ(loading::LoadRegister(month(6), services, watch).counts, (database::LoadCounts{0, 0, 0, 6, 14}));
  // Without the history, every row kept counts.
  loading::LoadRequest unrecorded = month(8);
  unrecorded.historyPath.reset();
  try {
    loading::LoadRegister(unrecorded, services, watch);
    ADD_FAILURE() << "the bound let eight doctors leave";
  } catch (const database::LoadError& failure) {
    EXPECT_EQ(failure.Leaving(), 8u);
  }
  EXPECT_EQ(loading::LoadRegister(month(8), services, watch).counts, (database::LoadCounts{0, 0, 2, 6, 12}));
}

TEST_F(RegisterLoadTest, APreviewChangesNothingAndListsWhatTheLoadWouldChange) {
  FakeFirebird fake;
  fake.table = LastMonth;
  WriteFile(folder.File("mudancas.txt"), "last month's list");
  loading::LoadRequest request = Request(ThisMonth);
  request.preview = true;
  const loading::LoadReport preview = loading::LoadRegister(request, services, watch);
  EXPECT_EQ(preview.outcome, Outcome::Previewed);
  EXPECT_EQ(fake.table, LastMonth);
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
  EXPECT_EQ(History(), "");
  const std::string previewList = ReadFile(folder.File("mudancas.txt"));
  EXPECT_NE(previewList.find("pr\xE9via"), std::string::npos);
  // The load that follows makes the same changes, and lists them alike.
  request.preview = false;
  request.previewed = &preview.changes;
  const loading::LoadReport load = loading::LoadRegister(request, services, watch);
  EXPECT_EQ(load.outcome, Outcome::Loaded);
  EXPECT_EQ(load.changes, preview.changes);
  const std::string list = ReadFile(folder.File("mudancas.txt"));
  EXPECT_EQ(list.substr(list.find("\r\n")), previewList.substr(previewList.find("\r\n")));
}

TEST_F(RegisterLoadTest, ATableChangedSinceThePreviewIsNotLoaded) {
  FakeFirebird fake;
  fake.table = LastMonth;
  loading::LoadRequest request = Request(ThisMonth);
  request.preview = true;
  const loading::LoadReport preview = loading::LoadRegister(request, services, watch);
  fake.table.push_back({"9", "Added Meanwhile", "Medicina"});
  request.preview = false;
  request.previewed = &preview.changes;
  const loading::LoadReport load = loading::LoadRegister(request, services, watch);
  EXPECT_EQ(load.outcome, Outcome::ChangedSincePreview);
  EXPECT_EQ(fake.table.size(), 4u);
  EXPECT_EQ(fake.CallsStartingWith("commit"), 0);
}

TEST_F(RegisterLoadTest, ALoadThatChangesNothingLeavesTheListOfChanges) {
  FakeFirebird fake;
  fake.table = {{"1", "Ana Souza Prado", "Medicina"}, {"2", "Bia Lima", "X"}, {"4", "Dora Nunes", "Medicina"}};
  WriteFile(folder.File("mudancas.txt"), "last month's list");
  EXPECT_EQ(loading::LoadRegister(Request(ThisMonth), services, watch).counts, (database::LoadCounts{0, 0, 0, 0, 3}));
  EXPECT_EQ(ReadFile(folder.File("mudancas.txt")), "last month's list");
  EXPECT_NE(History().find("Sem altera\xE7\xE3o: 3\r\n"), std::string::npos);
}

// A commit whose answer never comes loses nothing: the record and the list stay, saying so,
// and the next load tells from the table whether it went in.
struct UnknownOutcome {
  FakeFirebird::Commit commit;
  LoadState found;
};
class UnknownOutcomeTest : public RegisterLoadTest, public ::testing::WithParamInterface<UnknownOutcome> {};

TEST_P(UnknownOutcomeTest, IsRecordedAndTheNextLoadSettlesIt) {
  FakeFirebird fake;
  fake.table = LastMonth;
  fake.commit = GetParam().commit;
  const loading::LoadReport report = loading::LoadRegister(Request(ThisMonth), services, watch);
  EXPECT_EQ(report.outcome, Outcome::OutcomeUnknown);
  EXPECT_NE(History().find("resultado desconhecido"), std::string::npos);
  EXPECT_NE(ReadFile(folder.File("mudancas.txt")).find("resultado desconhecido"), std::string::npos);
  EXPECT_TRUE(loading::ReadHistory(History(), Drovante).unsettled);

  FakeFirebird next;
  next.table = fake.table;
  const loading::LoadReport after = loading::LoadRegister(Request(ThisMonth, "again.txt"), services, watch);
  ASSERT_TRUE(after.earlier);
  EXPECT_EQ(after.earlier->state, GetParam().found);
  EXPECT_FALSE(loading::ReadHistory(History(), Drovante).unsettled);
}

INSTANTIATE_TEST_SUITE_P(Commits, UnknownOutcomeTest,
                         ::testing::Values(UnknownOutcome{FakeFirebird::Commit::LostAfterKeeping, LoadState::FoundIn},
                                           UnknownOutcome{FakeFirebird::Commit::LostBeforeKeeping,
                                                          LoadState::FoundNotIn}));

TEST_F(RegisterLoadTest, ACommitTheDatabaseRefusesIsRecordedAsNotIn) {
  FakeFirebird fake;
  fake.table = LastMonth;
  fake.commit = FakeFirebird::Commit::Refused;
  EXPECT_THROW(loading::LoadRegister(Request(ThisMonth), services, watch), database::LoadError);
  EXPECT_NE(History().find(": n\xE3o entrou (recusada pelo banco de dados) ===\r\n"), std::string::npos);
  EXPECT_EQ(fake.table, LastMonth);
}

TEST_F(RegisterLoadTest, ARegisterCutShortIsRefusedBeforeAnyChange) {
  FakeFirebird fake;
  fake.table = LastMonth;
  const std::string cut = ThisMonth.substr(0, ThisMonth.size() - 12);  // inside the last line's name
  try {
    loading::LoadRegister(Request(cut), services, watch);
    ADD_FAILURE() << "a cut register went in";
  } catch (const migration::RegisterRefused& refused) {
    EXPECT_EQ(refused.cutLine, 3u);
  }
  EXPECT_EQ(fake.table, LastMonth);
  EXPECT_EQ(History(), "");
  // A whole last line needs no line break.
  EXPECT_EQ(loading::LoadRegister(Request(ThisMonth.substr(0, ThisMonth.size() - 2)), services, watch).outcome,
            Outcome::Loaded);
}

// The reconcile's statements never double or empty the table: each is guarded by how
// many rows with its values the table is to hold.
TEST_F(RegisterLoadTest, TheReconcilesScriptNamesEachRowAndGuardsEachStatement) {
  FakeFirebird fake;
  fake.table = LastMonth;
  loading::LoadRequest request = Request(ThisMonth);
  request.preview = true;
  request.reconcileScriptPath = folder.File("conciliacao.sql");
  loading::LoadRegister(request, services, watch);
  EXPECT_EQ(ReadFile(folder.File("conciliacao.sql")),
            "Update MEDICOS set NOME = 'Ana Souza Prado' where CRM = '1' and NOME = 'Ana Souza' and (select count(*) "
            "from MEDICOS where CRM = '1' and NOME = 'Ana Souza') > 0 and (select count(*) from MEDICOS where CRM = "
            "'1' and NOME = 'Ana Souza Prado') < 1 rows 1;\r\n"
            "Delete from MEDICOS where CRM = '3' and NOME = 'Caio Reis' and (select count(*) from MEDICOS where CRM "
            "= '3' and NOME = 'Caio Reis') > 0 rows 1;\r\n"
            "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) select '4', 'Dora Nunes', 'Medicina' from RDB$DATABASE "
            "where (select count(*) from MEDICOS where CRM = '4' and NOME = 'Dora Nunes') < 1;\r\n"
            "Commit work;\r\n");
}

// A doctor listed twice whose one row has records, and who leaves: the script deletes the
// other row, as the reload does, whichever of the two a plain delete would pick.
TEST_F(RegisterLoadTest, TheReconcilesScriptPicksTheRowToDeleteAmongRowsThatStay) {
  FakeFirebird fake;
  fake.table = {{"100", "Ana Lima", "Medicina"}, {"100", "Ana Lima", "Medicina"}, {"2", "Bia Lima", "Medicina"}};
  fake.GiveKeysForTests();
  fake.referencedKeys = {fake.table[0].key};
  loading::LoadRequest request = Request(RegisterOf({{"2", "BIA LIMA"}}));
  request.preview = true;
  request.reconcileScriptPath = folder.File("conciliacao.sql");
  EXPECT_EQ(loading::LoadRegister(request, services, watch).counts, (database::LoadCounts{0, 0, 1, 1, 1}));
  const std::string matching = "CRM = '100' and NOME = 'Ana Lima'";
  const std::string moreThanOne = "(select count(*) from MEDICOS where " + matching + ") > 1";
  std::string expected;
  for (const std::string& line : {
           std::string("set term ^ ;"),
           std::string("execute block as"),
           std::string("  declare variable row_key char(8) character set octets;"),
           std::string("begin"),
           "  for select rdb$db_key from MEDICOS where " + matching + " into :row_key do",
           std::string("  begin"),
           "    if (not " + moreThanOne + ") then leave;",
           std::string("    delete from MEDICOS where rdb$db_key = :row_key;"),
           std::string("    when gdscode foreign_key do begin end"),
           std::string("  end"),
           "  delete from MEDICOS where " + matching + " and " + moreThanOne + " rows 1;",
           std::string("end^"),
           std::string("set term ; ^"),
           std::string("Commit work;"),
       })
    expected += line + "\r\n";
  EXPECT_EQ(ReadFile(folder.File("conciliacao.sql")), expected);
}

// Which records belong to the database a history is asked about.
TEST(LoadHistoryTest, ARecordBelongsToTheDatabaseThatTellsItselfAsItDid) {
  struct Case {
    const char* name;
    database::DatabaseIdentity recorded;  // named "drovante.fdb" in the record
    std::string askedName;
    database::DatabaseIdentity asked;
    bool belongs;
  };
  const database::DatabaseIdentity drovante{"/srv/DROVANTE.FDB", "2026-03-01 08:00:00.0000"};
  const Case cases[] = {
      {"another name, the same database", drovante, "servidor:/srv/DROVANTE.FDB", drovante, true},
      {"the same name, restored since", drovante, "drovante.fdb", {drovante.file, "2026-12-20 09:30:00.0000"}, false},
      {"the same name, a copy elsewhere", drovante, "drovante.fdb", {"/home/ti/DROVANTE.FDB", drovante.created}, false},
      {"a record that does not know: by name", {}, "drovante.fdb", drovante, true},
      {"a record that does not know, another name", {}, "outro.fdb", drovante, false},
      {"a database that does not tell: by name", drovante, "drovante.fdb", {}, true},
  };
  for (const Case& c : cases) {
    loading::LoadRecord record;
    record.id = "2027-01-02 10:00:00 #000001";
    record.database = "drovante.fdb";
    record.databaseFile = c.recorded.file;
    record.databaseCreated = c.recorded.created;
    const std::string text = loading::RecordText(record, LoadState::Confirmed, ChangeSet());
    EXPECT_EQ(loading::ReadHistory(text, {c.askedName, c.asked}).loaded.size(), c.belongs ? 1u : 0u) << c.name;
  }
}

TEST(LoadHistoryTest, AHistoryReadsBackWhatItRecorded) {
  ChangeSet changes;
  changes.Added({"10", "Ana"});
  changes.Renamed({"11", "Bia"}, "Bia Lima");
  changes.Kept({"12", "Caio"});
  loading::LoadRecord record;
  record.id = "2027-01-02 10:00:00 #000001";
  record.when = "2027-01-02 10:00:00 -0300";
  record.database = "drovante.fdb";
  record.registerDigest = std::string(64, 'a');
  record.rowsBefore = 5;
  record.rowsAfter = 6;
  record.counts = {1, 1, 0, 1, 3};
  std::string text = loading::RecordText(record, LoadState::Unconfirmed, changes);
  text += loading::RecordText(record, LoadState::Unconfirmed, changes);
  const loading::DatabaseHistory read = loading::ReadHistory(text, {"drovante.fdb", {}});
  ASSERT_TRUE(read.unsettled);
  EXPECT_EQ(read.unsettled->record.counts, record.counts);
  EXPECT_EQ(read.unsettled->changes, changes);
  EXPECT_TRUE(read.loaded.empty());
  text += loading::SettlementText(record.id, LoadState::Confirmed);
  EXPECT_EQ(loading::ReadHistory(text, {"drovante.fdb", {}}).loaded.size(), 2u);  // one id, both settled
  EXPECT_TRUE(loading::ReadHistory(text, {"other.fdb", {}}).loaded.empty());
}

}  // namespace
