#pragma once
// Carries Ctrl-C and the end signals to an index run whose thread is held in
// a blocking read. The run takes such requests up between documents and
// between the megabytes of one (see ConsoleIndexHost::DispatchMessages); a
// read that waits for data that never comes (a FIFO, a device that a file
// system passes off as a file) would hold it there for ever. While a request
// is pending (its flag still set: the run has not taken it up), the watch
// interrupts the blocking call the run's thread is in, again every
// kInterval, until the run answers: the read fails, the document ends there,
// and the run sees the request at its next message dispatch, so the end
// takes the same way as any other (what is saved or kept, the closing text,
// the exit code).
//
// Thread notes: built and destroyed on the run's thread; its own thread only
// reads the two flags and interrupts.

#include <atomic>
#include <chrono>
#include <thread>

#include "base/Mutex.h"
#include "platform/CallInterrupter.h"

namespace quorvan::cli {

class EndRequestWatch {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  // Watches `interrupted` and `terminated` (either may be null) for the
  // calling thread. Without a thread to watch with, it does nothing. Both
  // flags must outlive the watch.
  EndRequestWatch(const std::atomic<bool>* interrupted, const std::atomic<bool>* terminated);
  ~EndRequestWatch();  // stops the watch
  EndRequestWatch(const EndRequestWatch&) = delete;
  EndRequestWatch& operator=(const EndRequestWatch&) = delete;

 private:
  void Watch() EXCLUDES(mutex_);
  bool Pending() const;

  const std::atomic<bool>* interrupted_;
  const std::atomic<bool>* terminated_;
  platform::CallInterrupter runThread_;
  Mutex mutex_;
  CondVar stopped_{&mutex_};
  bool stop_ GUARDED_BY(mutex_) = false;
  std::thread watcher_;
};

}  // namespace quorvan::cli
