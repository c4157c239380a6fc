#include "platform/CallInterrupter.h"

#include <windows.h>

namespace quorvan::platform {

namespace {

HANDLE AsHandle(std::uint64_t thread) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(thread));
}

}  // namespace

CallInterrupter::CallInterrupter() {
  HANDLE thread = nullptr;
  // CancelSynchronousIo needs a real handle with terminate access; the
  // pseudo handle of GetCurrentThread means "the caller" to every thread.
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                      THREAD_TERMINATE, FALSE, 0)) {
    thread_ = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(thread));
  }
}

CallInterrupter::~CallInterrupter() {
  if (thread_ != 0) CloseHandle(AsHandle(thread_));
}

void CallInterrupter::InterruptBoundThread() const {
  if (thread_ != 0) CancelSynchronousIo(AsHandle(thread_));
}

}  // namespace quorvan::platform
