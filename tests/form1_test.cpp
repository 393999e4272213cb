// TForm1 without a toolkit: what a press of each button asks of the face, in order, and
// what the run leaves behind. Each face's own tests keep what only its toolkit shows.
#include "window/Unit1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_firebird.h"
#include "tests/support/test_support.h"
#include "window/form1_face.h"

namespace {

using testing_support::TempFolder;
using testing_support::WorkedRegister;
using testing_support::WriteFile;

// A face that records what the form asks of it, one entry per call.
class RecordingFace : public window::Form1Face {
 public:
  std::string edit1;
  std::vector<std::string> calls;
  std::vector<std::optional<std::string>> dialogAnswers;
  std::function<void()> whileBusy;  // what the user does while the busy cursor shows
  bool memoOutOfMemory = false;     // Memo1 cannot take the list

  std::string Edit1Text() const override { return edit1; }
  void SetEdit1Text(const std::string& path) override {
    edit1 = path;
    calls.push_back("Edit1: " + path);
  }
  void SetMemo1Lines(std::string_view lines) override {
    if (memoOutOfMemory) throw std::bad_alloc();
    calls.push_back("Memo1: " + std::string(lines));
  }
  std::optional<std::string> ExecuteOpenDialog(const std::string& fileName) override {
    calls.push_back("dialog offering: " + fileName);
    std::optional<std::string> answer = dialogAnswers.front();
    dialogAnswers.erase(dialogAnswers.begin());
    return answer;
  }
  void ShowCompletionMessage(const migration::CompletionMessage& message) override {
    calls.push_back("completion: " + message.Text());
  }
  void ShowErrorMessage(std::string_view text, std::string_view more) override {
    calls.push_back("error: " + std::string(text) + (more.empty() ? "" : " | " + std::string(more)));
  }
  void ShowInformation(std::string_view words, std::string_view more) override {
    calls.push_back("information: " + std::string(words) + (more.empty() ? "" : " | " + std::string(more)));
  }
  std::optional<PasswordAnswer> AskPassword(const PasswordQuestion& question) override {
    calls.push_back(std::string(question.again ? "password again" : "password") +
                    (question.canRemember ? ", may remember" : ""));
    if (passwordAnswers.empty() || !passwordAnswers.front()) {
      if (!passwordAnswers.empty()) passwordAnswers.erase(passwordAnswers.begin());
      return std::nullopt;
    }
    PasswordAnswer answer{platform::Secret::CopyOf(*passwordAnswers.front()), rememberPassword};
    passwordAnswers.erase(passwordAnswers.begin());
    return answer;
  }
  bool ConfirmUpdate(const UpdatePreview& preview) override {
    calls.push_back("preview: " + preview.counts);
    previews.push_back(preview);
    if (beforeConfirming) beforeConfirming();
    const bool confirmed = confirmations.empty() || confirmations.front();
    if (!confirmations.empty()) confirmations.erase(confirmations.begin());
    return confirmed;
  }
  std::vector<std::optional<std::string>> passwordAnswers;
  bool rememberPassword = false;
  std::vector<bool> confirmations;  // none left: confirmed
  std::vector<UpdatePreview> previews;
  std::function<void()> beforeConfirming;
  void SetBusy(bool busy) override {
    calls.push_back(busy ? "busy" : "not busy");
    if (busy && whileBusy) whileBusy();
  }
};

// The clinic's database as a test has it: settings that name one (or none), a store of
// passwords in memory, and the load into a stand-in for Firebird's client.
class TestDrovante : public window::DrovanteAccess {
 public:
  explicit TestDrovante(std::string historyPath) : historyPath_(std::move(historyPath)) {}

  std::optional<platform::DatabaseSettings> settings;
  bool settingsUnreadable = false;
  bool storeRuns = true;
  std::map<std::string, std::string> store;  // database + "/" + user: the password
  std::vector<std::string> passwordsTried;
  std::function<void()> beforeLoad;

  std::optional<platform::DatabaseSettings> NamedDatabase() override {
    if (settingsUnreadable) {
      platform::SettingsError failure;
      failure.problem = platform::SettingsError::Problem::NotSeconds;
      failure.file = "m.conf";
      failure.line = 3;
      failure.key = "wait";
      throw failure;
    }
    return settings;
  }
  bool StoreRuns() override { return storeRuns; }
  std::optional<platform::Secret> StoredPassword(const std::string& database, const std::string& user) override {
    const auto found = store.find(database + "/" + user);
    if (found == store.end()) return std::nullopt;
    return platform::Secret::CopyOf(found->second);
  }
  void StorePassword(const std::string& database, const std::string& user, const platform::Secret& password) override {
    store[database + "/" + user] = std::string(password.View());
  }
  void ForgetPassword(const std::string& database, const std::string& user) override {
    store.erase(database + "/" + user);
  }
  loading::LoadReport Load(const loading::LoadRequest& request, migration::RunServices& services) override {
    passwordsTried.push_back(request.database.password ? std::string(request.database.password->View()) : "");
    if (beforeLoad) beforeLoad();
    loading::LoadRequest here = request;
    here.historyPath = historyPath_;
    loading::LoadWatch watch;
    return loading::LoadRegister(here, services, watch);
  }

 private:
  std::string historyPath_;
};

class Form1Test : public ::testing::Test {
 protected:
  std::string Script() const { return folder.File("MedicosAtivos.sql"); }

  TempFolder folder;
  RecordingFace face;
  TestDrovante* drovante = new TestDrovante(folder.File("MedicosHistorico.txt"));
  TForm1 form{face, Script(), std::unique_ptr<window::DrovanteAccess>(drovante)};
};

TEST_F(Form1Test, APressRunsTheRegisterShowsTheListThenTheCompletionMessage) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  face.edit1 = folder.File("MEDICOS.TXT");
  form.BitBtn1Click();
  EXPECT_EQ(face.calls, (std::vector<std::string>{
                            "busy",
                            "Memo1: 00001 -> CRM: 301   Nome: Jose Carlos S. Santos\n"
                            "00002 -> CRM: 303   Nome: Maria de Lourdes Pereira",
                            "not busy",
                            "completion: " + migration::CompletionMessageFor(Script()).Text(),
                        }));
  EXPECT_EQ(testing_support::ReadFile(Script()), testing_support::WorkedScript());
}

// Memo1 keeps the instructions when the run fails before its list was begun.
TEST_F(Form1Test, AFailureShowsItsTextWithAFullStopAndTheFormGoesOn) {
  face.edit1 = folder.File("missing.txt");
  form.BitBtn1Click();
  EXPECT_EQ(face.calls,
            (std::vector<std::string>{"busy", "not busy", "error: File not found. | " + folder.File("missing.txt")}));

  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  face.edit1 = folder.File("MEDICOS.TXT");
  face.calls.clear();
  form.BitBtn1Click();
  ASSERT_EQ(face.calls.size(), 4u);
  EXPECT_EQ(face.calls.back().rfind("completion: ", 0), 0u);
}

// The window too: a register saved as UTF-8 shows and loads as the council's file.
TEST_F(Form1Test, ARegisterSavedAsUtf8ShowsAsTheCouncilsFile) {
  WriteFile(folder.File("MEDICOS.TXT"),
            "\xEF\xBB\xBF"
            "9\tx JOS\xC3\x89 ANT\xC3\x94NIO\tATIVO\tBH\r\n");
  face.edit1 = folder.File("MEDICOS.TXT");
  form.BitBtn1Click();
  ASSERT_EQ(face.calls.size(), 4u);
  EXPECT_EQ(face.calls[1], "Memo1: 00001 -> CRM: 9   Nome: Jose Antonio");
  EXPECT_EQ(testing_support::ReadFile(Script()), testing_support::Statement("9", "Jose Antonio") + "Commit work;\r\n");
}

TEST_F(Form1Test, AnEmptyListIsShownEmptyAfterAWholeRun) {
  WriteFile(folder.File("MEDICOS.TXT"), "1\txANA\tFALECIDO\t\r\n");
  face.edit1 = folder.File("MEDICOS.TXT");
  form.BitBtn1Click();
  ASSERT_EQ(face.calls.size(), 4u);
  EXPECT_EQ(face.calls[1], "Memo1: ");
}

#if !defined(_WIN32)
TEST_F(Form1Test, ARunThatFailsMidwayShowsTheLinesSoFarBeforeTheError) {
  std::string content;
  for (int i = 0; i < 50; ++i) content += std::to_string(100 + i) + "\txANA SOUZA\tATIVO\tBH\r\n";
  WriteFile(folder.File("MEDICOS.TXT"), content);
  face.edit1 = folder.File("MEDICOS.TXT");
  testing_support::FileFaults faults;
  faults.FailReadsAfter(3, 100);
  form.BitBtn1Click();
  ASSERT_EQ(face.calls.size(), 4u);
  EXPECT_EQ(face.calls[1].rfind("Memo1: 00001 -> CRM: 100   Nome: Ana Souza\n00002", 0), 0u);
  EXPECT_EQ(face.calls[2], "not busy");
  EXPECT_EQ(face.calls[3], "error: I/O error 1117. | " + folder.File("MEDICOS.TXT"));
}
#endif

// A list too big for the memory left: the script stands, the user reads why the list
// does not, and the form goes on.
TEST_F(Form1Test, AListThatDoesNotFitInMemoryIsSaidAndTheFormGoesOn) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  face.edit1 = folder.File("MEDICOS.TXT");
  face.memoOutOfMemory = true;
  form.BitBtn1Click();
  EXPECT_EQ(face.calls, (std::vector<std::string>{"busy", "not busy", "error: Out of memory."}));
  EXPECT_EQ(testing_support::ReadFile(Script()), testing_support::WorkedScript());
  face.memoOutOfMemory = false;
  face.calls.clear();
  form.BitBtn1Click();
  EXPECT_EQ(face.calls.back().rfind("completion: ", 0), 0u);
}

// A press that comes while a run works (a queued click, a key) starts nothing.
TEST_F(Form1Test, APressDuringARunStartsNoSecondRun) {
  WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
  face.edit1 = folder.File("MEDICOS.TXT");
  face.whileBusy = [this] { form.BitBtn1Click(); };
  form.BitBtn1Click();
  EXPECT_EQ(std::count(face.calls.begin(), face.calls.end(), "busy"), 1);
  EXPECT_EQ(face.calls.size(), 4u);
}

TEST_F(Form1Test, TheDialogOffersTheFileChosenLastAndACancelLeavesEdit1) {
  face.dialogAnswers = {std::string("/data/MEDICOS.TXT"), std::nullopt};
  face.edit1 = "typed by hand.txt";
  form.SpeedButton1Click();
  form.SpeedButton1Click();
  EXPECT_EQ(face.calls, (std::vector<std::string>{"dialog offering: ", "Edit1: /data/MEDICOS.TXT",
                                                  "dialog offering: /data/MEDICOS.TXT"}));
  EXPECT_EQ(face.edit1, "/data/MEDICOS.TXT");
}

// ------------------------------------------------------------------ updating DROVANTE

using testing_support::FakeFirebird;

// The clinic's table last month, and this month's register.
const std::vector<FakeFirebird::Row> LastMonth = {{"301", "Jose Carlos S. Santos", "Medicina"},
                                                  {"302", "Ana Souza", "Cardiologia"}};

class UpdateTest : public Form1Test {
 protected:
  UpdateTest() {
    platform::DatabaseSettings settings;
    settings.name = "drovante.fdb";
    settings.user = "RECEPCAO";
    drovante->settings = settings;
    fake.table = LastMonth;
    WriteFile(folder.File("MEDICOS.TXT"), WorkedRegister());
    face.edit1 = folder.File("MEDICOS.TXT");
  }
  FakeFirebird fake;
};

// The list and the script as the form has them, the password asked once and kept, the
// preview, and on Enter the update: the completion box says what it did.
TEST_F(UpdateTest, APressPreviewsTheUpdateAndOnEnterUpdatesDrovante) {
  face.passwordAnswers = {std::string("segredo")};
  face.rememberPassword = true;
  form.BitBtn1Click();
  ASSERT_EQ(face.calls.size(), 10u) << ::testing::PrintToString(face.calls);
  EXPECT_EQ(face.calls[0], "busy");
  EXPECT_EQ(face.calls[1], "not busy");
  EXPECT_EQ(face.calls[2], "password, may remember");
  EXPECT_EQ(face.calls[3], "busy");
  EXPECT_EQ(face.calls[4].rfind("Memo1: 00001 -> CRM: 301", 0), 0u);
  EXPECT_EQ(face.calls[5], "not busy");
  EXPECT_EQ(face.calls[6].rfind("preview: A tabela MEDICOS ficaria com 2 m\xE9"
                                "dicos: 1 inclu\xED"
                                "dos, 0 renomeados, 1 exclu\xED"
                                "dos",
                                0),
            0u)
      << face.calls[6];
  EXPECT_EQ(face.calls[7], "busy");
  EXPECT_EQ(face.calls[8], "not busy");
  EXPECT_EQ(face.calls[9].rfind("completion: ", 0), 0u);
  ASSERT_EQ(face.previews.size(), 1u);
  EXPECT_EQ(face.previews[0].doctors, (std::vector<std::string>{"Sai:  CRM 302  Ana Souza",
                                                                "Inclu\xED"
                                                                "do:  CRM 303  Maria de Lourdes Pereira"}));
  EXPECT_EQ(fake.table, (std::vector<FakeFirebird::Row>{{"301", "Jose Carlos S. Santos", "Medicina"},
                                                        {"303", "Maria de Lourdes Pereira", "Medicina"}}));
  EXPECT_EQ(drovante->store["drovante.fdb/RECEPCAO"], "segredo");
  EXPECT_EQ(drovante->passwordsTried, (std::vector<std::string>{"segredo", "segredo"}));
  EXPECT_EQ(testing_support::ReadFile(Script()), testing_support::WorkedScript());
  // The next press takes the kept password without asking.
  face.calls.clear();
  form.BitBtn1Click();
  EXPECT_EQ(std::count(face.calls.begin(), face.calls.end(), "password, may remember"), 0);
  EXPECT_EQ(face.calls.back(),
            "completion: O DROVANTE foi atualizado: a tabela MEDICOS tem 2 m\xE9"
            "dicos (0 "
            "inclu\xED"
            "dos, 0 renomeados, 0 exclu\xED"
            "dos, 0 mantidos por terem registros, 2 "
            "sem altera\xE7\xE3o).\r\rO script \"" +
                Script() +
                "\" tamb\xE9m foi gravado, como sempre; ele n\xE3o deve ser executado no "
                "IBExpert: o DROVANTE j\xE1 est\xE1 atualizado.");
}

TEST_F(UpdateTest, EscInThePreviewChangesNothing) {
  drovante->store["drovante.fdb/RECEPCAO"] = "segredo";
  face.confirmations = {false};
  form.BitBtn1Click();
  EXPECT_EQ(face.calls.back(), "information: A atualiza\xE7\xE3o foi cancelada. Nada foi mudado no DROVANTE.");
  EXPECT_EQ(fake.table, LastMonth);
  EXPECT_EQ(testing_support::ReadFile(Script()), testing_support::WorkedScript());  // the form's run stands
}

// A refused password is asked for again, and a kept one that the database refuses is
// forgotten; a cancelled dialog changes nothing.
TEST_F(UpdateTest, ARefusedPasswordIsAskedForAgainAndAStoredOneForgotten) {
  drovante->store["drovante.fdb/RECEPCAO"] = "velha";
  fake.attachFailure = isc_login;
  fake.attachFailures = 2;
  face.passwordAnswers = {std::string("errada"), std::string("certa")};
  form.BitBtn1Click();
  EXPECT_EQ(drovante->passwordsTried, (std::vector<std::string>{"velha", "errada", "certa", "certa"}));
  EXPECT_EQ(std::count(face.calls.begin(), face.calls.end(), "password again, may remember"), 2);
  EXPECT_EQ(drovante->store.count("drovante.fdb/RECEPCAO"), 0u);
  EXPECT_EQ(fake.table.size(), 2u);
  EXPECT_EQ(face.calls.back().rfind("completion: ", 0), 0u);

  face.calls.clear();
  fake.attachFailure = isc_login;
  fake.attachFailures = 1;
  face.passwordAnswers = {std::string("errada"), std::nullopt};
  form.BitBtn1Click();
  EXPECT_EQ(face.calls.back(), "information: A atualiza\xE7\xE3o foi cancelada. Nada foi mudado no DROVANTE.");
}

// Where no store of passwords runs, the password is asked each time and not offered to keep.
TEST_F(UpdateTest, WithoutAStoreThePasswordIsAskedEachTime) {
  drovante->storeRuns = false;
  face.passwordAnswers = {std::string("a"), std::string("b")};
  form.BitBtn1Click();
  form.BitBtn1Click();
  EXPECT_EQ(std::count(face.calls.begin(), face.calls.end(), "password"), 2);
  EXPECT_TRUE(drovante->store.empty());
}

// The update runs in a transaction of its own: a table another program changed since the
// preview is said, and previewed again.
TEST_F(UpdateTest, ATableChangedSinceThePreviewIsPreviewedAgain) {
  drovante->store["drovante.fdb/RECEPCAO"] = "segredo";
  face.beforeConfirming = [this] {
    if (face.previews.size() == 1) fake.table.push_back({"304", "Added Meanwhile", "Medicina"});
  };
  form.BitBtn1Click();
  ASSERT_EQ(face.previews.size(), 2u);
  EXPECT_NE(std::find(face.calls.begin(), face.calls.end(),
                      "information: Outro programa mudou a tabela MEDICOS desde a pr\xE9via. Nada foi mudado no "
                      "DROVANTE. Veja a nova pr\xE9via."),
            face.calls.end());
  EXPECT_EQ(face.previews[1].doctors.size(), 3u);
  EXPECT_EQ(fake.table.size(), 2u);
}

// What went wrong is said in plain words, with what to do, and nothing changes.
TEST_F(UpdateTest, FailuresSayWhatHappenedAndThatNothingChanged) {
  drovante->store["drovante.fdb/RECEPCAO"] = "segredo";
  struct Case {
    const char* name;
    std::function<void(FakeFirebird&)> arrange;
    const char* said;
  };
  const Case cases[] = {
      {"server down", [](FakeFirebird& f) { f.attachFailure = isc_network_error; },
       "error: N\xE3o foi poss\xEDvel conectar ao banco de dados do DROVANTE"},
      {"table busy",
       [this](FakeFirebird& f) {
         f.startFailure = isc_lock_conflict;
         drovante->settings->waitSeconds = 0;
       },
       "error: Outro programa est\xE1 usando a tabela MEDICOS do DROVANTE"},
      {"cut register",
       [this](FakeFirebird&) { WriteFile(face.edit1, WorkedRegister().substr(0, WorkedRegister().size() - 10)); },
       "error: O cadastro termina no meio da linha 3"},
      {"settings unreadable", [this](FakeFirebird&) { drovante->settingsUnreadable = true; },
       "error: A configura\xE7\xE3o que indica o banco de dados do DROVANTE n\xE3o p\xF4"
       "de ser lida"},
  };
  for (const Case& c : cases) {
    FakeFirebird here;
    here.table = LastMonth;
    c.arrange(here);
    face.calls.clear();
    form.BitBtn1Click();
    EXPECT_EQ(face.calls.back().rfind(c.said, 0), 0u) << c.name << ": " << face.calls.back();
    EXPECT_EQ(here.table, LastMonth) << c.name;
    drovante->settingsUnreadable = false;
    WriteFile(face.edit1, WorkedRegister());
  }
}

}  // namespace
