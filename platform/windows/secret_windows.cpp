// Where a password is kept on Windows, and how it is taken from the environment and the
// console without a copy left behind.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/detail/secret_pages.h"
#include "platform/secret.h"

namespace platform {

namespace {

// Functions of kernel32 that older systems (and Wine) lack: looked up, not linked.
template <typename Function>
Function Kernel32Function(const char* name) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

using RegisterExcluded = HRESULT(WINAPI*)(const void* address, DWORD size);
using UnregisterExcluded = HRESULT(WINAPI*)(const void* address);
using SetReportingFlags = HRESULT(WINAPI*)(DWORD flags);

// Windows Error Reporting's own value: no heap in the process's reports.
constexpr DWORD NoHeapInReports = 1;

}  // namespace

void WipeMemory(void* bytes, std::size_t size) noexcept {
  if (size != 0) SecureZeroMemory(bytes, size);
}

char* native::AllocateSecretPages(std::size_t size, std::size_t& pagesSize) noexcept {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  pagesSize = (size + page - 1) / page * page;
  void* pages = VirtualAlloc(nullptr, pagesSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages == nullptr) return nullptr;
  // Kept out of the page file where the working set allows; a secret works without it.
  VirtualLock(pages, pagesSize);
  // Left out of Windows Error Reporting's dumps on Windows 10 1703 and later.
  static const auto exclude = Kernel32Function<RegisterExcluded>("WerRegisterExcludedMemoryBlock");
  if (exclude != nullptr) exclude(pages, static_cast<DWORD>(pagesSize));
  return static_cast<char*>(pages);
}

void native::ReleaseSecretPages(char* pages, std::size_t pagesSize) noexcept {
  WipeMemory(pages, pagesSize);
  static const auto include = Kernel32Function<UnregisterExcluded>("WerUnregisterExcludedMemoryBlock");
  if (include != nullptr) include(pages);
  VirtualUnlock(pages, pagesSize);
  VirtualFree(pages, 0, MEM_RELEASE);
}

void KeepSecretsOutOfCoreDumps() {
  // For this process only and until it ends: nothing is written to the registry.
  static const auto setFlags = Kernel32Function<SetReportingFlags>("WerSetFlags");
  if (setFlags != nullptr) setFlags(NoHeapInReports);
}

namespace {

// An ASCII letter in capitals: variable names are alike whatever their case on Windows.
unsigned Capital(unsigned character) {
  return character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
}

template <typename Character>
bool Sets(const Character* entry, const char* name) {
  std::size_t at = 0;
  for (; name[at] != '\0'; ++at) {
    const auto have = static_cast<unsigned>(entry[at]);
    if (have == 0 || Capital(have) != Capital(static_cast<unsigned char>(name[at]))) return false;
  }
  return entry[at] == '=';
}

// Wipes the values of `name` in one of the C library's copies of the environment.
template <typename Character>
void WipeEntries(Character** environment, const char* name) {
  const std::size_t nameSize = std::strlen(name);
  for (Character** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (!Sets(*entry, name)) continue;
    Character* value = *entry + nameSize + 1;
    std::size_t size = 0;
    while (value[size] != 0) ++size;
    WipeMemory(value, size * sizeof(Character));
  }
}

}  // namespace

std::optional<Secret> TakeSecretFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  Secret taken = Secret::CopyOf(value);
  WipeEntries(_environ, name);
  WipeEntries(_wenviron, name);
  // Out of the C library's copies and out of the system's block.
  _putenv_s(name, "");
  SetEnvironmentVariableA(name, nullptr);
  return taken;
}

namespace {

// The console's echo off while a secret is typed, and back as it was however the asking
// ends.
class HiddenTyping {
 public:
  HiddenTyping(HANDLE input, DWORD mode) : input_(input), mode_(mode) {
    SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  }
  ~HiddenTyping() { SetConsoleMode(input_, mode_); }
  HiddenTyping(const HiddenTyping&) = delete;
  HiddenTyping& operator=(const HiddenTyping&) = delete;

 private:
  HANDLE input_;
  DWORD mode_;
};

// Reads one line from the console straight into `answer`; what does not fit is read
// into a scratch buffer that is wiped, so that it does not reach the next program.
void ReadLineInto(HANDLE input, Secret& answer, std::size_t limit) {
  char scratch[64];
  for (;;) {
    const bool intoAnswer = answer.RoomLeft() != 0;
    char* into = intoAnswer ? answer.Room() : scratch;
    const DWORD room = intoAnswer ? static_cast<DWORD>(answer.RoomLeft()) : static_cast<DWORD>(sizeof scratch);
    DWORD read = 0;
    if (!ReadConsoleA(input, into, room, &read, nullptr) || read == 0) break;
    const bool lineEnds = std::memchr(into, '\n', read) != nullptr;
    if (intoAnswer) answer.Extend(read);
    if (lineEnds) break;
  }
  WipeMemory(scratch, sizeof scratch);
  const std::string_view typed = answer.View();
  answer.Shorten(std::min(typed.find_first_of("\r\n"), limit));
}

}  // namespace

std::optional<Secret> AskWithoutEcho(std::string_view prompt, std::size_t limit) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return std::nullopt;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  WriteFile(error, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr);
  // Room for the line's CR LF too, which are then taken off.
  Secret answer(limit + 2);
  {
    const HiddenTyping hidden(input, mode);
    ReadLineInto(input, answer, limit);
  }
  WriteFile(error, "\r\n", 2, &written, nullptr);
  return answer;
}

}  // namespace platform
