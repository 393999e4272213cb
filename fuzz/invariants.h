#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

#if !defined(_WIN32)
// What must hold for any bytes at all, given to a whole run held in memory: the first
// byte chooses the size of the register's reads, the second how many times the rest is
// repeated to make the register (up to 384 KiB). The script and the progress lines must be what the
// plain rules give, and the script's shape sound; a register saved as UTF-8 or UTF-16 must
// read as a plain decoding of it does, and fail, where it fails, naming the same line. Returns a description of the
// first broken rule, or "" when every rule holds.
std::string CheckRegisterRun(std::string_view input);
#endif

// What must hold for any bytes at all, given as the council's ZIP archive: the register's
// entry read in small and in large pieces gives the same bytes, or the same refusal, and
// every failure is the archive's (ASan and UBSan watch the rest).
std::string CheckZipReading(std::string_view archive);

// What must hold for any bytes at all, given as a doctor's name.
std::string CheckNameNormalisation(std::string_view name);

// For a fuzz target: stops the process when a rule is broken, so that libFuzzer keeps the
// input; the rule's description goes to standard error.
void StopIfBroken(const std::string& broken);

}  // namespace fuzzing
