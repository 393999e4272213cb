#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "loading/register_load.h"
#include "platform/secret.h"
#include "platform/settings.h"

namespace window {

// What the window needs of the world to update DROVANTE itself: the settings that name
// the clinic's database, the system's store of passwords, and the load. The program
// uses the system's (SystemDrovanteAccess); tests put their own in place.
class DrovanteAccess {
 public:
  virtual ~DrovanteAccess() = default;
  // The clinic's database settings, when they name one; raises platform::SettingsError.
  virtual std::optional<platform::DatabaseSettings> NamedDatabase() = 0;
  // Whether a store of passwords runs here: where none does, the password is asked each time.
  virtual bool StoreRuns() = 0;
  virtual std::optional<platform::Secret> StoredPassword(const std::string& database, const std::string& user) = 0;
  virtual void StorePassword(const std::string& database, const std::string& user,
                             const platform::Secret& password) = 0;
  virtual void ForgetPassword(const std::string& database, const std::string& user) = 0;
  // loading::LoadRegister.
  virtual loading::LoadReport Load(const loading::LoadRequest& request, migration::RunServices& services) = 0;
};

std::unique_ptr<DrovanteAccess> SystemDrovanteAccess();

}  // namespace window
