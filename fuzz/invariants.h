#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

// What must hold for any bytes at all, given as a register to a whole run. Returns
// a description of the first broken rule, or "" when every rule holds.
std::string CheckRegisterRun(std::string_view registerBytes);

// What must hold for any bytes at all, given as a doctor's name.
std::string CheckNameNormalisation(std::string_view name);

// For a fuzz target: stops the process when a rule is broken, so that libFuzzer keeps the
// input; the rule's description goes to standard error.
void StopIfBroken(const std::string& broken);

}  // namespace fuzzing
