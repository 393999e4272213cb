#pragma once

#include <string_view>

namespace migration {

// One line of the council's register: the three fields the run uses.
struct DoctorRecord {
  std::string_view Crm;     // register number
  std::string_view Name;    // the name as written in the file
  std::string_view Status;  // registration status; "ATIVO" for an active doctor
};

// The status of a doctor the run selects: exactly these five bytes.
inline constexpr std::string_view ActiveStatus = "ATIVO";

}  // namespace migration
