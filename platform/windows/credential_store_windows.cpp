// Credential Manager: one generic credential for each database, named for it, with the
// user name in it and the password's bytes as the program sends them to Firebird.
#include <windows.h>
// After windows.h, which it needs.
#include <wincred.h>

#include <memory>
#include <string>

#include "platform/code_page.h"
#include "platform/credential_store.h"

namespace platform {

namespace {

std::wstring TargetOf(std::string_view database) { return WideFromFileName(StoredPasswordName(database)); }

// A credential as Credential Manager hands it over: its password bytes are wiped before
// it goes back.
struct ReleaseCredential {
  void operator()(CREDENTIALW* credential) const noexcept {
    if (credential->CredentialBlob != nullptr) WipeMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
  }
};
using HeldCredential = std::unique_ptr<CREDENTIALW, ReleaseCredential>;

HeldCredential Stored(std::string_view database) {
  CREDENTIALW* found = nullptr;
  if (!CredReadW(TargetOf(database).c_str(), CRED_TYPE_GENERIC, 0, &found)) return nullptr;
  return HeldCredential(found);
}

bool IsUsers(const CREDENTIALW& credential, std::string_view user) {
  const std::wstring wanted = WideFromFileName(user);
  return credential.UserName != nullptr ? wanted == credential.UserName : wanted.empty();
}

}  // namespace

bool CredentialStoreRuns() {
  // A logon session without a credential set (a service's, a network logon) has no store;
  // any other answer, "not found" included, comes from a store that runs.
  CREDENTIALW* found = nullptr;
  if (CredReadW(TargetOf("").c_str(), CRED_TYPE_GENERIC, 0, &found)) {
    HeldCredential held(found);
    return true;
  }
  return GetLastError() != ERROR_NO_SUCH_LOGON_SESSION;
}

std::optional<Secret> StoredPassword(std::string_view database, std::string_view user) {
  const HeldCredential credential = Stored(database);
  if (!credential || !IsUsers(*credential, user)) return std::nullopt;
  return Secret::CopyOf({reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize});
}

bool StorePassword(std::string_view database, std::string_view user, const Secret& password) {
  std::wstring target = TargetOf(database);
  std::wstring userName = WideFromFileName(user);
  const std::string_view bytes = password.View();
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.UserName = userName.data();
  credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  // Credential Manager copies the bytes and never writes them.
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data()));
  // Kept for this user on this computer only, never carried to other computers.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  return CredWriteW(&credential, 0) != FALSE;
}

void ForgetStoredPassword(std::string_view database, std::string_view user) {
  const HeldCredential credential = Stored(database);
  if (!credential || !IsUsers(*credential, user)) return;
  CredDeleteW(credential->TargetName, CRED_TYPE_GENERIC, 0);
}

}  // namespace platform
