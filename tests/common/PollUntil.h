#pragma once
// Waiting for a state that the code under test reaches by itself and then
// keeps until the test acts (a file written whole, a process holding a file
// open, a run held at a gate). Only such states may be polled for: one that
// can pass again between two looks is held at a known point instead.
//
// The bound is no measure of speed: it only turns a hang into a failure, and
// it is far above what the slowest machine needs. Between looks the thread
// only yields: no fixed wait decides when the state is seen.

#include <chrono>
#include <thread>

namespace quorvan::test {

inline constexpr std::chrono::seconds kHangBound{60};

// True once `reached()` holds; false when it still does not after `bound`.
template <typename Condition>
bool PollUntil(Condition reached, std::chrono::steady_clock::duration bound = kHangBound) {
  const auto limit = std::chrono::steady_clock::now() + bound;
  while (!reached()) {
    if (std::chrono::steady_clock::now() >= limit) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace quorvan::test
