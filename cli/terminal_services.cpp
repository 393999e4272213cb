/*
 * Connects a run to the terminal's two streams. Progress lines collect in progress_, and Say
 * finishes them before it writes to standard error, so that a message follows the lines it belongs
 * to. The first output failure is kept and decides the exit status at the end.
 */
#include "cli/terminal_services.h"

#include <cstdio>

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
  std::fprintf(stderr, "%s\n", text.c_str());
}

int ProgressOutcome(TerminalServices& services) {
  const int failure = services.FinishProgress();
  if (failure == 0 || failure == platform::code::BrokenPipe) return ExitDone;
  std::fprintf(stderr, "%s\n", messages::StandardOutputFailure(failure).c_str());
  return ExitRunFailure;
}

}  // namespace cli
