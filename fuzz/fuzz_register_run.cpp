// libFuzzer: any bytes as a register, through a whole run.
#include <cstdint>

#include "fuzz/invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StopIfBroken(fuzzing::CheckRegisterRun({reinterpret_cast<const char*>(data), size}));
  return 0;
}
