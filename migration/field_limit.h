#pragma once

#include <cstddef>
#include <string_view>

namespace migration {

// The most bytes a field of a record, or a normalised name, holds; longer values keep their first bytes.
inline constexpr std::size_t FieldLimit = 200;

// The value's first FieldLimit bytes.
inline std::string_view CutToFieldLimit(std::string_view value) { return value.substr(0, FieldLimit); }

}  // namespace migration
