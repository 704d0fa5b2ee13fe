/*
 * Puts one shared countdown in front of malloc, calloc and realloc: each wrapper asks it first,
 * then returns null or passes the call on to the real function.
 */
#include "alloc_fail.hpp"

#include <cstddef>

extern "C" {
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *ptr, size_t size);
}

namespace {

// -1: never fail; otherwise the number of allocations still allowed.
int countdown = -1;

bool should_fail() {
  if (countdown < 0) return false;
  // The count stays at zero, so failures go on until it is set again: after 1, one call succeeds
  // and the later ones fail.
  if (countdown == 0) return true;
  --countdown;
  return false;
}

}  // namespace

extern "C" {
void *__wrap_malloc(size_t size) { return should_fail() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(size_t count, size_t size) {
  return should_fail() ? nullptr : __real_calloc(count, size);
}
void *__wrap_realloc(void *ptr, size_t size) {
  return should_fail() ? nullptr : __real_realloc(ptr, size);
}
}

namespace satutil_test {
void fail_allocations_after(int successes) { countdown = successes; }
void allow_allocations() { countdown = -1; }
}  // namespace satutil_test
