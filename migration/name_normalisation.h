#pragma once

#include <array>
#include <string>
#include <string_view>

#include "migration/field_limit.h"

namespace migration {

// Removes the title prefixes "DR. ", then "DRA. ", then "RA. ", each at most once and in that order.
std::string_view StripTitles(std::string_view name);

// Replaces the accented capitals of Windows-1252 by plain ones and the apostrophe by a
// grave accent, byte for byte, so that a name can stand inside a single-quoted SQL literal.
std::string FoldAccents(std::string_view name);

// Trims the name, capitalises each word, keeps the first, second and last words whole
// (and the word after a particle in second place), drops the other particles and
// reduces the other middle words to an initial: "JOSE CARLOS DA SILVA SANTOS" gives
// "Jose Carlos S. Santos". A name that is blank gives an empty name.
std::string FormatDoctorName(std::string_view name);

// Room for a normalised name: formatting adds at most one byte to the name it is given.
using NameBuffer = std::array<char, FieldLimit + 1>;

// The whole treatment of a register name: titles, accents, then the format above. The
// name is written into `buffer`; the result is a view into it. Accents are folded as
// the formatter reads each byte, so folding costs no pass of its own.
std::string_view NormaliseDoctorName(std::string_view name, NameBuffer& buffer);

}  // namespace migration
