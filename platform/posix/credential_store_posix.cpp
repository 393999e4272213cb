// The Secret Service (GNOME's keyring, KDE's wallet, KeePassXC...) through libsecret,
// loaded when first asked for: the command-line program runs on machines with no desktop,
// no session bus and no libsecret, and only remembering a password needs them. The
// library's own headers give the functions' types; none of them is linked.
#include <libsecret/secret.h>

#include <optional>
#include <string>

#include "platform/credential_store.h"
#include "platform/shared_library.h"

namespace platform {

namespace {

// The functions of libsecret (and of the GLib beneath it) that the store uses.
struct Libsecret {
  decltype(&secret_service_get_sync) getService = nullptr;
  decltype(&secret_password_lookup_binary_sync) lookup = nullptr;
  decltype(&secret_password_store_binary_sync) store = nullptr;
  decltype(&secret_password_clear_sync) clear = nullptr;
  decltype(&secret_value_new) newValue = nullptr;
  decltype(&secret_value_get) valueBytes = nullptr;
  decltype(&secret_value_unref) releaseValue = nullptr;
  decltype(&g_object_unref) releaseObject = nullptr;
  decltype(&g_error_free) releaseError = nullptr;
  decltype(&g_utf8_validate) isUtf8 = nullptr;

  bool Complete() const {
    return getService && lookup && store && clear && newValue && valueBytes && releaseValue && releaseObject &&
           releaseError && isUtf8;
  }
};

template <typename Function>
void Take(const SharedLibrary& library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(library.Find(name));
}

Libsecret Loaded() {
  Libsecret functions;
  const std::optional<SharedLibrary> library = SharedLibrary::LoadFirstOf({"libsecret-1.so.0"});
  if (!library) return functions;
  Take(*library, "secret_service_get_sync", functions.getService);
  Take(*library, "secret_password_lookup_binary_sync", functions.lookup);
  Take(*library, "secret_password_store_binary_sync", functions.store);
  Take(*library, "secret_password_clear_sync", functions.clear);
  Take(*library, "secret_value_new", functions.newValue);
  Take(*library, "secret_value_get", functions.valueBytes);
  Take(*library, "secret_value_unref", functions.releaseValue);
  // GLib's, found through libsecret's own dependencies.
  Take(*library, "g_object_unref", functions.releaseObject);
  Take(*library, "g_error_free", functions.releaseError);
  Take(*library, "g_utf8_validate", functions.isUtf8);
  return functions;
}

// libsecret's functions, or nothing where it is missing (or too old for binary secrets).
const Libsecret* Library() {
  static const Libsecret functions = Loaded();
  return functions.Complete() ? &functions : nullptr;
}

// How the program's passwords are told apart from other programs' in the store.
const SecretSchema Schema = {
    "org.migrar-medicos.DatabasePassword",
    SECRET_SCHEMA_NONE,
    {{"database", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};

// A failure's account is libsecret's to free: the store only says whether it worked.
void Forget(const Libsecret& secret, GError* error) {
  if (error != nullptr) secret.releaseError(error);
}

// The attributes of a database's password, as the Secret Service takes them: C strings
// of UTF-8 (D-Bus refuses other bytes).
struct Attributes {
  std::string database;
  std::string user;
  bool valid;
  Attributes(const Libsecret& secret, std::string_view databaseName, std::string_view userName)
      : database(databaseName),
        user(userName),
        valid(secret.isUtf8(database.c_str(), static_cast<gssize>(database.size()), nullptr) &&
              secret.isUtf8(user.c_str(), static_cast<gssize>(user.size()), nullptr)) {}
};

}  // namespace

bool CredentialStoreRuns() {
  const Libsecret* secret = Library();
  if (secret == nullptr) return false;
  GError* error = nullptr;
  // Opening a session asks the service itself, not only the bus.
  SecretService* service = secret->getService(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  Forget(*secret, error);
  if (service == nullptr) return false;
  secret->releaseObject(service);
  return true;
}

std::optional<Secret> StoredPassword(std::string_view database, std::string_view user) {
  const Libsecret* secret = Library();
  if (secret == nullptr) return std::nullopt;
  const Attributes attributes(*secret, database, user);
  if (!attributes.valid) return std::nullopt;
  GError* error = nullptr;
  SecretValue* value = secret->lookup(&Schema, nullptr, &error, "database", attributes.database.c_str(), "user",
                                      attributes.user.c_str(), nullptr);
  Forget(*secret, error);
  if (value == nullptr) return std::nullopt;
  // libsecret keeps the value in memory of its own that it wipes when it goes.
  gsize size = 0;
  const gchar* bytes = secret->valueBytes(value, &size);
  Secret found = Secret::CopyOf({bytes, size});
  secret->releaseValue(value);
  return found;
}

bool StorePassword(std::string_view database, std::string_view user, const Secret& password) {
  const Libsecret* secret = Library();
  if (secret == nullptr) return false;
  const Attributes attributes(*secret, database, user);
  if (!attributes.valid) return false;
  const std::string label = StoredPasswordName(database);
  const std::string_view bytes = password.View();
  SecretValue* value = secret->newValue(bytes.data(), static_cast<gssize>(bytes.size()), "text/plain");
  GError* error = nullptr;
  const gboolean stored =
      secret->store(&Schema, SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "database",
                    attributes.database.c_str(), "user", attributes.user.c_str(), nullptr);
  Forget(*secret, error);
  secret->releaseValue(value);
  return stored != FALSE;
}

void ForgetStoredPassword(std::string_view database, std::string_view user) {
  const Libsecret* secret = Library();
  if (secret == nullptr) return;
  const Attributes attributes(*secret, database, user);
  if (!attributes.valid) return;
  GError* error = nullptr;
  secret->clear(&Schema, nullptr, &error, "database", attributes.database.c_str(), "user", attributes.user.c_str(),
                nullptr);
  Forget(*secret, error);
}

}  // namespace platform
