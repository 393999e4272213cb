#pragma once

#include <array>
#include <string>
#include <string_view>

#include "field_limit.h"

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

// The whole treatment of a register name: titles, accents, then the format above.
std::string NormaliseDoctorName(std::string_view name);

// The same treatment, written at `out`, which has room for FieldLimit + 1 bytes; returns
// the normalised name's end.
char* NormaliseDoctorNameInto(std::string_view name, char* out);

// The same treatment, reusing its buffer from one name to the next; the result is valid
// until the next call.
class DoctorNameNormaliser {
 public:
  std::string_view operator()(std::string_view name);

 private:
  std::array<char, FieldLimit + 1> formatted_;
};

}  // namespace migration
