// Five-dimensional arrays: element block and four pointer tables.
#include <satutil/arrays.h>

#include "arrays/allocate_nd.hpp"

using satutil::arrays::detail::allocate_nd;
using satutil::arrays::detail::release_nd;

extern "C" float *****allocate5d_float(size_t s1, size_t s2, size_t s3, size_t s4, size_t s5) {
  return allocate_nd<float>({s1, s2, s3, s4, s5}, SATUTIL_ARRAYS_SITE);
}

extern "C" void free5d_float(float *****a) { release_nd<5>(a); }
