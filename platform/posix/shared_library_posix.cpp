/*
 * Loads the first library that dlopen accepts and finds functions in it, with a search list for
 * Firebird's client shaped by two environment variables.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace platform {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::optional<SharedLibrary> SharedLibrary::LoadFirstOf(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // RTLD_NOW makes a candidate with unresolved symbols fail here, where the next can be tried,
    // not at a later call.
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return SharedLibrary(handle, candidate);
  }
  return std::nullopt;
}

void* SharedLibrary::Find(const char* name) const { return ::dlsym(handle_, name); }

std::vector<std::string> FirebirdClientCandidates() {
  if (std::string named = Environment(FirebirdClientVariable); !named.empty()) return {named};
  std::vector<std::string> candidates;
  // FIREBIRD=/opt/fb puts /opt/fb/lib/libfbclient.so ahead of the system's search.
  if (const std::string root = Environment("FIREBIRD"); !root.empty())
    candidates.push_back(root + "/lib/libfbclient.so");
  candidates.push_back("libfbclient.so.2");
  candidates.push_back("libfbclient.so");
  return candidates;
}

}  // namespace platform
