// The part of interrupting a thread's blocking call that every platform
// shares: the helpers registered for each thread.

#include "platform/CallInterrupter.h"

#include <map>

#include "base/Mutex.h"

namespace quorvan::platform {

namespace {

struct HelperRegistry {
  Mutex mutex;
  std::multimap<std::thread::id, const CallInterrupter*> helpers GUARDED_BY(mutex);
};

HelperRegistry& Helpers() {
  static HelperRegistry* registry =
      new HelperRegistry;  // never destroyed: threads may outlive statics
  return *registry;
}

}  // namespace

void CallInterrupter::Interrupt() const {
  InterruptBoundThread();
  InterruptHelpers();
}

void CallInterrupter::InterruptHelpers() const {
  HelperRegistry& registry = Helpers();
  MutexLock hold(&registry.mutex);
  auto [first, end] = registry.helpers.equal_range(id_);
  for (auto it = first; it != end; ++it) it->second->InterruptBoundThread();
}

CallHelper::CallHelper(std::thread::id helped) : helped_(helped) {
  HelperRegistry& registry = Helpers();
  MutexLock hold(&registry.mutex);
  registry.helpers.emplace(helped_, &self_);
}

CallHelper::~CallHelper() {
  HelperRegistry& registry = Helpers();
  MutexLock hold(&registry.mutex);
  auto [first, end] = registry.helpers.equal_range(helped_);
  for (auto it = first; it != end; ++it) {
    if (it->second == &self_) {
      registry.helpers.erase(it);
      break;
    }
  }
}

}  // namespace quorvan::platform
