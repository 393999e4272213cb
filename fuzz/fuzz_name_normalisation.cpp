// libFuzzer: any bytes as a doctor's name.
#include <cstdint>

#include "fuzz/invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StopIfBroken(fuzzing::CheckNameNormalisation({reinterpret_cast<const char*>(data), size}));
  return 0;
}
