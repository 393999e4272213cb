#pragma once

#include <chrono>

namespace database::detail {

// How long a load may wait, in all, for other programs that hold what it needs (MEDICOS
// while another program changes it, a row another transaction holds): the load never
// waits inside the database, it asks again after a pause while the budget lasts, so that
// the bound is the whole load's and a stop ends a wait at once.
class WaitBudget {
 public:
  explicit WaitBudget(int seconds) : budget_(std::chrono::seconds(seconds)) {}

  // Pauses before the next try; false, without pausing, once the budget is spent.
  bool PauseBeforeRetry();
  // The seconds waited so far, to the nearest (at least 1 once the load has waited at all).
  int SecondsWaited() const;

  static constexpr std::chrono::milliseconds LongestPause{200};

 private:
  std::chrono::steady_clock::duration budget_;
  std::chrono::steady_clock::duration waited_{};
  std::chrono::milliseconds pause_{10};
};

}  // namespace database::detail
