#include "platform/credential_store.h"

namespace platform {

std::string StoredPasswordName(std::string_view database) { return "Migrar medicos: " + std::string(database); }

}  // namespace platform
