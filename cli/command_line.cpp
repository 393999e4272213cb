#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cli/messages.h"

namespace cli {

namespace {

// The missing Options are what tells the caller that the command line was refused.
ParseResult Failure(std::string error) { return {std::nullopt, std::move(error)}; }

// What an option does with the value it takes; an error's text, or empty.
using TakeValue = std::string (*)(Options& options, const std::string& value);
// What a switch (an option without a value) sets.
using Switch = bool Options::*;

std::string TakeScript(Options& o, const std::string& v) {
  o.scriptPath = v;
  return {};
}
std::string TakeDatabase(Options& o, const std::string& v) {
  if (v.empty()) return _("the database name is empty");
  o.database = v;
  return {};
}
std::string TakeUser(Options& o, const std::string& v) {
  o.user = v;
  return {};
}
std::string TakePasswordFile(Options& o, const std::string& v) {
  o.passwordFile = v;
  return {};
}
std::string TakeChanges(Options& o, const std::string& v) {
  if (v.empty()) return _("the changes file name is empty");
  o.changesPath = v;
  return {};
}
std::string TakeWait(Options& o, const std::string& v) {
  o.lockWaitSeconds = LockWaitSeconds(v);
  if (o.lockWaitSeconds) return {};
  return messages::Filled(_("--wait takes a number of seconds from 0 to %s"), {std::to_string(MaxLockWaitSeconds)});
}
// A number of doctors, or a share of MEDICOS's rows ("5%").
std::string TakeMaxRemovals(Options& o, const std::string& v) {
  const bool percent = !v.empty() && v.back() == '%';
  const std::string digits = percent ? v.substr(0, v.size() - 1) : v;
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
      (percent && std::stoul(digits) > 100)) {
    return _("--max-removals takes a number of doctors, or a share of MEDICOS's rows from 0% to 100%");
  }
  o.maxRemovals = database::LeavingBound{std::stoull(digits), percent, 0};
  return {};
}

struct ValueOption {
  const char* name;
  const char* shortName;
  TakeValue take;
};
constexpr std::array<ValueOption, 7> ValueOptions{{
    {"--output", "-o", &TakeScript},
    {"--database", nullptr, &TakeDatabase},
    {"--user", nullptr, &TakeUser},
    {"--password-file", nullptr, &TakePasswordFile},
    {"--wait", nullptr, &TakeWait},
    {"--changes", nullptr, &TakeChanges},
    {"--max-removals", nullptr, &TakeMaxRemovals},
}};

struct SwitchOption {
  const char* name;
  const char* shortName;
  Switch sets;
};
constexpr std::array<SwitchOption, 7> SwitchOptions{{
    {"--quiet", "-q", &Options::quiet},
    {"--help", "-h", &Options::help},
    {"--version", nullptr, &Options::version},
    {"--replace", nullptr, &Options::replace},
    {"--append", nullptr, &Options::append},
    {"--dry-run", nullptr, &Options::dryRun},
    {"--allow-old-register", nullptr, &Options::allowOldRegister},
}};

template <typename Table>
auto Find(const Table& table, const std::string& name) {
  return std::find_if(table.begin(), table.end(), [&name](const auto& option) {
    return option.name == name || (option.shortName != nullptr && option.shortName == name);
  });
}

// The options that make sense only with a load into a database, and the rules between
// options. Which database a load goes to (--database, else the settings') is known only
// once the settings are read.
std::string Inconsistency(const Options& o) {
  if (!o.Loads() && (o.user || o.passwordFile || o.lockWaitSeconds || o.changesPath || o.dryRun || o.maxRemovals ||
                     o.allowOldRegister)) {
    return _(
        "--user, --password-file, --wait, --dry-run, --max-removals, --allow-old-register and --changes need a load "
        "into a database: --database, --replace or --append");
  }
  if (o.replace && o.append) return _("--replace and --append cannot go together");
  if ((o.dryRun || o.maxRemovals || o.allowOldRegister) && !o.replace)
    return _("--dry-run, --max-removals and --allow-old-register need --replace");
  return {};
}

}  // namespace

std::optional<int> LockWaitSeconds(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int seconds = std::stoi(text);
  if (seconds > MaxLockWaitSeconds) return std::nullopt;
  return seconds;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "--password" || argument.rfind("--password=", 0) == 0) {
      return Failure(
          _("a password is never given on the command line, where others can see it: use --password-file or "
            "ISC_PASSWORD"));
    }
    if (const auto option = Find(SwitchOptions, argument); option != SwitchOptions.end()) {
      options.*(option->sets) = true;
      continue;
    }
    // A value after the option, after "=" (--name=value), or joined to -o (-oFILE).
    const std::size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
    std::optional<std::string> value;
    auto option = Find(ValueOptions, argument.substr(0, equals));
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (option == ValueOptions.end() && argument.rfind("-o", 0) == 0) {
      option = Find(ValueOptions, "-o");
      value = argument.substr(2);
    }
    if (option == ValueOptions.end()) return Failure(messages::Filled(_("unknown option %s"), {argument}));
    if (!value) {
      if (i + 1 == arguments.size()) return Failure(messages::Filled(_("option %s needs a value"), {argument}));
      value = arguments[++i];
    }
    if (std::string error = option->take(options, *value); !error.empty()) return Failure(error);
  }
  if (operands.size() > 1) return Failure(_("only one register file can be named"));
  if (operands.size() == 1 && operands[0].empty()) return Failure(_("the register file name is empty"));
  if (!operands.empty() && operands[0] != "-") options.registerPath = operands[0];
  if (std::string error = Inconsistency(options); !error.empty()) return Failure(error);
  return {options, {}};
}

}  // namespace cli
