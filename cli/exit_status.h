#pragma once

// What the program's exit status tells a script that runs it.
namespace cli {

inline constexpr int ExitDone = 0;
inline constexpr int ExitRunFailure = 1;
inline constexpr int ExitUsage = 2;
// The connection to the database went while it was keeping the load: the load may or may
// not be in MEDICOS.
inline constexpr int ExitLoadOutcomeUnknown = 3;

}  // namespace cli
