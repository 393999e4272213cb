#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the user asked for on the command line.
struct Options {
  std::string registerPath;  // empty: standard input
  std::optional<std::string> scriptPath;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  std::optional<Options> options;  // empty when the command line is wrong
  std::string error;
};

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

inline constexpr const char* Usage =
    "Usage: migrar-medicos [-q] [-o SCRIPT] [REGISTER]\n"
    "Writes the load script of the active doctors of a council register (MEDICOS.TXT).\n"
    "\n"
    "  REGISTER          the council's register file; none, or -, reads standard input\n"
    "  -o, --output FILE write the script to FILE instead of the built-in path\n"
    "  -q, --quiet       show neither the progress lines nor the completion message\n"
    "      --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Progress lines go to standard output in UTF-8; the completion message and\n"
    "failures go to standard error. Exit status: 0 done, 1 the run failed, 2 bad usage.\n";

}  // namespace cli
