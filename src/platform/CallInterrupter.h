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
// A thread may have helpers that do part of its work (the workers reading
// documents for an index run): while a CallHelper lives on a helper, an
// interrupt of the thread it helps reaches the helper's blocking call too.
//
// Thread notes: Interrupt may be called from any thread while the bound
// thread lives. CallHelpers register and leave under a lock that Interrupt
// holds while it interrupts them, so no helper is interrupted after it left.

#include <cstdint>
#include <thread>

namespace quorvan::platform {

class CallInterrupter {
 public:
  // Bound to the calling thread.
  CallInterrupter();
  ~CallInterrupter();
  CallInterrupter(const CallInterrupter&) = delete;
  CallInterrupter& operator=(const CallInterrupter&) = delete;

  // Interrupts the call the bound thread is blocked in, if any, and the
  // calls its helpers are blocked in.
  void Interrupt() const;
  // Interrupts only the calls the bound thread's helpers are blocked in.
  void InterruptHelpers() const;

 private:
  friend class CallHelper;
  void InterruptBoundThread() const;  // this platform's way

  std::uint64_t thread_ = 0;  // pthread_t on POSIX, a thread HANDLE on Windows
  std::thread::id id_ = std::this_thread::get_id();
};

// Makes the calling thread a helper of thread `helped` while it lives.
class CallHelper {
 public:
  explicit CallHelper(std::thread::id helped);
  ~CallHelper();
  CallHelper(const CallHelper&) = delete;
  CallHelper& operator=(const CallHelper&) = delete;

 private:
  CallInterrupter self_;
  std::thread::id helped_;
};

}  // namespace quorvan::platform
