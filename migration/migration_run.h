#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "put_bytes.h"

namespace migration {

struct ActiveDoctor;
class DoctorNameNormaliser;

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
  // False when the progress lines are shown nowhere (a quiet command line): the run then
  // spares itself their making. The list is still cleared.
  virtual bool ShowsProgressList() const { return true; }
};

// Reads the register at `inputPath` (empty: standard input), writes the load script of
// its active doctors to `scriptPath`, fills the progress list and shows the completion
// message. The first failed file operation ends the run with platform::FileError; the
// script then holds every statement written before it, and no file stays open.
void MigrationRun(const std::string& inputPath, RunServices& services, const std::string& scriptPath = ScriptPath());

// One line of the progress list, built in place. It holds the longest: a number of
// twenty digits, a register number of FieldLimit bytes and a name of FieldLimit + 1.
class LineBuilder {
 public:
  void Clear() { size_ = 0; }
  void Append(std::string_view bytes) { size_ = static_cast<std::size_t>(PutBytes(bytes, bytes_.data() + size_) - bytes_.data()); }
  void Append(char byte) { bytes_[size_++] = byte; }
  std::string_view View() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 1024> bytes_;
  std::size_t size_ = 0;
};

// Room for the longest statement line: a register number of FieldLimit quotes, each
// written twice, and a normalised name of FieldLimit + 1 bytes.
inline constexpr std::size_t StatementLineRoom = 1024;

// A statement line written out, and the doctor's normalised name as the progress list shows it.
struct WrittenStatement {
  char* end;
  std::string_view name;
};

// Writes at `out`, which has room for StatementLineRoom bytes, the statement that loads
// `doctor`, with its CR LF. The name is normalised in its place, so that the run copies it
// no more; the register number keeps its first FieldLimit bytes. A quote in a value is
// written twice and a NUL byte not at all.
WrittenStatement WriteStatementLine(const ActiveDoctor& doctor, DoctorNameNormaliser& normalise, char* out);
// The progress line of the doctor numbered `number`. Each value keeps its first FieldLimit bytes.
void BuildProgressLine(unsigned long number, std::string_view crm, std::string_view name, LineBuilder& line);
// The three lines of the completion message, naming the script written.
std::string CompletionMessage(std::string_view scriptPath);

// A completion message cut around the script's path. The path is a file name, in the
// file system's encoding ("Área de Trabalho" is UTF-8 on Linux), while the rest is
// Windows-1252: a program shows each part with its own encoding.
struct MessageAroundPath {
  std::string_view before;
  std::string_view path;  // empty when the message does not name the path
  std::string_view after;
};
MessageAroundPath CutAtScriptPath(std::string_view message, std::string_view scriptPath);

}  // namespace migration
