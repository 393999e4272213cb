#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/text_file.h"

namespace cli {

// The progress lines on the standard output, in UTF-8. A person at a terminal sees the
// register's control bytes as visible placeholders, so that a name cannot drive the
// terminal; a file or another program gets every character as it is, each line ended as
// the system's programs read lines (CR LF on Windows). A Windows console takes the lines
// as wide characters. A failure to write ends the output, not the run: the script is
// still written whole.
class ProgressOutput {
 public:
  explicit ProgressOutput(platform::Utf8Table::Controls controls);

  void WriteLine(std::string_view windows1252);
  // Writes out what is pending. Returns the error code of the failure that ended the
  // output, or 0 when every line was written.
  int Finish();

 private:
  void WriteToConsole();

  const bool toConsole_;
  platform::OutputTextFile output_;  // the output as a file, a pipe or a terminal
  std::string console_;              // the lines waiting for a Windows console
  const platform::Utf8Table& table_;
  int failure_ = 0;
};

}  // namespace cli
