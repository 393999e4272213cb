#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"
#include "platform/file_error.h"
#include "platform/home_folder.h"
#include "tests/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"
#endif

namespace platform {
namespace {

using testing_support::FileErrorCode;
using testing_support::FileExists;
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
  // clang-format off
  const std::pair<int, int> cases[] = {
      {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3}, {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
      {EPERM, 5},   {EISDIR, 5},       {EBADF, 6}, {EAGAIN, 32}, {ETXTBSY, 32}, {ENOSPC, 112},
      {EDQUOT, 112}, {EROFS, 19},      {EPIPE, code::BrokenPipe}, {EIO, code::DeviceError}, {EPROTO, 10000 + EPROTO},
  };
  // clang-format on
  for (const auto& [error, expected] : cases) EXPECT_EQ(posix::WindowsCodeFromErrno(error, nullptr), expected) << error;
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inExistingFolder.c_str()), 2);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, inMissingFolder.c_str()), 3);
  EXPECT_EQ(posix::WindowsCodeFromErrno(ENOENT, "relative-name.txt"), 2);
}

#endif

TEST(SharingTest, AFileBeingWrittenCannotBeOpenedForReading) {
  TempFolder folder;
  OutputTextFile script;
  script.Create(folder.File("script.sql"));
  InputTextFile reader;
  EXPECT_FILE_ERROR(reader.Open(folder.File("script.sql")), code::SharingViolation);
}

TEST(SharingTest, AFileBeingReadCanBeReadAgainButNotCreated) {
  TempFolder folder;
  WriteFile(folder.File("register.txt"), "content");
  InputTextFile first, second;
  first.Open(folder.File("register.txt"));
  EXPECT_NO_FILE_ERROR(second.Open(folder.File("register.txt")));
  OutputTextFile writer;
  EXPECT_FILE_ERROR(writer.Create(folder.File("register.txt")), code::SharingViolation);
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
  EXPECT_NO_FILE_ERROR(reader.Open(folder.File("script.sql")));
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
// A file that is not closed, because its run failed, keeps what it held before; the
// bytes meant to replace it go.
TEST(OutputTextFileTest, AnAbandonedFileKeepsWhatItHeld) {
  TempFolder folder;
  const std::string path = folder.File("out.txt");
  WriteFile(path, "earlier");
  {
    OutputTextFile file;
    file.Create(path);
    file.Write(std::string(OutputTextFile::BufferSize * 2, 'x'));
    EXPECT_EQ(ReadFile(path), "earlier");
  }
  EXPECT_EQ(ReadFile(path), "earlier");
  EXPECT_FALSE(FileExists(path + std::string(OutputTextFile::ReplacementSuffix)));
}

// The bytes collect beside the file, under a name that says what they are, and take its
// place only when the file is closed.
TEST(OutputTextFileTest, TheReplacementTakesThePlaceOfTheFileOnClose) {
  TempFolder folder;
  const std::string path = folder.File("MedicosAtivos.sql");
  const std::string replacement = path + ".incompleto";
  WriteFile(path, "earlier");
  OutputTextFile file;
  file.Create(path);
  file.Write("new");
  file.Flush();
  EXPECT_EQ(ReadFile(path), "earlier");
#if defined(_WIN32)
  // Held for its rename, the file being filled cannot be opened by others on Windows.
  EXPECT_TRUE(FileExists(replacement));
#else
  EXPECT_EQ(ReadFile(replacement), "new");
#endif
  file.Close();
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_FALSE(FileExists(replacement));
}

#if !defined(_WIN32)
// Each step that puts the new file in place can fail; each failure is reported, the
// file keeps what it held, and nothing is left open or behind.
TEST(OutputTextFileTest, AFailureWhileReplacingIsReportedAndLeavesTheFileAsItWas) {
  struct Case {
    const char* step;
    void (*fail)(posix::SystemCalls&);
    int code;
  };
  // clang-format off
  const Case cases[] = {
      {"close", [](posix::SystemCalls& os) { os.close = [](int fd) { ::close(fd); errno = EIO; return -1; }; }, code::DeviceError},
      {"fsync", [](posix::SystemCalls& os) { os.fsync = [](int) { errno = EIO; return -1; }; }, code::DeviceError},
      {"rename", [](posix::SystemCalls& os) { os.renameat = [](int, const char*, int, const char*) { errno = EACCES; return -1; }; }, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.File("out.txt");
    WriteFile(path, "earlier");
    const int descriptorsBefore = testing_support::OpenDescriptorCount();
    OutputTextFile file;
    file.Create(path);
    file.Write("new");
    {
      posix::ScopedSystemCalls restore;
      c.fail(posix::Os());
      EXPECT_FILE_ERROR(file.Close(), c.code) << c.step;
    }
    EXPECT_NO_FILE_ERROR(file.Close()) << c.step;  // closing again does nothing
    EXPECT_EQ(ReadFile(path), "earlier") << c.step;
    EXPECT_FALSE(FileExists(path + std::string(OutputTextFile::ReplacementSuffix))) << c.step;
    EXPECT_EQ(testing_support::OpenDescriptorCount(), descriptorsBefore) << c.step;
  }
}

// A link that someone put at the replacement's name is not written through, nor removed:
// the run is refused before anything is written.
TEST(OutputTextFileTest, ALinkAtTheReplacementsNameIsNotFollowed) {
  TempFolder folder;
  const std::string path = folder.File("out.txt");
  const std::string victim = folder.File("victim.txt");
  WriteFile(victim, "precious");
  ::symlink(victim.c_str(), (path + std::string(OutputTextFile::ReplacementSuffix)).c_str());
  OutputTextFile file;
  EXPECT_FILE_ERROR(file.Create(path), code::AccessDenied);
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(ReadFile(path), "");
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
  EXPECT_FILE_ERROR(file.Open("/etc/hostname"), code::TooManyOpenFiles);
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

// What a person at a terminal or in a window and what a file or another program gets of
// the same bytes.
TEST(Utf8TableTest, ConvertsEachByteAndShowsControlsOnlyWhereAsked) {
  using Controls = Utf8Table::Controls;
  struct Case {
    std::string windows1252;
    std::string asTheyAre;
    std::string visible;
  };
  const Case cases[] = {
      {"Jose Ant\xF4nio", "Jose Ant\xC3\xB4nio", "Jose Ant\xC3\xB4nio"},
      {"\x80\x9F\xFF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF", "\xE2\x82\xAC\xC5\xB8\xC3\xBF"},
      {"A\tB\nC", "A\tB\nC", "A\tB\nC"},  // LF separates the list's lines
      {"\x1B]0;x\x07\x1B[2J", "\x1B]0;x\x07\x1B[2J", "^[]0;x^G^[[2J"},
      {std::string("\0\x7F", 2), std::string("\0\x7F", 2), "^@^?"},
      // Undefined in Windows-1252: the control character of the same number, as on Windows.
      {"\x81\x8D\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x90\xC2\x9D", "????"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8Table::For(Controls::AsTheyAre).Convert(c.windows1252), c.asTheyAre);
    EXPECT_EQ(Utf8Table::For(Controls::Visible).Convert(c.windows1252), c.visible);
  }
}

}  // namespace
}  // namespace platform
