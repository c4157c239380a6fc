#pragma once
// A mutex the thread-safety analysis knows (base/ThreadAnnotations.h), the
// scoped hold of one, and a condition variable bound to one. Members a Mutex
// guards are marked GUARDED_BY(itsName); the compiler then checks, under
// clang, that every touch holds it.
//
//   mutable Mutex mutex_;
//   std::deque<Job> jobs_ GUARDED_BY(mutex_);
//   CondVar changed_{&mutex_};
//
//   void Add(Job job) {
//     MutexLock hold(&mutex_);
//     jobs_.push_back(std::move(job));
//     changed_.Signal();
//   }

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/ThreadAnnotations.h"

namespace quorvan {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds the lock where it cannot see
  // that (a callback run under it); checks nothing at run time.
  void AssertHeld() ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from construction to the end of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  // `mutex` must outlive the hold.
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

// A condition variable whose waits release and retake one Mutex. Wait and
// WaitFor are called with that mutex held and return with it held; as with
// any condition variable a wait may end without a signal, so callers wait in
// a loop on the condition they need.
class CondVar {
 public:
  // `mutex` must outlive the condition variable.
  explicit CondVar(Mutex* mutex) : mutex_(mutex) {}
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait() {
    std::unique_lock<std::mutex> held(mutex_->mutex_, std::adopt_lock);
    condition_.wait(held);
    held.release();  // the caller's hold goes on
  }
  // Waits at most `limit`; false when the time ran out without a signal.
  bool WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> held(mutex_->mutex_, std::adopt_lock);
    const bool signalled = condition_.wait_for(held, limit) == std::cv_status::no_timeout;
    held.release();
    return signalled;
  }
  // Waits until `deadline` at the latest; false when it has passed. A caller
  // that waits for a condition with a bound loops on this with one deadline,
  // so that wake-ups without the condition do not stretch the bound.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> held(mutex_->mutex_, std::adopt_lock);
    const bool signalled = condition_.wait_until(held, deadline) == std::cv_status::no_timeout;
    held.release();
    return signalled;
  }
  void Signal() { condition_.notify_one(); }
  void SignalAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
  Mutex* const mutex_;
};

}  // namespace quorvan
