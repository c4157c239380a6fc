#pragma once
// Lets a test make allocations fail. A test program that uses this class
// includes FailingAllocation.inc in one of its sources, which replaces the
// program's global operator new; while a
// FailAllocationsFrom object lives, every allocation of at least `bytes`
// bytes fails: the throwing forms throw std::bad_alloc, the nothrow forms
// return null. Keep the scope tight: test assertions allocate too.

#include <cstddef>

namespace quorvan::test {

class FailAllocationsFrom {
 public:
  explicit FailAllocationsFrom(std::size_t bytes);
  ~FailAllocationsFrom();
  FailAllocationsFrom(const FailAllocationsFrom&) = delete;
  FailAllocationsFrom& operator=(const FailAllocationsFrom&) = delete;

 private:
  std::size_t saved_;
};

}  // namespace quorvan::test
