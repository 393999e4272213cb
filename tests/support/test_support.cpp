#include "tests/support/test_support.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_calls.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

#include "platform/file_error.h"
#include "platform/process.h"

namespace testing_support {

TempFolder::TempFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() / ("migrar-test-" + std::to_string(random()));
    // False means the name is already taken, so another number is tried; other errors throw at
    // once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // Binary mode keeps CR and LF as given on Windows too.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing.
  // So does a path whose status cannot be read, as its type is then not not_found.
  return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
}

namespace {

std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
#if defined(_WIN32)
  // An empty value removes the variable.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
#endif
}

}  // namespace

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), saved_(Variable(name_)) {
  SetVariable(name_, value);
}

ScopedVariable::~ScopedVariable() { SetVariable(name_, saved_); }

std::string WorkedRegister() { return ReadFile(std::string(MIGRAR_TEST_DATA) + "/worked-register.txt"); }

std::string WorkedScript() {
  // Doctor 302 is not active and so has no statement; the commit line ends the script.
  return Statement("301", "Jose Carlos S. Santos") + Statement("303", "Maria de Lourdes Pereira") + "Commit work;\r\n";
}

std::string Statement(std::string_view crm, std::string_view name) {
  // The values go in unescaped, and the speciality is fixed.
  return "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('" + std::string(crm) + "','" + std::string(name) +
         "','Medicina');\r\n";
}

int FileErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::FileError& failure) {
    return failure.Code();
  }
  return 0;
}

void WithoutStandardInput(const std::function<void()>& action) {
#if defined(_WIN32)
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  platform::DetachStandardInput();
  action();
  SetStdHandle(STD_INPUT_HANDLE, saved);
#else
  // The copy holds the original input open while descriptor 0 is changed; dup2 below puts it back.
  const int saved = dup(STDIN_FILENO);
  platform::DetachStandardInput();
  action();
  dup2(saved, STDIN_FILENO);
  close(saved);
#endif
}

void WithStandardInputFrom(const std::string& path, const std::function<void()>& action) {
#if defined(_WIN32)
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  SetStdHandle(STD_INPUT_HANDLE, file);
  action();
  // The saved handle returns before the file is closed, so the process's standard input does not
  // name a closed handle.
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(file);
#else
  const int saved = dup(STDIN_FILENO);
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot open " + path);
  // The copy at descriptor 0 does not inherit O_CLOEXEC, so programs started by the action can
  // read it as well.
  dup2(file, STDIN_FILENO);
  close(file);
  action();
  dup2(saved, STDIN_FILENO);
  close(saved);
#endif
}

#if !defined(_WIN32)
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (readdir(folder) != nullptr) ++count;
    closedir(folder);
  }
  // With descriptors 0, 1 and 2 open the folder lists six entries, which gives 3.
  return count - 3;  // ".", ".." and the folder's own descriptor
}

namespace {

using platform::posix::Os;

// What the faults act on; the seam takes plain functions, so their settings live here.
struct Faults {
  std::unique_ptr<platform::posix::ScopedSystemCalls> restore;
  platform::posix::SystemCalls real{};
  int failingFd = -1;
  int readsLeft = 0;
  std::size_t piece = 0;
  int writeError = 0;
};
Faults faults;

}  // namespace

FileFaults::FileFaults() {
  // The scope is opened before the table is copied and changed, so that its end can undo the
  // changes.
  faults.restore = std::make_unique<platform::posix::ScopedSystemCalls>();
  faults.real = Os();
}

FileFaults::~FileFaults() {
  // The table goes back first, because the replacements call through faults.real, which the next
  // line clears.
  faults.restore.reset();
  faults = Faults{};
}

void FileFaults::FailReadsAfter(int reads, std::size_t piece) {
  faults.readsLeft = reads;
  faults.piece = piece;
  Os().open = [](const char* path, int flags, mode_t mode) {
    const int fd = faults.real.open(path, flags, mode);
    // The latest file opened for reading is the one affected; reads of other descriptors pass
    // through unchanged.
    if ((flags & O_ACCMODE) == O_RDONLY) faults.failingFd = fd;
    return fd;
  };
  Os().read = [](int fd, void* buffer, size_t size) -> ssize_t {
    if (fd != faults.failingFd) return faults.real.read(fd, buffer, size);
    // The count is tested before it drops: with 2, two reads succeed and the third fails. Starting
    // from -1 it moves away from zero, which is how ShortReads avoids the error.
    if (faults.readsLeft-- == 0) {
      errno = EIO;
      return -1;
    }
    return faults.real.read(fd, buffer, std::min(size, faults.piece));
  };
}

void FileFaults::FailWrites(int error) {
  faults.writeError = error;
  Os().write = [](int, const void*, size_t) -> ssize_t {
    errno = faults.writeError;
    return -1;
  };
}
#endif

}  // namespace testing_support
