#include "window/drovante_access.h"

#include "platform/credential_store.h"

namespace window {

namespace {

class SystemAccess : public DrovanteAccess {
 public:
  std::optional<platform::DatabaseSettings> NamedDatabase() override {
    platform::DatabaseSettings settings = platform::ReadDatabaseSettings();
    if (!settings.name || settings.name->empty()) return std::nullopt;
    return settings;
  }
  bool StoreRuns() override { return platform::CredentialStoreRuns(); }
  std::optional<platform::Secret> StoredPassword(const std::string& database, const std::string& user) override {
    return platform::StoredPassword(database, user);
  }
  void StorePassword(const std::string& database, const std::string& user, const platform::Secret& password) override {
    platform::StorePassword(database, user, password);
  }
  void ForgetPassword(const std::string& database, const std::string& user) override {
    platform::ForgetStoredPassword(database, user);
  }
  loading::LoadReport Load(const loading::LoadRequest& request, migration::RunServices& services) override {
    loading::LoadWatch watch;
    return loading::LoadRegister(request, services, watch);
  }
};

}  // namespace

std::unique_ptr<DrovanteAccess> SystemDrovanteAccess() { return std::make_unique<SystemAccess>(); }

}  // namespace window
