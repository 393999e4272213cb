#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/detail/native_file.h"
#include "platform/stops.h"

namespace platform {

// A thread of its own waits for the bound; the program's thread is in the call that may
// never return.
struct BoundedWait::Watch {
  std::mutex mutex;
  std::condition_variable ended;
  bool over = false;
  std::thread thread;
};

BoundedWait::BoundedWait(int seconds, std::string_view notice, int status) : watch_(new Watch) {
  watch_->thread = std::thread([watch = watch_, seconds, text = std::string(notice), status] {
    std::unique_lock<std::mutex> lock(watch->mutex);
    if (watch->ended.wait_for(lock, std::chrono::seconds(seconds), [watch] { return watch->over; })) return;
    native::AbandonReplacementsNow();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(status);
  });
}

BoundedWait::~BoundedWait() {
  {
    std::lock_guard<std::mutex> lock(watch_->mutex);
    watch_->over = true;
  }
  watch_->ended.notify_one();
  watch_->thread.join();
  delete watch_;
}

}  // namespace platform
