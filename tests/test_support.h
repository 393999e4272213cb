#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "migration_run.h"

namespace testing_support {

// A folder of its own for one test, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);

// Services that keep what a run shows, for a test to compare.
class RecordingServices : public migration::RunServices {
 public:
  void ClearProgressList() override { progressList.clear(); }
  void AppendToProgressList(std::string_view line) override { progressList.emplace_back(line); }
  void ShowCompletionMessage(std::string_view message) override { completionMessages.emplace_back(message); }

  migration::ProgressList progressList{"instructions shown before the first run"};
  std::vector<std::string> completionMessages;
};

// The statement line that loads one doctor, written out in full for comparisons.
std::string Statement(std::string_view crm, std::string_view name);

// Runs `action` while the process has no usable standard input, as for a program
// started from the desktop, and gives the standard input back afterwards.
void WithoutStandardInput(const std::function<void()>& action);

#if !defined(_WIN32)
// Number of file descriptors this process holds open.
int OpenDescriptorCount();
#endif

}  // namespace testing_support
