#pragma once

#include "cli/command_line.h"
#include "cli/terminal_services.h"

// The program's two runs: the load script alone, or the database load (with the script
// too when -o names it). Each returns the program's exit status.
namespace cli {

int RunToScript(const Options& options, TerminalServices& services);
int RunIntoDatabase(const Options& options, TerminalServices& services);

}  // namespace cli
