// The command line's database load, run in a child process against a stand-in for
// Firebird's client: what it says and how it exits when a stop, a lost connection or a
// refusal meets it.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "cli/exit_status.h"
#include "cli/runs.h"
#include "platform/stops.h"
#include "tests/support/fake_firebird.h"
#include "tests/support/processes.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::FakeFirebird;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// What a test can learn of a finished child: the fake client and its table exist only in that
// process.
struct Outcome {
  int exitStatus = -1;
  std::string err;
  // Stays 0 also when no count was written, so the tests that compare it check the exit status
  // too.
  std::size_t rows = 0;
};

class DatabaseRunTest : public ::testing::Test {
 protected:
  TempFolder folder;

  cli::Options LoadOptions(int doctors) {
    std::string content;
    for (int n = 1; n <= doctors; ++n) content += std::to_string(n) + "\txJOSE DA SILVA\tATIVO\tMG\r\n";
    WriteFile(folder.File("MEDICOS.TXT"), content);
    cli::Options options;
    options.registerPath = folder.File("MEDICOS.TXT");
    options.database = "drovante.fdb";
    options.user = "SYSDBA";
    options.quiet = true;
    return options;
  }

  // Runs the load in a child, as the program does, with the client arranged by `arrange`;
  // what it wrote on standard error, its exit status and how many rows MEDICOS then holds.
  Outcome Run(const cli::Options& options, const std::function<void(FakeFirebird&)>& arrange) {
    const std::string rows = folder.File("rows");
    // A stop can end the whole process, and the password and stop handling set here would outlast
    // the call; in a child neither reaches the test runner.
    const testing_support::ProcessOutcome child = testing_support::RunInChild([&] {
      ::setenv("ISC_PASSWORD", "secret", 1);
      platform::EndAtOnceWhenStopped();
      FakeFirebird fake;
      arrange(fake);
      cli::TerminalServices services(options.quiet);
      const int status = cli::RunIntoDatabase(options, services);
      // Reached only when RunIntoDatabase returns. The count goes through a file because the
      // parent cannot see the child's memory.
      WriteFile(rows, std::to_string(fake.table.size()));
      return status;
    });
    Outcome outcome;
    outcome.exitStatus = child.exitCode;
    outcome.err = child.err;
    if (testing_support::FileExists(rows)) outcome.rows = std::stoul(ReadFile(rows));
    return outcome;
  }
};

constexpr const char* NothingLoaded = "Nothing was loaded: the table MEDICOS is as it was.";

TEST_F(DatabaseRunTest, AStopDuringTheCommitWaitsForItsAnswerAndTellsIt) {
  struct Case {
    const char* name;
    FakeFirebird::Commit commit;
    int exitStatus;
    std::size_t rows;
    const char* said;
  };
  // The stop comes while the commit runs, and the commit's answer decides the result. Kept: the
  // load is done, and the stop does not show in the exit status. Refused: the status is 128 +
  // SIGINT, as shells report a process ended by that signal, and the table stays empty. Lost: the
  // 150 rows are in, but the run cannot know it, so its message is conditional. The empty text of
  // the first case is found in any output.
  const Case cases[] = {
      {"kept", FakeFirebird::Commit::Kept, cli::ExitDone, 150, ""},
      {"refused", FakeFirebird::Commit::Refused, 128 + SIGINT, 0, "migrar-medicos: stopped. "},
      {"lost", FakeFirebird::Commit::LostAfterKeeping, cli::ExitLoadOutcomeUnknown, 150,
       "If they are, MEDICOS holds 150 rows."},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(LoadOptions(150), [&](FakeFirebird& fake) {
      fake.commit = c.commit;
      fake.duringCommit = [] { std::raise(SIGINT); };
    });
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.name << ": " << outcome.err;
    EXPECT_EQ(outcome.rows, c.rows) << c.name;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << c.name << ": " << outcome.err;
  }
}

TEST_F(DatabaseRunTest, ASecondStopDuringACommitThatDoesNotAnswerEndsWithoutKnowing) {
  // The first stop waits for the commit's answer; the second ends the run without it. The status
  // is then the unknown outcome, not 128 plus a signal number.
  const Outcome outcome = Run(LoadOptions(10), [](FakeFirebird& fake) {
    fake.duringCommit = [] {
      std::raise(SIGTERM);
      std::raise(SIGINT);
    };
  });
  EXPECT_EQ(outcome.exitStatus, cli::ExitLoadOutcomeUnknown);
  EXPECT_NE(outcome.err.find("whether the doctors are in MEDICOS cannot be known here"), std::string::npos)
      << outcome.err;
}

TEST_F(DatabaseRunTest, ALostCommitSaysWhatTheTableHoldsIfTheLoadWentInAndThatReplacingIsSafe) {
  for (const bool replace : {false, true}) {
    cli::Options options = LoadOptions(30);
    options.replace = replace;
    options.append = !replace;
    // One row is there beforehand, so a load of 30 that went in would leave 30 rows when replacing
    // and 1 + 30 = 31 when appending.
    const Outcome outcome = Run(options, [](FakeFirebird& fake) {
      fake.table = {{"OLD", "Old Row", "Medicina"}};
      fake.commit = FakeFirebird::Commit::LostBeforeKeeping;
    });
    EXPECT_EQ(outcome.exitStatus, cli::ExitLoadOutcomeUnknown);
    EXPECT_NE(outcome.err.find(replace ? "MEDICOS holds 30 rows" : "MEDICOS holds 31 rows"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("with --replace is safe"), std::string::npos);
    // The fake did not keep this commit, but the run cannot tell, so it must not claim that
    // nothing was loaded.
    EXPECT_EQ(outcome.err.find(NothingLoaded), std::string::npos);
  }
}

TEST_F(DatabaseRunTest, FailuresSayWhatFailedAndThatNothingWasLoaded) {
  struct Case {
    const char* name;
    std::function<void(FakeFirebird&)> arrange;
    const char* said;
  };
  // The busy table is waited for a second: the whole load's bound, told as waited.
  const Case cases[] = {
      {"busy", [](FakeFirebird& f) { f.startFailure = isc_lock_conflict; },
       "another program is changing MEDICOS (waited 1 s): run the load again when it has finished"},
      {"refused doctor", [](FakeFirebird& f) { f.refusedCrm = "7"; },
       "the database refused the doctor on line 7 of the register (CRM 7):\nfake failure"},
      {"lost", [](FakeFirebird& f) { f.executesBeforeLoss = 0; }, "the connection to the database was lost"},
      {"no rights", [](FakeFirebird& f) { f.prepareFailure = isc_no_priv; }, "the user SYSDBA lacks rights on MEDICOS"},
  };
  for (const Case& c : cases) {
    cli::Options options = LoadOptions(10);
    options.lockWaitSeconds = 1;
    const Outcome outcome = Run(options, c.arrange);
    EXPECT_EQ(outcome.exitStatus, cli::ExitRunFailure) << c.name;
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << c.name << ": " << outcome.err;
    EXPECT_NE(outcome.err.find(NothingLoaded), std::string::npos) << c.name;
    EXPECT_EQ(outcome.rows, 0u) << c.name;
  }
}

}  // namespace
