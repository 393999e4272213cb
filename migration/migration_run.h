#pragma once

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

  std::string Text() const;
};

// The completion message of a run that wrote the script at `scriptPath`.
CompletionMessage CompletionMessageFor(std::string_view scriptPath);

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

// Reads the register at `inputPath` (empty: standard input), writes the load script of
// its active doctors to `scriptPath`, fills the progress list and shows the completion
// message. The first failed file operation ends the run with platform::FileError; the
// script then holds what it held before the run, and no file stays open.
void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath = ScriptPath());

}  // namespace migration
