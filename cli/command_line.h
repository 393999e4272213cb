#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

// What the user asked for on the command line.
struct Options {
  std::string registerPath;  // empty: standard input
  std::optional<std::string> scriptPath;
  // Loading straight into a Firebird database instead of (or, with -o, besides) the script.
  std::optional<std::string> database;
  std::optional<std::string> user;
  std::optional<std::string> passwordFile;
  std::optional<std::string> lockWait;  // as given with --wait
  // Seconds the load waits for another program that is changing MEDICOS; 0: not at all.
  int lockWaitSeconds = 30;
  bool replace = false;                    // the table reconciled, so that it holds exactly this register's doctors
  bool append = false;                     // the doctors added to a table that already holds rows
  std::optional<std::string> changesPath;  // where the doctors added and removed are listed
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  std::optional<Options> options;  // empty when the command line is wrong
  std::string error;
};

// The longest wait --wait takes: a day.
inline constexpr int MaxLockWaitSeconds = 86400;

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

inline constexpr const char* Usage =
    "Usage: migrar-medicos [-q] [-o SCRIPT] [--replace] [REGISTER]\n"
    "       migrar-medicos --database DATABASE [--user NAME] [--password-file FILE]\n"
    "                      [--wait SECONDS] [--replace | --append] [--changes FILE]\n"
    "                      [-q] [-o SCRIPT] [REGISTER]\n"
    "Writes the load script of the active doctors of a council register (MEDICOS.TXT),\n"
    "or loads them straight into the MEDICOS table of a Firebird database.\n"
    "\n"
    "  REGISTER             the council's register file; none, or -, reads standard input\n"
    "  -o, --output FILE    write the script to FILE instead of the built-in path\n"
    "  -q, --quiet          show neither the progress lines nor the completion message\n"
    "      --database DB    load the doctors into MEDICOS of the Firebird database DB\n"
    "                       (a file, host:path, host/port:path or inet://host:port/path)\n"
    "                       in one transaction: all of them, or none if anything fails;\n"
    "                       no script is written unless -o is given too\n"
    "      --user NAME      the database user (default: ISC_USER)\n"
    "      --password-file FILE\n"
    "                       read the password from the first line of FILE (default:\n"
    "                       ISC_PASSWORD; on a terminal, the program asks for it)\n"
    "      --replace        make MEDICOS hold exactly this register's active doctors:\n"
    "                       rows a doctor still has stay as they are, the others go,\n"
    "                       new doctors come in; without --database, the script\n"
    "                       begins with \"Delete from MEDICOS;\"\n"
    "      --append         add the doctors to a MEDICOS that already holds rows (a\n"
    "                       load into a table with rows is refused without it)\n"
    "      --changes FILE   list the doctors added (+) and removed (-) in FILE, one a\n"
    "                       line: the sign, the CRM and the name, TAB-separated, in\n"
    "                       Windows-1252 with CR LF, as the council's register\n"
    "      --wait SECONDS   wait at most SECONDS (default 30) for another program that\n"
    "                       is changing MEDICOS; 0: do not wait\n"
    "      --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Progress lines go to standard output in UTF-8; the completion message and\n"
    "failures go to standard error. Exit status: 0 done, 1 the run failed, 2 bad usage,\n"
    "3 the connection went while the database kept the load (whether it is in cannot be\n"
    "known), 130, 143 or 129 stopped by Ctrl+C, a kill or a closed terminal.\n";

}  // namespace cli
