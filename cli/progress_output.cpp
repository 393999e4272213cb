#include "cli/progress_output.h"

#include "platform/file_error.h"
#include "platform/process.h"

namespace cli {

namespace {

// A console is slow to write to; its lines go in pieces of this size.
constexpr std::size_t ConsolePiece = 64 * 1024;

}  // namespace

ProgressOutput::ProgressOutput(platform::Utf8Table::Controls controls)
    : toConsole_(platform::IsConsole(platform::StandardStream::Output)), table_(platform::Utf8Table::For(controls)) {
  if (!toConsole_) output_.OpenStandardOutput();
}

void ProgressOutput::WriteLine(std::string_view windows1252) {
  if (failure_ != 0) return;
  const std::size_t room = platform::Utf8Table::RoomFor(windows1252.size());
  if (toConsole_) {
    const std::size_t used = console_.size();
    console_.resize(used + room + 1);
    char* end = table_.Convert(windows1252, console_.data() + used);
    *end++ = '\n';
    console_.resize(static_cast<std::size_t>(end - console_.data()));
    if (console_.size() >= ConsolePiece) WriteToConsole();
    return;
  }
  try {
    const std::string_view lineEnd = platform::TextLineEnd;
    char* end = table_.Convert(windows1252, output_.Reserve(room + lineEnd.size()));
    end += lineEnd.copy(end, lineEnd.size());
    output_.Commit(end);
  } catch (const platform::FileError& failure) {
    failure_ = failure.Code();
  }
}

void ProgressOutput::WriteToConsole() {
  if (failure_ == 0) failure_ = platform::WriteText(platform::StandardStream::Output, console_);
  console_.clear();
}

int ProgressOutput::Finish() {
  if (toConsole_) {
    WriteToConsole();
    return failure_;
  }
  try {
    output_.Close();
  } catch (const platform::FileError& failure) {
    if (failure_ == 0) failure_ = failure.Code();
  }
  return failure_;
}

}  // namespace cli
