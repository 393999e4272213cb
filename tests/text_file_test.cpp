#include "text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "file_error.h"
#include "test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include "posix/system_calls.h"
#endif

namespace platform {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

TEST(FileErrorTextTest, GivesThePlatformTexts) {
  const std::pair<int, std::string_view> cases[] = {
      {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"}, {5, "File access denied"},
      {6, "I/O error 6"},    {32, "I/O error 32"},    {112, "I/O error 112"},     {10022, "I/O error 10022"},
  };
  for (const auto& [errorCode, text] : cases) EXPECT_EQ(FileErrorText(errorCode), text) << errorCode;
}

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
  const std::pair<int, int> cases[] = {
      {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},   {EISDIR, 5},       {EBADF, 6}, {EAGAIN, 32}, {ETXTBSY, 32}, {ENOSPC, 112},
      {EDQUOT, 112}, {EROFS, 19},      {EPIPE, 109}, {EIO, 1117}, {EPROTO, 10000 + EPROTO},
  };
  for (const auto& [error, expected] : cases) EXPECT_EQ(posix::WindowsCodeFromErrno(error, nullptr), expected) << error;
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inExistingFolder.c_str()), 2);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inMissingFolder.c_str()), 3);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, "relative-name.txt"), 2);
}

#endif

// The code of the FileError that `action` raises; 0 when it raises none.
int FailureCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& failure) {
    return failure.Code();
  }
  return 0;
}

TEST(SharingTest, AFileBeingWrittenCannotBeOpenedForReading) {
  TempFolder folder;
  OutputTextFile script;
  script.Create(folder.File("script.sql"));
  InputTextFile reader;
  EXPECT_EQ(FailureCode([&] { reader.Open(folder.File("script.sql")); }), code::SharingViolation);
}

TEST(SharingTest, AFileBeingReadCanBeReadAgainButNotCreated) {
  TempFolder folder;
  WriteFile(folder.File("register.txt"), "content");
  InputTextFile first, second;
  first.Open(folder.File("register.txt"));
  EXPECT_EQ(FailureCode([&] { second.Open(folder.File("register.txt")); }), 0);
  OutputTextFile writer;
  EXPECT_EQ(FailureCode([&] { writer.Create(folder.File("register.txt")); }), code::SharingViolation);
  EXPECT_EQ(ReadFile(folder.File("register.txt")), "content");
}

TEST(SharingTest, AClosedFileIsFreeAgain) {
  TempFolder folder;
  {
    OutputTextFile script;
    script.Create(folder.File("script.sql"));
    script.Close();
  }
  InputTextFile reader;
  EXPECT_EQ(FailureCode([&] { reader.Open(folder.File("script.sql")); }), 0);
}

TEST(OutputTextFileTest, WritesLargeAndSmallPiecesInOrder) {
  TempFolder folder;
  OutputTextFile file;
  file.Create(folder.File("out.txt"));
  const std::string large(200'000, 'L');
  file.Write("a");
  file.Write(large);
  file.Write("b");
  file.Close();
  EXPECT_EQ(ReadFile(folder.File("out.txt")), "a" + large + "b");
}


// Bytes built in the buffer keep their place among written ones, also where the room
// asked for is more than the buffer has left and it is written out first.
TEST(OutputTextFileTest, BytesBuiltInPlaceFollowWrittenOnes) {
  TempFolder folder;
  OutputTextFile file;
  file.Create(folder.File("out.txt"));
  const std::string filler(OutputTextFile::BufferSize - 10, 'f');
  file.Write(filler);
  char* room = file.Reserve(5);
  std::memcpy(room, "abc", 3);
  file.Commit(room + 3);
  room = file.Reserve(100);
  std::memcpy(room, "xyz", 3);
  file.Commit(room + 3);
  file.Write("!");
  file.Close();
  EXPECT_EQ(ReadFile(folder.File("out.txt")), filler + "abcxyz!");
}
TEST(OutputTextFileTest, DestructorWritesOutWhatIsBuffered) {
  TempFolder folder;
  {
    OutputTextFile file;
    file.Create(folder.File("out.txt"));
    file.Write("kept");
  }
  EXPECT_EQ(ReadFile(folder.File("out.txt")), "kept");
}

#if !defined(_WIN32)
TEST(OutputTextFileTest, FailureOfTheFinalCloseIsReported) {
  TempFolder folder;
  posix::ScopedSystemCalls restore;
  posix::Os().close = [](int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
  };
  OutputTextFile file;
  file.Create(folder.File("out.txt"));
  try {
    file.Close();
    FAIL() << "the failed close was not reported";
  } catch (const FileError& failure) {
    EXPECT_EQ(failure.Code(), 1117);
  }
  EXPECT_FALSE(file.IsOpen());
}

TEST(InputTextFileTest, ABrokenPipeIsTheEndOfTheFile) {
  TempFolder folder;
  WriteFile(folder.File("in.txt"), "data");
  posix::ScopedSystemCalls restore;
  posix::Os().read = [](int, void*, size_t) -> ssize_t {
    errno = EPIPE;
    return -1;
  };
  InputTextFile file;
  file.Open(folder.File("in.txt"));
  EXPECT_TRUE(file.Buffered().empty());
}

TEST(InputTextFileTest, TooManyOpenFilesIsReported) {
  posix::ScopedSystemCalls restore;
  posix::Os().open = [](const char*, int, mode_t) {
    errno = EMFILE;
    return -1;
  };
  InputTextFile file;
  EXPECT_EQ(FailureCode([&] { file.Open("/etc/hostname"); }), code::TooManyOpenFiles);
}

TEST(ExpandHomeFolderTest, ReplacesALeadingTilde) {
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  setenv("HOME", "/home/clinica/", 1);
  EXPECT_EQ(ExpandHomeFolder("~/Drovante/MedicosAtivos.sql"), "/home/clinica/Drovante/MedicosAtivos.sql");
  EXPECT_EQ(ExpandHomeFolder("/srv/~/x.sql"), "/srv/~/x.sql");
  EXPECT_EQ(ExpandHomeFolder("C:\\Drovante\\MedicosAtivos.sql"), "C:\\Drovante\\MedicosAtivos.sql");
  unsetenv("HOME");
  EXPECT_NE(ExpandHomeFolder("~/x.sql").rfind("/x.sql"), std::string::npos);
  EXPECT_EQ(ExpandHomeFolder("~/x.sql").front(), '/');
  if (saved) setenv("HOME", savedHome.c_str(), 1);
}

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace platform
