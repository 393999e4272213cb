// The Windows window's run on a register, from the button press to the completion
// message, with the progress list shown in Memo1. Prints the seconds it took, the rows
// Memo1 holds, and the seconds a screen reader's first question about rows then takes.
// Usage: window_win32_bench REGISTER SCRIPT
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "platform/code_page.h"
#include "window/win32/win32_form1.h"

namespace {

using Clock = std::chrono::steady_clock;

class StopwatchAtCompletion : public window::win32::MessageBoxes {
 public:
  explicit StopwatchAtCompletion(Clock::time_point& start) : start_(start) {}
  void ShowCompletion(HWND, const std::wstring&, const std::wstring&) override { elapsed = Clock::now() - start_; }
  void ShowError(HWND, const std::wstring&, const std::wstring& text) override {
    std::fwprintf(stderr, L"the run failed: %ls\n", text.c_str());
  }
  Clock::duration elapsed{-1};

 private:
  Clock::time_point& start_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_win32_bench REGISTER SCRIPT\n");
    return 2;
  }
  Clock::time_point start;
  auto boxes = std::make_unique<StopwatchAtCompletion>(start);
  StopwatchAtCompletion* stopwatch = boxes.get();
  window::win32::Win32Form1 form(argv[2], nullptr, std::move(boxes));
  ShowWindow(form.Handle(), SW_SHOW);
  SetWindowTextW(form.Control(window::layout::Edit1), platform::WideFromFileName(argv[1]).c_str());
  start = Clock::now();
  SendMessageW(form.Control(window::layout::BitBtn1), BM_CLICK, 0, 0);
  if (stopwatch->elapsed < Clock::duration::zero()) return 1;
  // The first question about rows lays the whole list out once; the next ones are answered
  // from that layout.
  const Clock::time_point asked = Clock::now();
  const auto rows = static_cast<long>(SendMessageW(form.Control(window::layout::Memo1), EM_GETLINECOUNT, 0, 0));
  const Clock::duration firstRowQuestion = Clock::now() - asked;
  std::printf("%.3f %ld %.3f\n", std::chrono::duration<double>(stopwatch->elapsed).count(), rows,
              std::chrono::duration<double>(firstRowQuestion).count());
  return 0;
}
