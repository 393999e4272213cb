#include "database/detail/firebird_client.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "database/medicos_load.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace database::detail {

namespace {

// An environment variable that names the client library itself, for a client that
// lies where no Firebird tool would look.
constexpr const char* ClientVariable = "MIGRAR_FBCLIENT";

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

#if defined(_WIN32)

using Library = HMODULE;

// The folder of the Firebird installed as the machine's default instance.
std::string DefaultInstanceFolder() {
  char folder[MAX_PATH * 2];
  DWORD size = sizeof folder;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Firebird Project\\Firebird Server\\Instances", "DefaultInstance",
                   RRF_RT_REG_SZ, nullptr, folder, &size) != ERROR_SUCCESS) {
    return "";
  }
  std::string path(folder);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

// Where Firebird's own tools find fbclient.dll: the installation named by FIREBIRD, the
// default instance in the registry, and the system's search (the program's folder, the
// system folder, PATH).
std::vector<std::string> Candidates() {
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

Library OpenLibrary(const std::string& path) {
  // A library named by its folder loads what it needs from that folder.
  const DWORD flags = path.find('\\') != std::string::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
  return LoadLibraryExA(path.c_str(), nullptr, flags);
}

template <typename Function>
bool Find(Library library, const char* name, Function& function) {
  const FARPROC found = GetProcAddress(library, name);
  function = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
  return found != nullptr;
}

#else

using Library = void*;

// Where Firebird's own tools find the client: the installation named by FIREBIRD, then
// the system's library search.
std::vector<std::string> Candidates() {
  std::vector<std::string> candidates;
  if (const std::string root = Environment("FIREBIRD"); !root.empty())
    candidates.push_back(root + "/lib/libfbclient.so");
  candidates.push_back("libfbclient.so.2");
  candidates.push_back("libfbclient.so");
  return candidates;
}

Library OpenLibrary(const std::string& path) { return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

template <typename Function>
bool Find(Library library, const char* name, Function& function) {
  void* const found = ::dlsym(library, name);
  function = reinterpret_cast<Function>(found);
  return found != nullptr;
}

#endif

std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

FirebirdClient LoadClient() {
  const std::string named = Environment(ClientVariable);
  const std::vector<std::string> candidates = named.empty() ? Candidates() : std::vector<std::string>{named};
  Library library = nullptr;
  for (const std::string& candidate : candidates) {
    if ((library = OpenLibrary(candidate)) != nullptr) break;
  }
  if (library == nullptr) {
    throw LoadError("Firebird's client library was not found (looked for " + Joined(candidates) +
                        "); install Firebird's client, or name the library in " + ClientVariable,
                    "");
  }
  FirebirdClient client{};
  const bool complete = Find(library, "isc_attach_database", client.attachDatabase) &&
                        Find(library, "isc_detach_database", client.detachDatabase) &&
                        Find(library, "isc_start_transaction", client.startTransaction) &&
                        Find(library, "isc_commit_transaction", client.commitTransaction) &&
                        Find(library, "isc_rollback_transaction", client.rollbackTransaction) &&
                        Find(library, "isc_dsql_allocate_statement", client.allocateStatement) &&
                        Find(library, "isc_dsql_prepare", client.prepare) &&
                        Find(library, "isc_dsql_describe_bind", client.describeBind) &&
                        Find(library, "isc_dsql_execute", client.execute) &&
                        Find(library, "isc_dsql_execute_immediate", client.executeImmediate) &&
                        Find(library, "isc_dsql_free_statement", client.freeStatement) &&
                        Find(library, "fb_interpret", client.interpret);
  if (!complete) {
    throw LoadError("the Firebird client library found is too old for a load (Firebird 2.5 or later is needed)", "");
  }
  return client;
}

}  // namespace

const FirebirdClient& Client() {
  static const FirebirdClient client = LoadClient();
  return client;
}

}  // namespace database::detail
