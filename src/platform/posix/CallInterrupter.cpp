#include "platform/CallInterrupter.h"

#include <pthread.h>
#include <signal.h>

namespace quorvan::platform {

namespace {

constexpr int kInterruptSignal = SIGURG;  // ignored by default, used by nothing else here

extern "C" void OnInterruptSignal(int) {}

// Installs the handler once per process. Without SA_RESTART a blocking call
// that the signal reaches fails with EINTR instead of waiting on.
void InstallHandler() {
  static const bool installed = [] {
    struct sigaction action = {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    return ::sigaction(kInterruptSignal, &action, nullptr) == 0;
  }();
  (void)installed;
}

}  // namespace

static_assert(sizeof(pthread_t) <= sizeof(std::uint64_t));

CallInterrupter::CallInterrupter() {
  InstallHandler();
  thread_ = static_cast<std::uint64_t>(::pthread_self());
}

CallInterrupter::~CallInterrupter() = default;

void CallInterrupter::InterruptBoundThread() const {
  ::pthread_kill(static_cast<pthread_t>(thread_), kInterruptSignal);
}

}  // namespace quorvan::platform
