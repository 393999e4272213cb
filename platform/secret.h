#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// A password the program holds: its bytes live on memory pages of their own, which a
// core dump leaves out (and the system keeps out of swap where it lets a program ask),
// and they are wiped when the secret goes. Move-only: a secret is never copied by
// accident; a secret moved from holds nothing.
class Secret {
 public:
  // Holds nothing, and no memory.
  Secret() noexcept = default;
  // Room for `capacity` bytes, none held yet. Fails with std::bad_alloc when the system
  // gives no pages.
  explicit Secret(std::size_t capacity);
  // A secret holding a copy of `bytes`; wiping the original stays the caller's part.
  static Secret CopyOf(std::string_view bytes);

  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret();

  // The bytes held; valid while the secret is neither changed nor gone. They are
  // followed by a NUL, for the libraries that take a C string.
  std::string_view View() const noexcept { return {bytes_ != nullptr ? bytes_ : "", size_}; }
  std::size_t Capacity() const noexcept { return capacity_; }

  // The room after the bytes held, for a reader to fill in place; Extend then counts
  // `count` of its first bytes as held (at most the room's size).
  char* Room() noexcept { return bytes_ + size_; }
  std::size_t RoomLeft() const noexcept { return capacity_ - size_; }
  void Extend(std::size_t count) noexcept;
  // Adds `bytes` at the end; false, and nothing added, when the room is too small.
  bool Append(std::string_view bytes) noexcept;
  // Keeps the first `size` bytes and wipes the rest.
  void Shorten(std::size_t size) noexcept;

 private:
  void Release() noexcept;

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t pagesSize_ = 0;
};

// Overwrites `size` bytes at `bytes` with zeros in a way the compiler keeps
// (explicit_bzero, SecureZeroMemory): for a copy of a secret in someone else's buffer.
void WipeMemory(void* bytes, std::size_t size) noexcept;

// From now until the program ends, no core dump of the process is made: called as the
// program first holds a password, since Firebird's client keeps copies of its own that
// the program cannot wipe. Linux: the process is no longer dumpable (PR_SET_DUMPABLE 0,
// which also keeps other programs of the user from attaching to it) and its core size
// limit is 0, for a system that dumps non-dumpable processes too (fs.suid_dumpable 2) or
// hands cores to a collector that honours the limit (systemd-coredump). Other POSIX
// systems: the core size limit is 0. Windows has no switch a program can set for itself
// without writing the registry for every later run: Windows Error Reporting is asked to
// leave the heap out of its reports (WerSetFlags with WER_FAULT_REPORTING_FLAG_NOHEAP);
// a full dump taken by a debugger or an administrator's LocalDumps still holds them.
void KeepSecretsOutOfCoreDumps();

// The value of the environment variable `name` as a secret, taken out of the
// environment: its bytes are wiped in place and the variable removed, so that neither
// the process's environment nor what the system shows of it (/proc/PID/environ) holds
// it any longer. Nothing when the variable is not set.
std::optional<Secret> TakeSecretFromEnvironment(const char* name);

// Asks the person at the terminal for a secret (a password): `prompt` is shown and what
// is typed is not, and the answer goes straight into a Secret of room `limit` (a longer
// answer is cut there). Nothing when the program's standard input is not a terminal, so
// that a program run by another never waits for an answer.
std::optional<Secret> AskWithoutEcho(std::string_view prompt, std::size_t limit);

}  // namespace platform
