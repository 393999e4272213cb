/*
 * Converts each progress line straight into the output's own buffer, and remembers the first write
 * failure instead of letting it escape.
 */
#include "cli/progress_output.h"

#include "platform/file_error.h"

namespace cli {

ProgressOutput::ProgressOutput(platform::Utf8Table::Controls controls) : table_(platform::Utf8Table::For(controls)) {
  output_.OpenStandardOutput();
}

void ProgressOutput::WriteLine(std::string_view windows1252) {
  if (failure_ != 0) return;
  try {
    // The extra byte reserved is for the line break, which the converted text does not include.
    char* end = table_.Convert(windows1252, output_.Reserve(platform::Utf8Table::RoomFor(windows1252.size()) + 1));
    *end++ = '\n';
    output_.Commit(end);
  } catch (const platform::FileError& failure) {
    failure_ = failure.Code();
  }
}

int ProgressOutput::Finish() {
  try {
    output_.Close();
  } catch (const platform::FileError& failure) {
    // An earlier failure outranks one from closing.
    if (failure_ == 0) failure_ = failure.Code();
  }
  return failure_;
}

}  // namespace cli
