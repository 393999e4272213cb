#include "cli/command_line.h"

namespace cli {

namespace {

ParseResult Failure(std::string error) { return {std::nullopt, std::move(error)}; }

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "-o" || argument == "--output") {
      if (i + 1 == arguments.size()) return Failure("option " + argument + " needs a file name");
      options.scriptPath = arguments[++i];
    } else if (argument.rfind("--output=", 0) == 0) {
      options.scriptPath = argument.substr(9);
    } else if (argument.rfind("-o", 0) == 0) {
      options.scriptPath = argument.substr(2);
    } else {
      return Failure("unknown option " + argument);
    }
  }
  if (operands.size() > 1) return Failure("only one register file can be named");
  if (!operands.empty() && operands[0] != "-") options.registerPath = operands[0];
  if (operands.size() == 1 && operands[0].empty()) return Failure("the register file name is empty");
  return {options, {}};
}

}  // namespace cli
