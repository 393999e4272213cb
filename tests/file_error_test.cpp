/*
 * Checks how file errors become the text a user reads. On POSIX systems an errno is first turned
 * into a Windows error code, so that one table of texts serves both platforms; FileErrorText words
 * the code, and WithClosingFullStop ends the sentence.
 */
#include "platform/file_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/test_support.h"

#if !defined(_WIN32)
#include "platform/posix/system_calls.h"
#endif

namespace platform {
namespace {

using testing_support::TempFolder;

// Codes 2 to 5 have their own wording; the others tried here fall back to their number.
TEST(FileErrorTextTest, GivesThePlatformTexts) {
  const std::pair<int, std::string_view> cases[] = {
      {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"}, {5, "File access denied"},
      {6, "I/O error 6"},    {32, "I/O error 32"},    {112, "I/O error 112"},     {10022, "I/O error 10022"},
  };
  for (const auto& [errorCode, text] : cases) EXPECT_EQ(FileErrorText(errorCode), text) << errorCode;
}

// The last character decides by its byte value: a dash (0x2D) sorts before the full stop (0x2E)
// and gets none, a slash (0x2F) gets one. 0xE9 must compare as unsigned, since as a signed char it
// would be negative. Empty text stays empty.
TEST(WithClosingFullStopTest, AddsAFullStopAfterCharactersThatSortAfterIt) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"File not found", "File not found."},
      {"I/O error 32", "I/O error 32."},
      {"Ends with a stop.", "Ends with a stop."},
      {"Ends with a dash -", "Ends with a dash -"},
      {"Ends with a slash/", "Ends with a slash/."},
      {"Accented \xE9", "Accented \xE9."},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(WithClosingFullStop(std::string(text)), shown) << text;
}

#if !defined(_WIN32)
TEST(WindowsCodeFromErrnoTest, MapsEachErrnoToItsCode) {
  TempFolder folder;
  const std::string inExistingFolder = folder.File("missing.txt");
  const std::string inMissingFolder = folder.File("missing/missing.txt");
  // clang-format off
  const std::pair<int, int> cases[] = {
      {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},   {EISDIR, 5},       {EBADF, 6}, {EAGAIN, 32}, {ETXTBSY, 32}, {ENOSPC, 112},
      {EDQUOT, 112}, {EROFS, 19},      {EPIPE, code::BrokenPipe}, {EIO, code::DeviceError}, {EPROTO, 10000 + EPROTO},
  };
  // clang-format on
  for (const auto& [error, expected] : cases) EXPECT_EQ(posix::WindowsCodeFromErrno(error, nullptr), expected) << error;
  // ENOENT alone does not tell a missing file from a missing folder, so the path decides: 2 when
  // its folder exists, 3 when it does not. A bare name has no folder part and gives 2.
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inExistingFolder.c_str()), 2);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inMissingFolder.c_str()), 3);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, "relative-name.txt"), 2);
}

#endif

}  // namespace
}  // namespace platform
