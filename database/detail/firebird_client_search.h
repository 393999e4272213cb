#pragma once

#include <string>
#include <vector>

namespace database::detail {

// Where Firebird's own tools look for its client library, in their order: the library
// named by MIGRAR_FBCLIENT alone when it is set; else the installation named by FIREBIRD,
// on Windows the default instance that Firebird's installer records in the registry, and
// then the system's search for the client's usual names.
std::vector<std::string> FirebirdClientCandidates();

}  // namespace database::detail
