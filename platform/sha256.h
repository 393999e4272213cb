#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The SHA-256 digest of bytes given piece by piece, through the system's own
// implementation (OpenSSL's libcrypto on Linux, the system's cryptography, CNG, on
// Windows): what tells one month's register from another's. Adding allocates nothing, so
// a register of hundreds of megabytes costs only the hashing itself. A system that cannot
// hash raises std::runtime_error.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds the next piece, of any size (empty too), in the order the bytes come.
  void Add(std::string_view bytes);
  // The digest of every byte added, as 64 lower-case hexadecimal digits. Once only: a
  // second Finish, or an Add after it, raises std::logic_error.
  std::string Finish();

 private:
  using Digest = std::array<std::uint8_t, 32>;
  // Each system's part (platform/posix/sha256_posix.cpp, platform/windows/sha256_windows.cpp).
  void AddNative(std::string_view bytes);
  Digest FinishNative();

  struct State;
  std::unique_ptr<State> state_;
  bool finished_ = false;
};

}  // namespace platform
