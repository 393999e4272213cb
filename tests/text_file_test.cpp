#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/file_error.h"
#include "tests/support/test_support.h"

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

// Only a register is read through its decodings: any other file (a password file) is read
// as its bytes, an archive's or a UTF-16 file's included.
TEST(InputTextFileTest, AFileNotReadAsARegisterIsReadAsItsBytes) {
  TempFolder folder;
  const std::string archive = std::string("PK\x05\x06", 4) + std::string(18, '\0');
  const std::string utf16 = std::string(
      "\xFF\xFE"
      "a\0",
      4);
  for (const std::string& bytes : {archive, utf16}) {
    WriteFile(folder.File("file"), bytes);
    InputTextFile file;
    file.Open(folder.File("file"));
    EXPECT_EQ(file.Buffered(), bytes);
    file.Close();
  }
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
  EXPECT_FALSE(FileExists(path));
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

#endif  // !defined(_WIN32)

}  // namespace
}  // namespace platform
