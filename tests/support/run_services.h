#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "migration/migration_run.h"

// The stand-ins for the run's host that the tests and the benchmarks use.
namespace testing_support {

// The lines a run shows, as the window's list holds them.
using ProgressList = std::vector<std::string>;

// Services that keep what a run shows, line by line, for a test to compare.
class RecordingServices : public migration::RunServices {
 public:
  void ClearProgressList() override { progressList.clear(); }
  void AppendToProgressList(std::string_view line) override { progressList.emplace_back(line); }
  void ShowCompletionMessage(const migration::CompletionMessage& message) override {
    completionMessages.push_back(message.Text());
  }

  ProgressList progressList{"instructions shown before the first run"};
  std::vector<std::string> completionMessages;
};

// Services that keep the progress lines in one buffer, separated by LF, as the window
// does: what a benchmark of the run measures.
class CollectingServices : public migration::RunServices {
 public:
  void ClearProgressList() override { text.clear(); }
  void AppendToProgressList(std::string_view line) override {
    text += line;
    text += '\n';
  }
  void ShowCompletionMessage(const migration::CompletionMessage&) override {}
  std::string text;
};

}  // namespace testing_support
