/*
 * Checks that cli::ParseCommandLine sorts its arguments into options and a register path, and
 * returns no options when it refuses them.
 */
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
