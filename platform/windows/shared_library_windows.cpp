#include "platform/shared_library.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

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

}  // namespace

std::optional<SharedLibrary> SharedLibrary::LoadFirstOf(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // A library named by its folder loads what it needs from that folder.
    const DWORD flags = candidate.find('\\') != std::string::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    if (HMODULE handle = LoadLibraryExA(candidate.c_str(), nullptr, flags)) {
      return SharedLibrary(reinterpret_cast<void*>(handle), candidate);
    }
  }
  return std::nullopt;
}

void* SharedLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

// Where Firebird's own tools find fbclient.dll: the installation named by FIREBIRD, the
// default instance in the registry, and the system's search (the program's folder, the
// system folder, PATH).
std::vector<std::string> FirebirdClientCandidates() {
  if (std::string named = Environment(FirebirdClientVariable); !named.empty()) return {named};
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

}  // namespace platform
