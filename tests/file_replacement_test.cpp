// The script replaced whole when another run of ours, or someone else who can write in
// its folder, steps in between the calls that take it, fill its replacement and put the
// replacement in its place. The file layer's system-call seam lets a test step in at the
// exact call.
#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_error.h"
#include "platform/posix/system_calls.h"
#include "platform/text_file.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using testing_support::FileErrorCode;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// The real calls, and what a test does at the next call of a kind before letting it go on.
posix::SystemCalls real;
std::function<void()> beforeNextSync;
std::function<void()> beforeNextRename;
std::vector<std::string> calls;  // "sync file", "sync folder", "rename", in order

int SyncAndNote(int fd) {
  if (auto step = std::exchange(beforeNextSync, nullptr)) step();
  struct stat status {};
  real.fstat(fd, &status);
  calls.push_back(S_ISDIR(status.st_mode) ? "sync folder" : "sync file");
  return real.fsync(fd);
}

int RenameAndNote(int fromFolder, const char* from, int toFolder, const char* to) {
  if (auto step = std::exchange(beforeNextRename, nullptr)) step();
  calls.push_back("rename");
  return real.renameat(fromFolder, from, toFolder, to);
}

std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& failure) {
    return failure.what();
  }
  return "";
}

bool IsLink(const std::string& path) { return std::filesystem::is_symlink(path); }

class FileReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    real = posix::Os();
    posix::Os().fsync = &SyncAndNote;
    posix::Os().renameat = &RenameAndNote;
    calls.clear();
    WriteFile(path, "earlier script");
    WriteFile(victim, "precious");
  }
  void TearDown() override { beforeNextSync = beforeNextRename = nullptr; }

  posix::ScopedSystemCalls restore;
  TempFolder folder;
  std::string path = folder.File("MedicosAtivos.sql");
  std::string collector = path + std::string(OutputTextFile::ReplacementSuffix);
  std::string victim = folder.File("victim.txt");
};

// A second run meets the first's hold from the first run's Create to the end of its
// rename, whatever the moment: it is refused as in use and never touches the first
// run's file; the first run's script takes the place whole.
TEST_F(FileReplacementTest, ASecondRunIsRefusedUntilTheFirstHasReplacedTheFile) {
  const std::pair<const char*, std::function<void()>*> moments[] = {
      {"before the sync", &beforeNextSync},
      {"just before the rename", &beforeNextRename},
  };
  for (const auto& [moment, hook] : moments) {
    WriteFile(path, "earlier script");
    OutputTextFile first;
    first.Create(path);
    first.Write("first run's script");
    OutputTextFile whileWriting;
    EXPECT_EQ(FileErrorCode([&] { whileWriting.Create(path); }), code::SharingViolation) << moment;
    bool stepped = false;
    *hook = [&] {
      stepped = true;
      OutputTextFile second;
      EXPECT_EQ(FileErrorCode([&] { second.Create(path); }), code::SharingViolation) << moment;
      EXPECT_EQ(ReadFile(collector), "first run's script") << moment;
    };
    first.Close();
    EXPECT_TRUE(stepped) << moment;
    EXPECT_EQ(ReadFile(path), "first run's script") << moment;
    EXPECT_FALSE(FileExists(collector)) << moment;
  }
  OutputTextFile afterwards;
  EXPECT_NO_FILE_ERROR(afterwards.Create(path));
}

// Someone who can write in the folder gives the script's name to another file between
// the run's Create and its rename: the run fails naming the file, and puts nothing in
// place of what is there now; a file elsewhere is never written.
TEST_F(FileReplacementTest, TheScriptsNameGivenToAnotherFileFailsTheRunAndChangesNothing) {
  struct Swap {
    const char* what;
    std::function<void()> step;
    bool byLink;
  };
  const Swap swaps[] = {
      {"a link to a file elsewhere",
       [&] { std::filesystem::remove(path), std::filesystem::create_symlink(victim, path); }, true},
      {"another file", [&] { std::filesystem::remove(path), WriteFile(path, "someone else's"); }, false},
  };
  for (const Swap& swap : swaps) {
    std::filesystem::remove(path);
    WriteFile(path, "earlier script");
    OutputTextFile file;
    file.Create(path);
    file.Write("new script");
    beforeNextSync = swap.step;
    EXPECT_EQ(ErrorText([&] { file.Close(); }), "I/O error 32: " + path) << swap.what;
    EXPECT_EQ(ReadFile(victim), "precious") << swap.what;
    EXPECT_EQ(ReadFile(path), swap.byLink ? "precious" : "someone else's") << swap.what;
    EXPECT_EQ(IsLink(path), swap.byLink) << swap.what;
    EXPECT_FALSE(FileExists(collector)) << swap.what;
  }
}

// The collecting file's name given to a link before the rename: the link is not put in
// the script's place, and stays where it was put.
TEST_F(FileReplacementTest, ACollectingFileSwappedBeforeTheRenameIsNotPutInPlace) {
  OutputTextFile file;
  file.Create(path);
  file.Write("new script");
  beforeNextSync = [&] {
    std::filesystem::rename(collector, folder.File("moved"));
    std::filesystem::create_symlink(victim, collector);
  };
  EXPECT_EQ(ErrorText([&] { file.Close(); }), "I/O error 32: " + collector);
  EXPECT_EQ(ReadFile(path), "earlier script");
  EXPECT_FALSE(IsLink(path));
  EXPECT_TRUE(IsLink(collector));
  EXPECT_EQ(ReadFile(victim), "precious");
}

// The new name is on the disk only when the folder is: the folder is synced after the rename.
TEST_F(FileReplacementTest, TheFolderIsSyncedAfterTheRename) {
  OutputTextFile file;
  file.Create(path);
  file.Write("new script");
  file.Close();
  EXPECT_EQ(calls, (std::vector<std::string>{"sync file", "rename", "sync folder"}));
}

// What stands at the collecting file's name and is not a leftover of this program is
// reported with its name, and left as it is; nothing is written.
TEST_F(FileReplacementTest, WhatIsInTheWayOfTheCollectingFileIsReportedAndLeft) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool needsRoot;
    std::string said;  // after the collecting file's name
  };
  const Case cases[] = {
      {"a link", [&](const std::string& at) { std::filesystem::create_symlink(victim, at); }, false, ""},
      {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }, false, ""},
      {"a file with another name", [&](const std::string& at) { std::filesystem::create_hard_link(victim, at); }, false,
       ""},
      {"a pipe", [](const std::string& at) { ::mkfifo(at.c_str(), 0600); }, false, ""},
      // Only they, or an administrator, can remove it: the message says whom to ask.
      {"another user's file",
       [](const std::string& at) {
         WriteFile(at, "theirs");
         ASSERT_EQ(::chown(at.c_str(), 4321, 4321), 0);
       },
       true, " (left by the user 4321: 4321 or an administrator must remove it)"},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    std::filesystem::remove_all(collector);
    c.make(collector);
    OutputTextFile file;
    EXPECT_EQ(ErrorText([&] { file.Create(path); }), "File access denied: " + collector + c.said) << c.what;
    EXPECT_TRUE(FileExists(collector)) << c.what;
    EXPECT_EQ(ReadFile(path), "earlier script") << c.what;
    EXPECT_EQ(ReadFile(victim), "precious") << c.what;
  }
}

// A leftover of a run of ours that did not finish is taken over: emptied only when the
// first new byte goes, so that a run that fails before it leaves it as it was.
TEST_F(FileReplacementTest, ALeftoverOfOursIsEmptiedOnlyWhenTheNewBytesGo) {
  WriteFile(collector, "half of an earlier run's script");
  {
    OutputTextFile abandoned;
    abandoned.Create(path);
  }
  EXPECT_EQ(ReadFile(collector), "half of an earlier run's script");
  OutputTextFile file;
  file.Create(path);
  file.Write("new script");
  file.Close();
  EXPECT_EQ(ReadFile(path), "new script");
  EXPECT_FALSE(FileExists(collector));
}

// Refusals that would otherwise come only after the whole register was read.
TEST_F(FileReplacementTest, AFileThatCannotBeRenamedOverIsRefusedBeforeAnythingIsWritten) {
  posix::Os().mountOf = [](int fd, unsigned long long* mount) {
    struct stat status {};
    real.fstat(fd, &status);
    *mount = S_ISDIR(status.st_mode) ? 1 : 2;  // the file mounted over its own name
    return 0;
  };
  OutputTextFile file;
  EXPECT_EQ(FileErrorCode([&] { file.Create(path); }), code::SharingViolation);
  EXPECT_FALSE(FileExists(collector));
  EXPECT_EQ(ReadFile(path), "earlier script");
}

// Read-only is read-only for everyone, root included.
TEST_F(FileReplacementTest, AFileWithoutWriteBitsIsRefusedForEveryone) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  OutputTextFile file;
  EXPECT_EQ(FileErrorCode([&] { file.Create(path); }), code::AccessDenied);
  EXPECT_EQ(ReadFile(path), "earlier script");
  EXPECT_FALSE(FileExists(collector));
}

std::string AccessListText(const std::string& path) {
  const acl_t list = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (list == nullptr) return "";
  char* text = ::acl_to_any_text(list, nullptr, ',', 0);
  std::string result = text != nullptr ? text : "";
  ::acl_free(text);
  ::acl_free(list);
  return result;
}

// The new script is the same file to its users: its owner and group (where the run may
// give them), its mode without the set-user and set-group bits, its access list.
TEST_F(FileReplacementTest, TheReplacementKeepsOwnerModeAndAccessList) {
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  }
  const acl_t list = ::acl_from_text("u::rw-,u:4323:r--,g::r--,m::rw-,o::---");
  ASSERT_NE(list, nullptr);
  const bool withAccessList = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, list) == 0;
  ::acl_free(list);
  ASSERT_EQ(::chmod(path.c_str(), 06760), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(before.st_mode & (S_ISUID | S_ISGID), S_ISUID | S_ISGID);
  const std::string listBefore = AccessListText(path);

  OutputTextFile file;
  file.Create(path);
  file.Write("new script");
  file.Close();

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(ReadFile(path), "new script");
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 0777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  if (withAccessList) {
    EXPECT_EQ(AccessListText(path), listBefore);
  }
  if (asRoot) {
    EXPECT_EQ(after.st_uid, 4321u);
  }
}

// ---------------------------------------------------------------- other users' links
//
// A run, an administrator's included, never writes where another user's link points when
// that user can write the folder that holds the link: whatever the system's own rule for
// links, at any step of the script's path.

class ForeignLinkTest : public ::testing::Test {
 protected:
  static constexpr uid_t OtherUser = 4321;

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the links' owner must be another user";
    std::filesystem::create_directory(rootOnly);
    WriteFile(victim, "precious");
    std::filesystem::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), OtherUser, OtherUser), 0);
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  }

  // A link at `at` to `target`, owned by `owner`.
  static void Link(const std::string& target, const std::string& at, uid_t owner) {
    std::filesystem::create_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0);
  }

  TempFolder folder;
  std::string rootOnly = folder.File("root-only");
  std::string victim = rootOnly + "/MedicosAtivos.sql";
  std::string theirs = folder.File("theirs");  // the other user's own folder
  std::string shared = folder.File("shared");  // everyone's, sticky, as /tmp
};

TEST_F(ForeignLinkTest, AnotherUsersLinkInAFolderTheyCanWriteIsRefusedWithItsName) {
  struct Case {
    const char* what;
    std::string link;
    std::string target;
    std::string script;  // the path the run is given
  };
  const Case cases[] = {
      {"in a shared sticky folder", shared + "/MedicosAtivos.sql", victim, shared + "/MedicosAtivos.sql"},
      {"in their own folder", theirs + "/MedicosAtivos.sql", victim, theirs + "/MedicosAtivos.sql"},
      {"to a file that is not there yet", theirs + "/new.sql", rootOnly + "/new.sql", theirs + "/new.sql"},
      {"as a folder on the way", theirs + "/Drovante", rootOnly, theirs + "/Drovante/MedicosAtivos.sql"},
      {"as a folder on the way, shared", shared + "/Drovante", rootOnly, shared + "/Drovante/MedicosAtivos.sql"},
  };
  for (const Case& c : cases) {
    Link(c.target, c.link, OtherUser);
    OutputTextFile file;
    EXPECT_EQ(ErrorText([&] { file.Create(c.script); }), "File access denied: " + c.link) << c.what;
    EXPECT_EQ(ReadFile(victim), "precious") << c.what;
    EXPECT_FALSE(FileExists(rootOnly + "/new.sql")) << c.what;
    EXPECT_FALSE(FileExists(victim + std::string(OutputTextFile::ReplacementSuffix))) << c.what;
    std::filesystem::remove(c.link);
  }
}

TEST_F(ForeignLinkTest, LinksTheirOwnerCannotChangeAreFollowed) {
  struct Case {
    const char* what;
    std::string link;
    uid_t owner;
  };
  const Case cases[] = {
      {"another user's link in a folder only root writes", folder.File("fixed.sql"), OtherUser},
      {"root's link in another user's folder", theirs + "/MedicosAtivos.sql", 0},
  };
  for (const Case& c : cases) {
    Link(victim, c.link, c.owner);
    OutputTextFile file;
    file.Create(c.link);
    file.Write(c.what);
    file.Close();
    EXPECT_EQ(ReadFile(victim), c.what);
    EXPECT_TRUE(IsLink(c.link)) << c.what;
    std::filesystem::remove(c.link);
  }
}

// A folder on the way swapped for another user's link, again and again while runs go on:
// no run ever writes where the link points.
TEST_F(ForeignLinkTest, AFolderSwappedForALinkNeverRedirectsARun) {
  const std::string folderOnTheWay = theirs + "/Drovante", swapped = theirs + "/swap";
  std::filesystem::create_directory(folderOnTheWay);
  ASSERT_EQ(::chown(folderOnTheWay.c_str(), OtherUser, OtherUser), 0);
  Link(rootOnly, swapped, OtherUser);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, folderOnTheWay.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
  });
  int written = 0, refused = 0;
  for (int run = 0; run < 300; ++run) {
    OutputTextFile file;
    const std::string error = ErrorText([&] {
      file.Create(folderOnTheWay + "/MedicosAtivos.sql");
      file.Write("run's script");
      file.Close();
    });
    (error.empty() ? written : refused)++;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(ReadFile(victim), "precious");
  EXPECT_EQ(written + refused, 300);
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace platform
