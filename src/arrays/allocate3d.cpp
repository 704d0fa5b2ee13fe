// Three-dimensional arrays: element block, row table and plane table.
#include <satutil/arrays.h>

#include "arrays/allocate_nd.hpp"

using satutil::arrays::detail::allocate_nd;
using satutil::arrays::detail::release_nd;

// Exposes the three-dimensional allocator to C callers, with a matching release for each element
// type. For sizes 2, 3, 4 there are 24 elements, 6 row pointers and 2 plane pointers; a[1] points
// to row entry 3.
extern "C" short ***allocate3d_short(size_t s1, size_t s2, size_t s3) {
  return allocate_nd<short>({s1, s2, s3}, SATUTIL_ARRAYS_SITE);
}
extern "C" int ***allocate3d_int(size_t s1, size_t s2, size_t s3) {
  return allocate_nd<int>({s1, s2, s3}, SATUTIL_ARRAYS_SITE);
}
extern "C" float ***allocate3d_float(size_t s1, size_t s2, size_t s3) {
  return allocate_nd<float>({s1, s2, s3}, SATUTIL_ARRAYS_SITE);
}
extern "C" double ***allocate3d_double(size_t s1, size_t s2, size_t s3) {
  return allocate_nd<double>({s1, s2, s3}, SATUTIL_ARRAYS_SITE);
}

// Reaches the blocks through a[0] and a[0][0], so callers must leave those entries unchanged.
extern "C" void free3d_short(short ***a) { release_nd<3>(a); }
extern "C" void free3d_int(int ***a) { release_nd<3>(a); }
extern "C" void free3d_float(float ***a) { release_nd<3>(a); }
extern "C" void free3d_double(double ***a) { release_nd<3>(a); }
