#pragma once
// Ends the blocking system call that one thread is in (a read of a pipe or a
// device that delivers nothing, the open of a FIFO that no one writes) from
// another thread, so that a request to end a run reaches a reading thread
// that waits for data that may never come.
//
// POSIX: a signal of its own (SIGURG, caught by a handler that does nothing
// and installed without SA_RESTART) sent to the thread: the call it is in
// fails with EINTR, which the document readers take as a read error. A call
// the thread enters after the signal is not interrupted, so a caller that
// waits for the thread to answer interrupts again until it does.
// Windows: CancelSynchronousIo on the thread.
//
// Thread notes: Interrupt may be called from any thread while the bound
// thread lives.

#include <cstdint>

namespace quorvan::platform {

class CallInterrupter {
 public:
  // Bound to the calling thread.
  CallInterrupter();
  ~CallInterrupter();
  CallInterrupter(const CallInterrupter&) = delete;
  CallInterrupter& operator=(const CallInterrupter&) = delete;

  // Interrupts the call the bound thread is blocked in, if any.
  void Interrupt() const;

 private:
  std::uint64_t thread_ = 0;  // pthread_t on POSIX, a thread HANDLE on Windows
};

}  // namespace quorvan::platform
