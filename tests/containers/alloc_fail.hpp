// Allocation failures on demand. The test executable links with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc, so every allocation made by
// the library's objects (linked statically into the test) passes through a
// countdown: after `successes` more allocations, the next one fails.
#pragma once

namespace satutil_test {

// Let `successes` allocations through, then fail every one until disarmed.
void fail_allocations_after(int successes);
void allow_allocations();

// Fails allocations within one scope.
class FailingAllocations {
 public:
  explicit FailingAllocations(int successes = 0) { fail_allocations_after(successes); }
  ~FailingAllocations() { allow_allocations(); }
  FailingAllocations(const FailingAllocations &) = delete;
  FailingAllocations &operator=(const FailingAllocations &) = delete;
};

}  // namespace satutil_test
