// libFuzzer: any bytes as the council's ZIP archive, its register's entry read whole.
#include <cstdint>

#include "fuzz/invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StopIfBroken(fuzzing::CheckZipReading({reinterpret_cast<const char*>(data), size}));
  return 0;
}
