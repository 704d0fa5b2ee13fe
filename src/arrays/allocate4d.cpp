// Four-dimensional arrays: element block and three pointer tables.
#include <satutil/arrays.h>

#include "arrays/allocate_nd.hpp"

using satutil::arrays::detail::allocate_nd;
using satutil::arrays::detail::release_nd;

// Exposes the four-dimensional allocator to C callers, with a matching release for each element
// type. For sizes 2, 3, 4, 5 the blocks hold 120 elements and 24, 6 and 2 pointers.
extern "C" int ****allocate4d_int(size_t s1, size_t s2, size_t s3, size_t s4) {
  return allocate_nd<int>({s1, s2, s3, s4}, SATUTIL_ARRAYS_SITE);
}
extern "C" float ****allocate4d_float(size_t s1, size_t s2, size_t s3, size_t s4) {
  return allocate_nd<float>({s1, s2, s3, s4}, SATUTIL_ARRAYS_SITE);
}
extern "C" double ****allocate4d_double(size_t s1, size_t s2, size_t s3, size_t s4) {
  return allocate_nd<double>({s1, s2, s3, s4}, SATUTIL_ARRAYS_SITE);
}

// Follows entry 0 through all three tables before freeing anything.
extern "C" void free4d_int(int ****a) { release_nd<4>(a); }
extern "C" void free4d_float(float ****a) { release_nd<4>(a); }
extern "C" void free4d_double(double ****a) { release_nd<4>(a); }
