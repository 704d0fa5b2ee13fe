// Two-dimensional arrays: a row table over one element block.
#include <satutil/arrays.h>

#include "arrays/allocate_nd.hpp"

using satutil::arrays::detail::allocate_nd;
using satutil::arrays::detail::release_nd;
using satutil::arrays::detail::release_rows;

// Exposes the two-dimensional allocator to C callers, one function per element type. Each
// allocation passes its sizes and its own source line to allocate_nd, which returns a row table
// over one contiguous element block, or null after a message. Two kinds of release exist, and the
// right one depends on how the rows were obtained.
extern "C" char **allocate2d_char(size_t s1, size_t s2) {
  return allocate_nd<char>({s1, s2}, SATUTIL_ARRAYS_SITE);
}
extern "C" unsigned char **allocate2d_uchar(size_t s1, size_t s2) {
  return allocate_nd<unsigned char>({s1, s2}, SATUTIL_ARRAYS_SITE);
}
extern "C" signed char **allocate2d_schar(size_t s1, size_t s2) {
  return allocate_nd<signed char>({s1, s2}, SATUTIL_ARRAYS_SITE);
}
extern "C" short **allocate2d_short(size_t s1, size_t s2) {
  return allocate_nd<short>({s1, s2}, SATUTIL_ARRAYS_SITE);
}
extern "C" float **allocate2d_float(size_t s1, size_t s2) {
  return allocate_nd<float>({s1, s2}, SATUTIL_ARRAYS_SITE);
}
extern "C" double **allocate2d_double(size_t s1, size_t s2) {
  return allocate_nd<double>({s1, s2}, SATUTIL_ARRAYS_SITE);
}

// Frees a[0] as the element block and then the table, so a[0] must still hold the pointer that the
// allocation put there.
extern "C" void free2d_char(char **a) { release_nd<2>(a); }
extern "C" void free2d_uchar(unsigned char **a) { release_nd<2>(a); }
extern "C" void free2d_schar(signed char **a) { release_nd<2>(a); }
extern "C" void free2d_short(short **a) { release_nd<2>(a); }
extern "C" void free2d_float(float **a) { release_nd<2>(a); }
extern "C" void free2d_double(double **a) { release_nd<2>(a); }

// Frees a[0] to a[rows-1] one by one, so it suits tables whose rows were allocated separately.
extern "C" void free2d_all_char(char **a, size_t rows) { release_rows(a, rows); }
extern "C" void free2d_all_uchar(unsigned char **a, size_t rows) { release_rows(a, rows); }
extern "C" void free2d_all_schar(signed char **a, size_t rows) { release_rows(a, rows); }
extern "C" void free2d_all_short(short **a, size_t rows) { release_rows(a, rows); }
extern "C" void free2d_all_float(float **a, size_t rows) { release_rows(a, rows); }
extern "C" void free2d_all_double(double **a, size_t rows) { release_rows(a, rows); }
