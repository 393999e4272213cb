#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

// The name rules written out word table and all, as plainly as they read, with no
// thought for speed: the yardstick that the product's one-pass formatter is held to.
std::string ReferenceFormatDoctorName(std::string_view name);
std::string ReferenceNormaliseDoctorName(std::string_view name);

}  // namespace fuzzing
