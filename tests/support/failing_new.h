// A test-side seam for running out of memory: a test executable that links this library gets its
// own global operator new, which fails on request (on every thread) with std::bad_alloc, or with
// null for the nothrow forms, exactly as the standard library's does when memory is exhausted.
// Product code is unchanged; only the test executable's allocator is replaced.
#pragma once

#include <cstddef>

namespace testsupport {

// While it lives, every allocation of at least `bytes` bytes through operator new fails
// (0: every allocation). Scopes do not nest.
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t bytes = 0);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;

  // Allocations refused since this scope began.
  std::size_t Refused() const;
};

}  // namespace testsupport
