// TForm1 without a toolkit: what a press of each button asks of the face, in order, and
// what the run leaves behind. Each face's own tests keep what only its toolkit shows.
#include "window/Unit1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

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
  void ShowErrorMessage(std::string_view text) override { calls.push_back("error: " + std::string(text)); }
  void SetBusy(bool busy) override {
    calls.push_back(busy ? "busy" : "not busy");
    if (busy && whileBusy) whileBusy();
  }
};

class Form1Test : public ::testing::Test {
 protected:
  std::string Script() const { return folder.File("MedicosAtivos.sql"); }

  TempFolder folder;
  RecordingFace face;
  TForm1 form{face, Script()};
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
  EXPECT_EQ(face.calls, (std::vector<std::string>{"busy", "not busy", "error: File not found."}));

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
  EXPECT_EQ(face.calls[3], "error: I/O error 1117.");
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

}  // namespace
