#include "platform/sha256.h"

#include <stdexcept>

namespace platform {

namespace {

[[noreturn]] void ThrowFinished() { throw std::logic_error("SHA-256: the digest was finished already"); }

std::string InHex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0f];
  }
  return hex;
}

}  // namespace

void Sha256::Add(std::string_view bytes) {
  if (finished_) ThrowFinished();
  AddNative(bytes);
}

std::string Sha256::Finish() {
  if (finished_) ThrowFinished();
  finished_ = true;
  return InHex(FinishNative());
}

}  // namespace platform
