#pragma once

#include <cstring>
#include <string_view>

namespace migration {

// Copies `bytes` to `out` and returns the end of the copy. An empty field may have no
// bytes to point at, so it is not handed to memcpy.
inline char* PutBytes(std::string_view bytes, char* out) {
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

}  // namespace migration
