#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseCommandLineTest, ReadsOptionsAndTheRegister) {
  const auto parsed = cli::ParseCommandLine({"-q", "-o", "out.sql", "--", "-weird.txt"});
  ASSERT_TRUE(parsed.options);
  EXPECT_TRUE(parsed.options->quiet);
  EXPECT_EQ(parsed.options->scriptPath, "out.sql");
  EXPECT_EQ(parsed.options->registerPath, "-weird.txt");

  // A lone dash is accepted and leaves registerPath empty; an empty argument is refused.
  const auto attached = cli::ParseCommandLine({"-oout.sql", "-"});
  ASSERT_TRUE(attached.options);
  EXPECT_EQ(attached.options->scriptPath, "out.sql");
  EXPECT_EQ(attached.options->registerPath, "");
  EXPECT_FALSE(cli::ParseCommandLine({""}).options);
}

}  // namespace

namespace {

struct CommandLineCase {
  const char* label;
  std::vector<std::string> arguments;
  bool valid;
  const char* errorHas;  // a part of the error, for an invalid command line
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.label; }

class CommandLineRulesTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineRulesTest, AcceptsOrRefusesAsTheRulesSay) {
  const cli::ParseResult parsed = cli::ParseCommandLine(GetParam().arguments);
  EXPECT_EQ(parsed.options.has_value(), GetParam().valid) << parsed.error;
  if (!GetParam().valid) {
    EXPECT_NE(parsed.error.find(GetParam().errorHas), std::string::npos) << parsed.error;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rules, CommandLineRulesTest, ::testing::Values(
    CommandLineCase{"Reload", {"--database", "db", "--replace", "--dry-run", "--max-removals", "5%", "r"}, true, ""},
    CommandLineCase{"ValueAfterEquals", {"--database=db", "--wait=0", "--changes=c.txt", "r"}, true, ""},
    CommandLineCase{"ReplaceIntoTheSettingsDatabase", {"--replace", "--dry-run", "r"}, true, ""},
    CommandLineCase{"DryRunWithoutALoad", {"--dry-run", "r"}, false, "need a load into a database"},
    CommandLineCase{"UserWithoutALoad", {"--user", "ana", "r"}, false, "need a load into a database"},
    CommandLineCase{"ReplaceAndAppend", {"--database", "db", "--replace", "--append"}, false, "cannot go together"},
    CommandLineCase{"MaxRemovalsWithoutReplace", {"--database", "db", "--max-removals", "3"}, false,
                    "need --replace"},
    CommandLineCase{"DryRunOfAPlainLoad", {"--database", "db", "--dry-run"}, false, "need --replace"},
    CommandLineCase{"MaxRemovalsOverAHundredPercent", {"--database", "db", "--replace", "--max-removals", "101%"},
                    false, "--max-removals takes"},
    CommandLineCase{"MaxRemovalsNotANumber", {"--database", "db", "--replace", "--max-removals", "x"}, false,
                    "--max-removals takes"},
    CommandLineCase{"WaitTooLong", {"--database", "db", "--wait", "86401"}, false, "--wait takes"},
    CommandLineCase{"EmptyDatabase", {"--database", ""}, false, "the database name is empty"},
    CommandLineCase{"PasswordOnTheCommandLine", {"--database", "db", "--password=x"}, false, "never given"},
    CommandLineCase{"ValueMissing", {"--database"}, false, "needs a value"},
    CommandLineCase{"UnknownOption", {"--frobnicate"}, false, "unknown option --frobnicate"},
    CommandLineCase{"TwoRegisters", {"a", "b"}, false, "only one register"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.label); });
// clang-format on

TEST(ParseCommandLineTest, ABoundIsANumberOrAShare) {
  const auto count = cli::ParseCommandLine({"--database", "db", "--replace", "--max-removals", "40"});
  ASSERT_TRUE(count.options && count.options->maxRemovals);
  EXPECT_EQ(count.options->maxRemovals->For(100'000), 40u);
  const auto share = cli::ParseCommandLine({"--database", "db", "--replace", "--max-removals", "10%"});
  ASSERT_TRUE(share.options && share.options->maxRemovals);
  EXPECT_EQ(share.options->maxRemovals->For(1'000), 100u);
  EXPECT_EQ(share.options->maxRemovals->For(5), 1u);  // a share the user names has no floor
}

}  // namespace
