// The progress lines on standard output: UTF-8, control bytes made visible for a person,
// and a failure to write them ending the output, not the run.
#include "cli/progress_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file_error.h"
#include "tests/support/processes.h"

namespace cli {
namespace {

using platform::Utf8Table;
using testing_support::RunInChild;

TEST(ProgressOutputTest, WritesEachLineInUtf8WithControlsAsChosen) {
  struct Case {
    const char* what;
    Utf8Table::Controls controls;
    std::string expected;
  };
  const Case cases[] = {
      {"for a file", Utf8Table::Controls::AsTheyAre, "00001 -> CRM: 9   Nome: Jos\xC3\xA9\x1B[2J\n"},
      {"for a person", Utf8Table::Controls::Visible, "00001 -> CRM: 9   Nome: Jos\xC3\xA9^[[2J\n"},
  };
  for (const Case& c : cases) {
    const auto outcome = RunInChild([&] {
      ProgressOutput output(c.controls);
      output.WriteLine("00001 -> CRM: 9   Nome: Jos\xE9\x1B[2J");
      return output.Finish();
    });
    EXPECT_EQ(outcome.exitCode, 0) << c.what;
    EXPECT_EQ(outcome.out, c.expected) << c.what;
  }
}

// A full disk under the output: its code comes back, and the lines after it are dropped
// without a failure of their own.
TEST(ProgressOutputTest, AFailureToWriteIsKeptAndEndsTheOutput) {
  const auto outcome = RunInChild([] {
    if (std::freopen("/dev/full", "w", stdout) == nullptr) return 99;
    ProgressOutput output(Utf8Table::Controls::AsTheyAre);
    for (int line = 0; line < 100000; ++line) output.WriteLine("00001 -> CRM: 9   Nome: Ana");
    return output.Finish() == platform::code::DiskFull ? 0 : 1;
  });
  EXPECT_EQ(outcome.exitCode, 0);
}

}  // namespace
}  // namespace cli
