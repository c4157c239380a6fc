/*
 * Starts a watcher thread that interrupts the constructing thread's blocking call every kInterval
 * while either flag stays set. The destructor stops it and joins it.
 */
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
    MutexLock hold(&mutex_);
    // stop_ is set under the mutex the watcher holds between its checks, so the signal cannot slip
    // in unseen.
    stop_ = true;
  }
  stopped_.SignalAll();
  if (watcher_.joinable()) watcher_.join();
}

bool EndRequestWatch::Pending() const {
  return (interrupted_ != nullptr && interrupted_->load()) ||
         (terminated_ != nullptr && terminated_->load());
}

void EndRequestWatch::Watch() {
  MutexLock hold(&mutex_);
  for (;;) {
    const auto due = std::chrono::steady_clock::now() + kInterval;
    while (!stop_ && stopped_.WaitUntil(due)) {
    }
    if (stop_) return;
    // This repeats each interval until DispatchMessages clears the flags.
    if (Pending()) runThread_.Interrupt();
  }
}

}  // namespace quorvan::cli
