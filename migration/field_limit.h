#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "schema/medicos_row.h"

namespace migration {

// The most bytes a field of a record, or a normalised name, holds; longer values keep their first bytes.
inline constexpr std::size_t FieldLimit = 200;
// A field kept whole fits a row's value.
static_assert(FieldLimit <= schema::ValueLimit);

// The value's first FieldLimit bytes. Cut by hand: substr's range check and exception
// path, though never taken, cost the reader about 8 instructions a line.
inline std::string_view CutToFieldLimit(std::string_view value) {
  return {value.data(), std::min(value.size(), FieldLimit)};
}

}  // namespace migration
