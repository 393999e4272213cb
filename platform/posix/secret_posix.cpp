// Where a password is kept on POSIX systems, and how it is taken from the environment
// and the terminal without a copy left behind.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "platform/detail/secret_pages.h"
#include "platform/secret.h"

extern char** environ;

namespace platform {

void WipeMemory(void* bytes, std::size_t size) noexcept {
  if (size != 0) ::explicit_bzero(bytes, size);
}

char* native::AllocateSecretPages(std::size_t size, std::size_t& pagesSize) noexcept {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  pagesSize = (size + page - 1) / page * page;
  void* pages = ::mmap(nullptr, pagesSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
#if defined(MADV_DONTDUMP)
  ::madvise(pages, pagesSize, MADV_DONTDUMP);
#elif defined(MADV_NOCORE)
  ::madvise(pages, pagesSize, MADV_NOCORE);
#endif
  // Kept out of swap where the user's locked-memory limit allows; a secret still works
  // without it.
  ::mlock(pages, pagesSize);
  return static_cast<char*>(pages);
}

void native::ReleaseSecretPages(char* pages, std::size_t pagesSize) noexcept {
  WipeMemory(pages, pagesSize);
  ::munlock(pages, pagesSize);
  ::munmap(pages, pagesSize);
}

void KeepSecretsOutOfCoreDumps() {
#if defined(__linux__)
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

namespace {

// The entries of the environment that set `name`: "NAME=value".
bool Sets(const char* entry, std::string_view name) {
  return std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=';
}

}  // namespace

std::optional<Secret> TakeSecretFromEnvironment(const char* name) {
  const std::string_view wanted(name);
  std::optional<Secret> taken;
  // Every entry of that name is wiped, not only the one getenv would find: a program
  // that starts this one may pass the variable twice.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!Sets(*entry, wanted)) continue;
    char* value = *entry + wanted.size() + 1;
    const std::size_t size = std::strlen(value);
    if (!taken) taken = Secret::CopyOf({value, size});
    WipeMemory(value, size);
  }
  ::unsetenv(name);
  return taken;
}

namespace {

// The terminal's echo off while a secret is typed, and back as it was however the
// asking ends.
class HiddenTyping {
 public:
  explicit HiddenTyping(int terminal) : terminal_(terminal), hidden_(::tcgetattr(terminal, &shown_) == 0) {
    if (!hidden_) return;
    termios quiet = shown_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(terminal_, TCSAFLUSH, &quiet);
  }
  ~HiddenTyping() {
    if (hidden_) ::tcsetattr(terminal_, TCSAFLUSH, &shown_);
  }
  HiddenTyping(const HiddenTyping&) = delete;
  HiddenTyping& operator=(const HiddenTyping&) = delete;

 private:
  int terminal_;
  termios shown_{};
  bool hidden_;
};

// Reads one line from the terminal byte by byte straight into `answer`: no buffer of
// the C library's or ours holds what is typed. Bytes past the answer's room are read
// and dropped, so that they do not reach the shell afterwards.
void ReadLineInto(int terminal, Secret& answer) {
  char byte = 0;
  while (::read(terminal, &byte, 1) == 1 && byte != '\n') {
    answer.Append({&byte, 1});
  }
  WipeMemory(&byte, sizeof byte);
}

}  // namespace

std::optional<Secret> AskWithoutEcho(std::string_view prompt, std::size_t limit) {
  if (::isatty(STDIN_FILENO) != 1) return std::nullopt;
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0) return std::nullopt;
  Secret answer(limit);
  {
    const HiddenTyping hidden(terminal);
    [[maybe_unused]] ssize_t ignored = ::write(terminal, prompt.data(), prompt.size());
    ReadLineInto(terminal, answer);
  }
  [[maybe_unused]] ssize_t ignored = ::write(terminal, "\n", 1);
  ::close(terminal);
  return answer;
}

}  // namespace platform
