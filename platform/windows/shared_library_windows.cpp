#include "platform/shared_library.h"

#include <windows.h>

namespace platform {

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

}  // namespace platform
