// SHA-256 through the system's cryptography (CNG), which Windows keeps current and runs
// on the processor's own SHA instructions where it has them.
#include <windows.h>

#include <bcrypt.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sha256.h"

namespace platform {

namespace {

[[noreturn]] void ThrowHashFailure(const char* what, NTSTATUS status) {
  throw std::runtime_error(std::string("SHA-256: ") + what + " failed (status " +
                           std::to_string(static_cast<unsigned long>(status)) + ")");
}

// The algorithm's provider, opened once for the whole program (opening one is the costly
// step) and kept until it ends; with the size of the state each digest keeps.
struct Provider {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  DWORD stateSize = 0;
};

Provider OpenProvider() {
  Provider provider;
  NTSTATUS status = BCryptOpenAlgorithmProvider(&provider.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  if (!BCRYPT_SUCCESS(status)) ThrowHashFailure("BCryptOpenAlgorithmProvider", status);
  ULONG written = 0;
  status = BCryptGetProperty(provider.algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&provider.stateSize),
                             sizeof provider.stateSize, &written, 0);
  if (!BCRYPT_SUCCESS(status)) ThrowHashFailure("BCryptGetProperty", status);
  return provider;
}

const Provider& TheProvider() {
  static const Provider provider = OpenProvider();
  return provider;
}

// BCryptHashData takes at most a ULONG's worth at a time.
constexpr std::size_t LargestPiece = 1u << 30;

}  // namespace

struct Sha256::State {
  std::vector<UCHAR> hashState;  // CNG's state for this digest, held by us: no allocation inside
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  const Provider& provider = TheProvider();
  state_->hashState.resize(provider.stateSize);
  const NTSTATUS status = BCryptCreateHash(provider.algorithm, &state_->hash, state_->hashState.data(),
                                           static_cast<ULONG>(state_->hashState.size()), nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) ThrowHashFailure("BCryptCreateHash", status);
}

Sha256::~Sha256() = default;

void Sha256::AddNative(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = bytes.size() < LargestPiece ? bytes.size() : LargestPiece;
    // CNG reads the bytes without changing them, whatever its parameter's type says.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    const NTSTATUS status = BCryptHashData(state_->hash, data, static_cast<ULONG>(piece), 0);
    if (!BCRYPT_SUCCESS(status)) ThrowHashFailure("BCryptHashData", status);
    bytes.remove_prefix(piece);
  }
}

Sha256::Digest Sha256::FinishNative() {
  Digest digest{};
  const NTSTATUS status = BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
  if (!BCRYPT_SUCCESS(status)) ThrowHashFailure("BCryptFinishHash", status);
  return digest;
}

}  // namespace platform
