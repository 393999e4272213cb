/*
 * Turns the arguments into Options, or into the text of the first error found. One pass from left
 * to right stores what was given, with values still as text; the checks on empty values and on
 * options that exclude or need each other come after it, so the order of the options does not
 * matter. ValueOf serves both ways of giving a value, as the next argument or after an equals
 * sign.
 */
#include "cli/command_line.h"

#include "cli/messages.h"

#include <utility>

namespace cli {

namespace {

// The missing Options are what tells the caller that the command line was refused.
ParseResult Failure(std::string error) { return {std::nullopt, std::move(error)}; }

// The options that take a value: where the value goes.
std::optional<std::string>* ValueOf(Options& options, const std::string& name) {
  // The pointer leads into the caller's Options, so writing through it sets the field; an option
  // given twice keeps its last value.
  if (name == "-o" || name == "--output") return &options.scriptPath;
  if (name == "--database") return &options.database;
  if (name == "--user") return &options.user;
  if (name == "--password-file") return &options.passwordFile;
  if (name == "--wait") return &options.lockWait;
  if (name == "--changes") return &options.changesPath;
  return nullptr;
}

// A whole number of seconds from 0 to MaxLockWaitSeconds, written in digits alone.
std::optional<int> Seconds(const std::string& text) {
  // At most five digits reach stoi, so it cannot overflow. 99999 passes here and is refused by the
  // limit below; 000030 is refused for its length.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int seconds = std::stoi(text);
  if (seconds > MaxLockWaitSeconds) return std::nullopt;
  return seconds;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The first equals sign divides name from value, so --database=a=b gives the value a=b.
    const std::size_t equals = argument.find('=');
    // An empty argument counts as an operand here and is reported after the loop as an empty file
    // name.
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
    } else if (argument == "--replace") {
      options.replace = true;
    } else if (argument == "--append") {
      options.append = true;
    } else if (argument == "--password" || argument.rfind("--password=", 0) == 0) {
      // Refused in both forms. --password-file does not match, as a hyphen follows the word there.
      return Failure(
          _("a password is never given on the command line, where others can see it: use --password-file or "
            "ISC_PASSWORD"));
    } else if (std::optional<std::string>* value = ValueOf(options, argument)) {
      // The next argument is taken as the value whatever it looks like: -o -q names a script
      // called -q.
      if (i + 1 == arguments.size()) return Failure(messages::Filled(_("option %s needs a value"), {argument}));
      *value = arguments[++i];
    } else if (std::optional<std::string>* named = ValueOf(options, argument.substr(0, equals));
               argument.rfind("--", 0) == 0 && equals != std::string::npos && named != nullptr) {
      *named = argument.substr(equals + 1);
    } else if (argument.rfind("-o", 0) == 0) {
      // The value is joined to the letter: -oout.sql gives out.sql, and -o=x gives =x.
      options.scriptPath = argument.substr(2);
    } else {
      return Failure(messages::Filled(_("unknown option %s"), {argument}));
    }
  }
  if (operands.size() > 1) return Failure(_("only one register file can be named"));
  // A lone hyphen leaves the path empty, as no operand does, and both mean standard input. An
  // empty operand would read the same, so the next check refuses it.
  if (!operands.empty() && operands[0] != "-") options.registerPath = operands[0];
  if (operands.size() == 1 && operands[0].empty()) return Failure(_("the register file name is empty"));
  if (options.database && options.database->empty()) return Failure(_("the database name is empty"));
  // --replace is not in this list because it also applies to a script.
  if (!options.database &&
      (options.user || options.passwordFile || options.lockWait || options.changesPath || options.append)) {
    return Failure(_("--user, --password-file, --wait, --append and --changes need --database"));
  }
  if (options.replace && options.append) return Failure(_("--replace and --append cannot go together"));
  if (options.changesPath && options.changesPath->empty()) return Failure(_("the changes file name is empty"));
  // Without --wait the default in Options stands.
  if (options.lockWait) {
    const std::optional<int> seconds = Seconds(*options.lockWait);
    if (!seconds) {
      return Failure(
          messages::Filled(_("--wait takes a number of seconds from 0 to %s"), {std::to_string(MaxLockWaitSeconds)}));
    }
    options.lockWaitSeconds = *seconds;
  }
  return {options, {}};
}

}  // namespace cli
