#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// The SHA-256 digest of bytes given piece by piece, through the system's own
// implementation (OpenSSL's libcrypto on Linux, the system's cryptography on Windows):
// what tells one month's register from another's.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(std::string_view bytes);
  // The digest of every byte added, as 64 lower-case hexadecimal digits. Once only.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
