#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace migration {

// Where a run writes the load script unless its caller names another file: a build
// setting, by default "C:\Drovante\MedicosAtivos.sql" on Windows and
// ~/Drovante/MedicosAtivos.sql elsewhere. The folder must exist; no run creates it.
std::string ScriptPath();

// The lines a run shows while it works, one per active doctor, in register order.
using ProgressList = std::vector<std::string>;

// What a run needs from the program that hosts it: its progress list and a place for
// the completion message. The window, the command-line program and the tests each
// supply their own. All texts are Windows-1252 bytes.
class RunServices {
 public:
  virtual ~RunServices() = default;
  virtual void ClearProgressList() = 0;
  virtual void AppendToProgressList(std::string_view line) = 0;
  // Shows the message and returns when the user has closed it. Lines are separated by CR.
  virtual void ShowCompletionMessage(std::string_view message) = 0;
};

// Reads the register at `inputPath` (empty: standard input), writes the load script of
// its active doctors to `scriptPath`, fills the progress list and shows the completion
// message. The first failed file operation ends the run with platform::FileError; the
// script then holds every statement written before it, and no file stays open.
void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath = ScriptPath());

// The statement that loads one doctor, with its CR LF.
void AppendStatementLine(std::string_view crm, std::string_view name, std::string& out);
// The progress line of the doctor numbered `number`.
void AppendProgressLine(unsigned long number, std::string_view crm, std::string_view name, std::string& out);
// The three lines of the completion message, naming the script written.
std::string CompletionMessage(std::string_view scriptPath);

}  // namespace migration
