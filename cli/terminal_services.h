#pragma once

#include <optional>
#include <string>

#include "cli/progress_output.h"
#include "migration/migration_run.h"

namespace cli {

// The run's host on a terminal: progress lines to standard output, the completion
// message to standard error.
class TerminalServices : public migration::RunServices {
 public:
  explicit TerminalServices(bool quiet);

  void ClearProgressList() override {}
  void AppendToProgressList(std::string_view line) override { progress_->WriteLine(line); }
  void ShowCompletionMessage(const migration::CompletionMessage& message) override;
  bool ShowsProgressList() const override { return !quiet_; }

  // Writes out the progress lines still pending; the code of a failure to write them, or 0.
  int FinishProgress();
  // Ends the progress lines and writes `text` (UTF-8, without its line break) to
  // standard error, as platform::WriteText writes text.
  void Say(const std::string& text);

 private:
  bool quiet_;
  std::optional<ProgressOutput> progress_;
  int outputFailure_ = 0;
};

// The exit status of a run whose work is done: its progress lines that could not be
// written are a failure, but for a reader that stopped reading them (`| head`), which
// ends the output quietly, as it does for other tools.
int ProgressOutcome(TerminalServices& services);

}  // namespace cli
