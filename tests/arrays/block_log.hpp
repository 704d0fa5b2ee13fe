// What the allocators obtain and release. The test executable links with
// -Wl,--wrap=malloc,--wrap=free, so while a BlockLog is open every malloc and
// free made by the library's objects (linked statically into the test) is
// written into it, in order.
#pragma once

#include <cstddef>
#include <vector>

namespace satutil_test {

class BlockLog {
 public:
  BlockLog();
  ~BlockLog();
  BlockLog(const BlockLog &) = delete;
  BlockLog &operator=(const BlockLog &) = delete;

  // Requests in order: their byte counts and what they gave (null included).
  std::vector<std::size_t> requested() const;
  std::vector<void *> obtained() const;
  // Blocks passed to free, null left out.
  std::vector<void *> released() const;
};

}  // namespace satutil_test
