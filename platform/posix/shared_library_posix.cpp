#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

std::optional<SharedLibrary> SharedLibrary::LoadFirstOf(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    // RTLD_NOW makes a candidate with unresolved symbols fail here, where the next can be tried,
    // not at a later call.
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return SharedLibrary(handle, candidate);
  }
  return std::nullopt;
}

void* SharedLibrary::Find(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace platform
