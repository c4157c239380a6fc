#include "cli/EndRequestWatch.h"

#include <system_error>

namespace quorvan::cli {

EndRequestWatch::EndRequestWatch(const std::atomic<bool>* interrupted,
                                 const std::atomic<bool>* terminated)
    : interrupted_(interrupted), terminated_(terminated) {
  if (interrupted_ == nullptr && terminated_ == nullptr) return;
  try {
    watcher_ = std::thread([this] { Watch(); });
  } catch (const std::system_error&) {
    // No watch: requests still reach a run that is not held in a read.
  }
}

EndRequestWatch::~EndRequestWatch() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopped_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

bool EndRequestWatch::Pending() const {
  return (interrupted_ != nullptr && interrupted_->load()) ||
         (terminated_ != nullptr && terminated_->load());
}

void EndRequestWatch::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopped_.wait_for(lock, kInterval, [this] { return stop_; })) {
    if (Pending()) runThread_.Interrupt();
  }
}

}  // namespace quorvan::cli
