#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace migration {

// Where a run writes the load script unless its caller names another file: a build
// setting, by default "C:\Drovante\MedicosAtivos.sql" on Windows and
// ~/Drovante/MedicosAtivos.sql elsewhere. The folder must exist; no run creates it.
std::string ScriptPath();

// The message that ends a run, in its three parts: the words before the script's path,
// the path, and the words after it. The words are Windows-1252; the path is a file name
// in the file system's encoding ("Área de Trabalho" is UTF-8 on Linux), so a program
// shows each part with its own encoding. Lines are separated by CR.
struct CompletionMessage {
  std::string_view lead;
  std::string_view scriptPath;
  std::string_view tail;

  // The whole message, its line breaks CR. For tests only: a host shows the three parts,
  // each in its own encoding.
  std::string Text() const;
};

// The completion message of a run that wrote the script at `scriptPath`.
CompletionMessage CompletionMessageFor(std::string_view scriptPath);

// The message's words as a screen shows them: each line break a LF. The command line and
// both windows show the message this way.
std::string ShownWords(std::string_view words);

// What a run needs from the program that hosts it: its progress list and a place for
// the completion message. The window, the command-line program and the tests each
// supply their own. All texts are Windows-1252 bytes.
class RunServices {
 public:
  virtual ~RunServices() = default;
  virtual void ClearProgressList() = 0;
  virtual void AppendToProgressList(std::string_view line) = 0;
  // Shows the message and returns when the user has closed it.
  virtual void ShowCompletionMessage(const CompletionMessage& message) = 0;
  // False when the progress lines are shown nowhere (a quiet command line): the run then
  // spares itself their making. The list is still cleared.
  virtual bool ShowsProgressList() const { return true; }
};

// Where a run's active doctors go when they are loaded into a database, as well as or
// instead of being written to the load script.
class DoctorLoad {
 public:
  virtual ~DoctorLoad() = default;
  // Before the first doctor: the register's first bytes as read (its first read's), for a
  // load that refuses a file that is plainly not a register by raising an exception.
  virtual void Begin(std::string_view firstBytes) { (void)firstBytes; }
  // The doctor read on line `registerLine` of the register (the first line is 1), with
  // the values the script's statement carries: the register number and the normalised
  // name, each cut to FieldLimit bytes and without NUL bytes.
  virtual void Add(std::uint64_t registerLine, std::string_view crm, std::string_view name) = 0;
  // After the last doctor, and after the script, if there is one, is in place.
  virtual void Finish() = 0;
};

// What a run makes of the register: the load script, a database load, or both.
struct RunOutputs {
  std::optional<std::string> scriptPath;
  DoctorLoad* load = nullptr;
  // The script first empties the table ("Delete from MEDICOS;"), so that it holds
  // exactly this register's doctors once the script has run.
  bool scriptReplacesTable = false;
};

// Reads the register at `inputPath` (empty: standard input), writes the load script of
// its active doctors to `scriptPath`, fills the progress list and shows the completion
// message. The first failed file operation ends the run with platform::FileError; the
// script then holds what it held before the run, and no file stays open.
void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath = ScriptPath());

// The same run with its outputs chosen: the completion message is shown when a script
// was written. A failure of the load ends the run with the load's own exception, and
// the script then holds what it held before the run.
void MigrationRun(const std::string& inputPath, RunServices& services, const RunOutputs& outputs);

}  // namespace migration
