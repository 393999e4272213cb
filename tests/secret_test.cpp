#include "platform/secret.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_error.h"
#include "platform/secret_file.h"
#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#endif

namespace {

using platform::Secret;
using platform::SecretLine;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(SecretTest, HoldsWhatItIsGivenFollowedByANul) {
  const Secret secret = Secret::CopyOf("s3nh@ forte");
  EXPECT_EQ(secret.View(), "s3nh@ forte");
  EXPECT_EQ(secret.View().data()[secret.View().size()], '\0');
  EXPECT_EQ(Secret().View(), "");
  EXPECT_EQ(Secret::CopyOf("").View(), "");
  EXPECT_EQ(Secret::CopyOf(std::string_view("a\0b", 3)).View(), std::string_view("a\0b", 3));
}

TEST(SecretTest, AMovedSecretLeavesNothingBehind) {
  Secret first = Secret::CopyOf("primeira");
  const Secret moved = std::move(first);
  EXPECT_EQ(moved.View(), "primeira");
  EXPECT_EQ(first.View(), "");  // NOLINT(bugprone-use-after-move): what a move leaves is the point
  EXPECT_EQ(first.Capacity(), 0u);
  Secret second = Secret::CopyOf("segunda");
  second = Secret::CopyOf("terceira");
  EXPECT_EQ(second.View(), "terceira");
}

TEST(SecretTest, TakesBytesIntoItsRoomAndWipesWhatItDrops) {
  Secret secret(8);
  EXPECT_EQ(secret.Capacity(), 8u);
  EXPECT_TRUE(secret.Append("abc"));
  std::memcpy(secret.Room(), "defgh", 5);
  secret.Extend(5);
  EXPECT_EQ(secret.View(), "abcdefgh");
  EXPECT_EQ(secret.RoomLeft(), 0u);
  EXPECT_FALSE(secret.Append("i"));
  EXPECT_EQ(secret.View(), "abcdefgh");
  const char* bytes = secret.View().data();
  secret.Shorten(3);
  EXPECT_EQ(secret.View(), "abc");
  EXPECT_EQ(std::string(bytes, 9), std::string("abc\0\0\0\0\0\0", 9));
}

TEST(SecretTest, WipeMemoryLeavesZeros) {
  char bytes[] = "senha";
  platform::WipeMemory(bytes, 5);
  EXPECT_EQ(std::string(bytes, 6), std::string(6, '\0'));
}

TEST(SecretTest, AVariableTakenLeavesTheEnvironment) {
#if defined(_WIN32)
  _putenv_s("MIGRAR_TEST_SECRET", "valor-do-ambiente");
#else
  ::setenv("MIGRAR_TEST_SECRET", "valor-do-ambiente", 1);
#endif
  const std::optional<Secret> taken = platform::TakeSecretFromEnvironment("MIGRAR_TEST_SECRET");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->View(), "valor-do-ambiente");
  EXPECT_EQ(std::getenv("MIGRAR_TEST_SECRET"), nullptr);
  EXPECT_FALSE(platform::TakeSecretFromEnvironment("MIGRAR_TEST_SECRET"));
}

#if defined(__linux__)
// The VmFlags of the mapping that holds `address`, as /proc/self/smaps lists them.
std::string MappingFlags(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  const auto wanted = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    unsigned long long from = 0, to = 0;
    // A mapping's first line starts with its range; the lines after it name no range.
    if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
      inside = wanted >= from && wanted < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return {};
}

TEST(SecretTest, ItsPagesAreLeftOutOfCoreDumps) {
  const Secret secret = Secret::CopyOf("fora do core");
  const std::string flags = MappingFlags(secret.View().data());
  ASSERT_FALSE(flags.empty());
  EXPECT_NE(flags.find(" dd"), std::string::npos) << flags;
}
#endif

// A password file's first line, as ReadSecretLine reads it with a limit of 8 bytes.
struct LineCase {
  const char* name;
  std::string file;
  SecretLine::Outcome outcome;
  std::string line;
  bool startsWithMark;
  bool endsWithBlanks;
};

class SecretLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SecretLineTest, ReadsTheFirstLineAndTellsWhatAnEditorMayHaveAdded) {
  const LineCase& c = GetParam();
  const TempFolder folder;
  WriteFile(folder.File("senha"), c.file);
  const SecretLine read = platform::ReadSecretLine(folder.File("senha"), 8);
  EXPECT_EQ(read.outcome, c.outcome);
  EXPECT_EQ(read.line.View(), c.line);
  EXPECT_EQ(read.startsWithByteOrderMark, c.startsWithMark);
  EXPECT_EQ(read.endsWithBlanks, c.endsWithBlanks);
}

using Outcome = SecretLine::Outcome;
INSTANTIATE_TEST_SUITE_P(
    Lines, SecretLineTest,
    ::testing::Values(LineCase{"LineFeed", "senha\nsegunda linha\n", Outcome::Read, "senha", false, false},
                      LineCase{"CarriageReturnLineFeed", "senha\r\n", Outcome::Read, "senha", false, false},
                      LineCase{"NoLineBreak", "senha", Outcome::Read, "senha", false, false},
                      LineCase{"EmptyFile", "", Outcome::Read, "", false, false},
                      LineCase{"EmptyLine", "\nsenha\n", Outcome::Read, "", false, false},
                      LineCase{"ByteOrderMark", "\xEF\xBB\xBFsenha\n", Outcome::Read, "\xEF\xBB\xBFsenha", true, false},
                      LineCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF\r\n", Outcome::Read, "\xEF\xBB\xBF", true, false},
                      LineCase{"TrailingSpace", "senha \n", Outcome::Read, "senha ", false, true},
                      LineCase{"TrailingTabBeforeCrLf", "senha\t\r\n", Outcome::Read, "senha\t", false, true},
                      LineCase{"MarkAndTrailingSpaces",
                               "\xEF\xBB\xBF"
                               "ab  ",
                               Outcome::Read,
                               "\xEF\xBB\xBF"
                               "ab  ",
                               true, true},
                      LineCase{"LeadingSpaceOnly", " senha\n", Outcome::Read, " senha", false, false},
                      LineCase{"AtTheLimit", "12345678\r\n", Outcome::Read, "12345678", false, false},
                      LineCase{"AtTheLimitWithoutBreak", "12345678", Outcome::Read, "12345678", false, false},
                      LineCase{"OneByteTooLong", "123456789\n", Outcome::TooLong, "", false, false},
                      LineCase{"FarTooLong", std::string(100, 'x'), Outcome::TooLong, "", false, false}),
    [](const ::testing::TestParamInfo<LineCase>& line) { return std::string(line.param.name); });

TEST(SecretLineTest, AMissingFileIsAFileError) {
  const TempFolder folder;
  EXPECT_FILE_ERROR(platform::ReadSecretLine(folder.File("nenhum"), 8), platform::code::FileNotFound);
}

TEST(SecretLineTest, TheLineLivesInTheSecretsOwnMemory) {
  const TempFolder folder;
  WriteFile(folder.File("senha"), "segredo\n");
  const SecretLine read = platform::ReadSecretLine(folder.File("senha"), 4096);
  EXPECT_EQ(read.line.View(), "segredo");
  EXPECT_GE(read.line.Capacity(), 4096u);
}

#if !defined(_WIN32)
// What the program writes on the terminal, read until `wanted` shows or two seconds
// of silence pass.
std::string ReadTerminalUntil(int terminal, std::string_view wanted) {
  std::string shown;
  char buffer[256];
  while (shown.find(wanted) == std::string::npos) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 2000) <= 0) break;
    const ssize_t count = ::read(terminal, buffer, sizeof buffer);
    if (count <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(count));
  }
  return shown;
}

TEST(AskWithoutEchoTest, TakesTheTypedLineWithoutShowingIt) {
  int answers[2];
  ASSERT_EQ(::pipe(answers), 0);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(answers[0]);
    const std::optional<Secret> typed = platform::AskWithoutEcho("Senha: ", 64);
    const std::string answer = typed ? "[" + std::string(typed->View()) + "]" : "none";
    [[maybe_unused]] const ssize_t written = ::write(answers[1], answer.data(), answer.size());
    _exit(0);
  }
  ::close(answers[1]);
  EXPECT_NE(ReadTerminalUntil(terminal, "Senha: ").find("Senha: "), std::string::npos);
  ASSERT_EQ(::write(terminal, "segredo 1\n", 10), 10);
  const std::string afterwards = ReadTerminalUntil(terminal, "\n");
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string answer(128, '\0');
  answer.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(answers[0], answer.data(), answer.size()))));
  ::close(answers[0]);
  ::close(terminal);
  EXPECT_EQ(answer, "[segredo 1]");
  EXPECT_EQ(afterwards.find("segredo"), std::string::npos) << afterwards;
}

#endif

TEST(AskWithoutEchoTest, AsksNothingWithoutATerminal) {
  const TempFolder folder;
  WriteFile(folder.File("entrada"), "segredo\n");
  bool asked = true;
  testing_support::WithStandardInputFrom(folder.File("entrada"),
                                         [&] { asked = platform::AskWithoutEcho("Senha: ", 64).has_value(); });
  EXPECT_FALSE(asked);
}

}  // namespace
