// Compiled by the threads.* tests with clang's thread-safety analysis as an
// error, once per case: QUORVAN_PROBE_<case> says what the probe does with the
// members a Mutex guards. Only the HELD case may compile.

#include <string>

#include "base/Mutex.h"

namespace quorvan {
namespace {

class Counter {
 public:
  void Add(const std::string& name) EXCLUDES(mutex_) {
#if defined(QUORVAN_PROBE_WRITE_UNLOCKED)
    last_ = name;
    ++count_;
#elif defined(QUORVAN_PROBE_CALL_UNLOCKED)
    AddHeld(name);
#else
    MutexLock hold(&mutex_);
    AddHeld(name);
    changed_.SignalAll();
#endif
  }
  int count() const EXCLUDES(mutex_) {
#if !defined(QUORVAN_PROBE_READ_UNLOCKED)
    MutexLock hold(&mutex_);
#endif
    return count_;
  }

 private:
  void AddHeld(const std::string& name) REQUIRES(mutex_) {
    last_ = name;
    ++count_;
  }

  mutable Mutex mutex_;
  CondVar changed_{&mutex_};
  std::string last_ GUARDED_BY(mutex_);
  int count_ GUARDED_BY(mutex_) = 0;
};

}  // namespace
}  // namespace quorvan

int QuorvanGuardedProbe() {
  quorvan::Counter counter;
  counter.Add("a");
  return counter.count();
}
