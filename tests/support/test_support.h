#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "migration/migration_run.h"
#include "tests/support/run_services.h"

namespace testing_support {

// A folder of its own for one test, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Gives the environment variable `name` the value `value` (nothing: unset) for as long
// as it lives, and then the value it had.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The worked register of three lines (tests/data/worked-register.txt): doctors 301 and
// 303 active, 302 not; and what a run makes of it.
std::string WorkedRegister();
std::string WorkedScript();
inline const std::vector<std::string> WorkedProgressList = {"00001 -> CRM: 301   Nome: Jose Carlos S. Santos",
                                                            "00002 -> CRM: 303   Nome: Maria de Lourdes Pereira"};

// The statement line that loads one doctor, written out in full for comparisons.
std::string Statement(std::string_view crm, std::string_view name);

// The code of the platform::FileError that `action` raises; 0 when it raises none.
int FileErrorCode(const std::function<void()>& action);
#define EXPECT_FILE_ERROR(statement, errorCode) \
  EXPECT_EQ(::testing_support::FileErrorCode([&] { statement; }), errorCode)
#define EXPECT_NO_FILE_ERROR(statement) EXPECT_EQ(::testing_support::FileErrorCode([&] { statement; }), 0)

// Runs `action` while the process has no usable standard input, as for a program
// started from the desktop, and gives the standard input back afterwards.
void WithoutStandardInput(const std::function<void()>& action);
// Runs `action` with the file at `path` as the process's standard input, as `< path` gives it.
void WithStandardInputFrom(const std::string& path, const std::function<void()>& action);

#if !defined(_WIN32)
// Number of file descriptors this process holds open.
int OpenDescriptorCount();

// Faults of the file layer, forced through its system-call seam for as long as the
// object lives: a device that fails, a disk that fills.
class FileFaults {
 public:
  FileFaults();
  ~FileFaults();
  FileFaults(const FileFaults&) = delete;
  FileFaults& operator=(const FileFaults&) = delete;

  // Files opened for reading from now on give at most `piece` bytes a read, and
  // the read after `reads` reads fails with EIO.
  void FailReadsAfter(int reads, std::size_t piece);
  // Files opened for reading from now on give at most `piece` bytes a read, and never fail.
  void ShortReads(std::size_t piece) { FailReadsAfter(-1, piece); }
  // Every write fails with `error`.
  void FailWrites(int error);
};
#endif

}  // namespace testing_support
