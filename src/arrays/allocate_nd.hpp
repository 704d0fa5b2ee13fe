// The one allocator behind every allocateNd_* / freeNd_* function.
//
// An array of D dimensions is D separately allocated blocks: level 0 is the
// element block, level L (1 <= L < D) the table whose entries point into
// level L-1; the outermost table (level D-1) is what the caller gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace satutil::arrays::detail {

// nd_pointer<float, 3>::type is float***.
template <class T, std::size_t D>
struct nd_pointer {
  using type = typename nd_pointer<T, D - 1>::type *;
};
template <class T>
struct nd_pointer<T, 0> {
  using type = T;
};

// The system allocator; tests substitute one that fails on request.
struct system_allocator {
  static void *obtain(std::size_t bytes) noexcept { return std::malloc(bytes); }
  static void release(void *block) noexcept { std::free(block); }
};

// a * b, or false when it does not fit in size_t.
inline bool multiply(std::size_t a, std::size_t b, std::size_t *out) noexcept {
  if (a != 0 && b > SIZE_MAX / a) return false;
  *out = a * b;
  return true;
}

// Product of sizes[0 .. count-1]; false when it does not fit. A zero size
// makes the product zero whatever the others are.
inline bool product(const std::size_t *sizes, std::size_t count, std::size_t *out) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (sizes[i] == 0) {
      *out = 0;
      return true;
    }
  }
  std::size_t p = 1;
  for (std::size_t i = 0; i < count; ++i)
    if (!multiply(p, sizes[i], &p)) return false;
  *out = p;
  return true;
}

inline void report_failure(std::size_t dims, std::size_t level, const char *file,
                           int line) noexcept {
  static constexpr const char *names[] = {"data block", "y array", "z array", "r array", "q array"};
  if (dims == 2)
    std::fprintf(stderr, "-E- %s line %d: Memory allocation failed.\n", file, line);
  else
    std::fprintf(stderr, "-E- %s line %d: Memory allocation of %s failed.\n", file, line,
                 names[level]);
}

// Points entry e of the table at level L to entry e * sizes[D-L] of the
// level below, then wires the next level up.
template <class T, std::size_t L, std::size_t D>
void wire(void *const (&blocks)[D], const std::size_t (&sizes)[D],
          const std::size_t (&entries)[D]) noexcept {
  if constexpr (L < D) {
    auto below = static_cast<typename nd_pointer<T, L>::type>(blocks[L - 1]);
    auto table = static_cast<typename nd_pointer<T, L + 1>::type>(blocks[L]);
    const std::size_t stride = sizes[D - L];
    // Entry 0 always exists (see allocate_nd), so the free functions can
    // follow it down even through a table of zero entries.
    table[0] = below;
    for (std::size_t e = 1; e < entries[L]; ++e) table[e] = below + e * stride;
    wire<T, L + 1, D>(blocks, sizes, entries);
  }
}

// The array of sizes[0] x ... x sizes[D-1] elements, or null after one
// message naming file and line. The 2-D form obtains its row table before
// the element block; the others go from the element block outwards.
template <class T, class Alloc = system_allocator, std::size_t D>
typename nd_pointer<T, D>::type allocate_nd(const std::size_t (&sizes)[D], const char *file,
                                            int line) noexcept {
  static_assert(D >= 2 && D <= 5, "two to five dimensions");
  static_assert(sizeof(T *) == sizeof(void *) && sizeof(T **) == sizeof(void *),
                "uniform pointer width");
  std::size_t entries[D];
  bool fits[D];
  for (std::size_t level = 0; level < D; ++level)
    fits[level] = product(sizes, D - level, &entries[level]);

  void *blocks[D] = {};
  for (std::size_t step = 0; step < D; ++step) {
    const std::size_t level = D == 2 ? 1 - step : step;
    std::size_t bytes = 0;
    bool ok = fits[level];
    if (ok && level == 0) {
      ok = multiply(entries[0], sizeof(T), &bytes);
    } else if (ok) {
      // Pointer tables keep at least one entry: it is how the free
      // functions find the blocks below, and reading it must stay in bounds.
      ok = multiply(entries[level] == 0 ? 1 : entries[level], sizeof(void *), &bytes);
    }
    if (ok) blocks[level] = Alloc::obtain(bytes);
    if (!ok || blocks[level] == nullptr) {
      report_failure(D, level, file, line);
      for (std::size_t i = 0; i < D; ++i) Alloc::release(blocks[i]);
      return nullptr;
    }
  }
  wire<T, 1, D>(blocks, sizes, entries);
  return static_cast<typename nd_pointer<T, D>::type>(blocks[D - 1]);
}

// Releases the element block, found by following entry 0 down, then each
// table on the way back up.
template <std::size_t D, class Alloc = system_allocator, class P>
void release_nd(P a) noexcept {
  if (a == nullptr) return;
  if constexpr (D > 1) release_nd<D - 1, Alloc>(a[0]);
  Alloc::release(a);
}

template <class T>
void release_rows(T **a, std::size_t rows) noexcept {
  if (a == nullptr) return;
  for (std::size_t r = 0; r < rows; ++r) std::free(a[r]);
  std::free(a);
}

}  // namespace satutil::arrays::detail

// The base name of this unit and the line of the request, for the message.
#define SATUTIL_ARRAYS_SITE __FILE_NAME__, __LINE__
