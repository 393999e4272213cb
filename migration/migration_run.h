#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "migration/register_look.h"
#include "schema/medicos_row.h"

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

// What a run found in the register, for the load's record: its lines and active doctors,
// and the bytes read (unpacked from its ZIP and in Windows-1252, as the run reads them):
// their number and their SHA-256, which tells one month's register from another's.
struct RegisterFacts {
  std::uint64_t lines = 0;
  std::uint64_t activeDoctors = 0;
  std::uint64_t bytes = 0;
  std::string digest;  // 64 hexadecimal digits; empty when not taken
};

// Where a run's active doctors go when they are loaded into a database, as well as or
// instead of being written to the load script.
class DoctorLoad {
 public:
  virtual ~DoctorLoad() = default;
  // At the register's first active doctor, before it is added: a load connects here, so
  // that a file given by mistake (which has none) never reaches the database.
  virtual void Begin() {}
  // The doctor read on line `registerLine` of the register (the first line is 1), with
  // the values the script's statement carries: the register number and the normalised
  // name, each cut to FieldLimit bytes and without NUL bytes.
  virtual void Add(std::uint64_t registerLine, schema::DoctorRow doctor) = 0;
  // After the last doctor, once the register is read whole and closed, and the script, if
  // there is one, is in place.
  virtual void Finish(const RegisterFacts& facts) = 0;
};

// A register that must not reach the table: what the file looks like (a ZIP of something
// else, a PDF, a register without an active doctor…), or the line it ends inside, cut
// short as an interrupted download leaves it. Raised before anything reaches the table.
struct RegisterRefused {
  RegisterLook look = RegisterLook::Register;
  std::uint64_t cutLine = 0;  // when it is cut short: its last line
};

// What a run makes of the register: the load script, a database load, or both. A run
// with a load looks at the register first: a file given by mistake, a register without
// an active doctor and one cut short raise RegisterRefused.
struct RunOutputs {
  std::optional<std::string> scriptPath;
  DoctorLoad* load = nullptr;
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
