#include "cli/terminal_services.h"

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "platform/file_error.h"
#include "platform/process.h"

namespace cli {

TerminalServices::TerminalServices(bool quiet) : quiet_(quiet) {
  // A quiet run has no progress output at all. AppendToProgressList uses it unchecked, so callers
  // must respect ShowsProgressList.
  if (!quiet_)
    progress_.emplace(platform::StandardOutputIsTerminal() ? platform::Utf8Table::Controls::Visible
                                                           : platform::Utf8Table::Controls::AsTheyAre);
}

void TerminalServices::ShowCompletionMessage(const migration::CompletionMessage& message) {
  if (quiet_) return;
  const platform::Utf8Table& words = platform::Utf8Table::For(platform::Utf8Table::Controls::AsTheyAre);
  Say(words.Convert(migration::ShownWords(message.lead)) + platform::Utf8FromFileName(message.scriptPath) +
      words.Convert(migration::ShownWords(message.tail)));
}

int TerminalServices::FinishProgress() {
  if (progress_ && outputFailure_ == 0) outputFailure_ = progress_->Finish();
  return outputFailure_;
}

void TerminalServices::Say(const std::string& text) {
  FinishProgress();
  platform::WriteText(platform::StandardStream::Error, text + "\n");
}

int ProgressOutcome(TerminalServices& services) {
  const int failure = services.FinishProgress();
  if (failure == 0 || failure == platform::code::BrokenPipe) return ExitDone;
  platform::WriteText(platform::StandardStream::Error, messages::StandardOutputFailure(failure) + "\n");
  return ExitRunFailure;
}

}  // namespace cli
