#include "block_log.hpp"

#include <cstdlib>

extern "C" {
void *__real_malloc(size_t size);
void __real_free(void *block);
}

namespace {

// Fixed storage: recording must not allocate, or it would record itself.
constexpr int kCapacity = 64;
bool open = false;
int requests = 0, releases = 0;
size_t sizes[kCapacity];
void *given[kCapacity];
void *freed[kCapacity];

// The copy is made with the log closed, in case the vector's memory comes
// through the wrapped malloc.
template <class T>
std::vector<T> copy_closed(const T *from, int count) {
  const bool was = open;
  open = false;
  std::vector<T> out(from, from + count);
  open = was;
  return out;
}

}  // namespace

extern "C" {
void *__wrap_malloc(size_t size) {
  void *block = __real_malloc(size);
  if (open) {
    if (requests == kCapacity) std::abort();
    sizes[requests] = size;
    given[requests++] = block;
  }
  return block;
}
void __wrap_free(void *block) {
  if (open && block != nullptr) {
    if (releases == kCapacity) std::abort();
    freed[releases++] = block;
  }
  __real_free(block);
}
}

namespace satutil_test {

BlockLog::BlockLog() {
  requests = releases = 0;
  open = true;
}
BlockLog::~BlockLog() { open = false; }

std::vector<size_t> BlockLog::requested() const { return copy_closed(sizes, requests); }
std::vector<void *> BlockLog::obtained() const { return copy_closed(given, requests); }
std::vector<void *> BlockLog::released() const { return copy_closed(freed, releases); }

}  // namespace satutil_test
