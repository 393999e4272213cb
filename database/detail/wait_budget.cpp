#include "database/detail/wait_budget.h"

#include <algorithm>
#include <thread>

namespace database::detail {

bool WaitBudget::PauseBeforeRetry() {
  const auto left = budget_ - waited_;
  if (left <= std::chrono::steady_clock::duration::zero()) return false;
  // Short pauses first, for a hold that ends at once; longer ones for a long hold.
  const auto pause = std::min<std::chrono::steady_clock::duration>(pause_, left);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(pause);
  waited_ += std::chrono::steady_clock::now() - start;
  pause_ = std::min(pause_ * 2, LongestPause);
  return true;
}

int WaitBudget::SecondsWaited() const {
  if (waited_ == std::chrono::steady_clock::duration::zero()) return 0;
  return std::max(1, static_cast<int>(std::chrono::round<std::chrono::seconds>(waited_).count()));
}

}  // namespace database::detail
