// SHA-256 through OpenSSL's libcrypto (EVP): the implementation the system keeps current,
// with the processor's own SHA instructions where it has them.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/sha256.h"

namespace platform {

namespace {

[[noreturn]] void ThrowHashFailure(const char* what) {
  throw std::runtime_error(std::string("SHA-256: libcrypto's ") + what + " failed");
}

// The algorithm fetched once for the whole program: fetching looks it up among
// libcrypto's providers, which each digest need not do again.
const EVP_MD* Algorithm() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (fetched == nullptr) ThrowHashFailure("EVP_MD_fetch");
  return fetched;
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (state_->context == nullptr) ThrowHashFailure("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex2(state_->context, Algorithm(), nullptr) != 1) ThrowHashFailure("EVP_DigestInit_ex2");
}

Sha256::~Sha256() = default;

void Sha256::AddNative(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) ThrowHashFailure("EVP_DigestUpdate");
}

Sha256::Digest Sha256::FinishNative() {
  Digest digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->context, digest.data(), &size) != 1 || size != digest.size()) {
    ThrowHashFailure("EVP_DigestFinal_ex");
  }
  return digest;
}

}  // namespace platform
