#include "database/detail/firebird_client_search.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdlib>

#include "database/load_error.h"

namespace database::detail {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

#if defined(_WIN32)
// The folder of the Firebird installed as the machine's default instance.
std::string DefaultInstanceFolder() {
  char folder[MAX_PATH * 2];
  DWORD size = sizeof folder;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance",
                   RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS) {
    return "";
  }
  return folder;
}

// fbclient.dll in the installation named by FIREBIRD and in the default instance (at the
// top of the folder or in bin\, as Firebird 3 and later or 2.5 lay it out), then the
// system's search (the program's folder, the system folder, PATH).
std::vector<std::string> InstalledClients() {
  std::vector<std::string> candidates;
  for (std::string folder : {Environment("FIREBIRD"), DefaultInstanceFolder()}) {
    if (folder.empty()) continue;
    if (folder.back() != '\\') folder += '\\';
    candidates.push_back(folder + "fbclient.dll");
    candidates.push_back(folder + "bin\\fbclient.dll");
  }
  candidates.push_back("fbclient.dll");
  return candidates;
}
#else
// The library of the installation named by FIREBIRD, then the system's search for the
// name Debian's libfbclient2 gives it and for the development link.
std::vector<std::string> InstalledClients() {
  std::vector<std::string> candidates;
  if (const std::string root = Environment("FIREBIRD"); !root.empty()) {
    candidates.push_back(root + "/lib/libfbclient.so");
  }
  candidates.push_back("libfbclient.so.2");
  candidates.push_back("libfbclient.so");
  return candidates;
}
#endif

}  // namespace

std::vector<std::string> FirebirdClientCandidates() {
  if (std::string named = Environment(FirebirdClientVariable); !named.empty()) return {named};
  return InstalledClients();
}

}  // namespace database::detail
