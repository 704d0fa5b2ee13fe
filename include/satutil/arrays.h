/** @file
 * satutil: contiguous arrays of two to five dimensions.
 *
 * An array of D dimensions with sizes s1 ... sD (outermost first) is one
 * element block in row-major order (the last subscript fastest) plus one
 * table of pointers per dimension above the first, wired into the block, so
 * that a[k][j][i] works and &a[0]...[0][0] is the whole block in one piece:
 * @code{.c}
 *     float ***a = allocate3d_float(2, 3, 4);
 *     if (a == NULL) return -1;           (the message is already on stderr)
 *     a[1][2][3] = 1.0f;                  (element (1*3 + 2)*4 + 3 of the block)
 *     fwrite(a[0][0], sizeof(float), 2 * 3 * 4, out);
 *     free3d_float(a);
 * @endcode
 *
 * Every allocator returns the outermost table, or null after writing one
 * line `"-E- <source file> line <n>: Memory allocation ... failed."` to stderr
 * (the program goes on). A request whose byte count does not fit in size_t
 * fails the same way. Whatever was obtained before a failed request is
 * released. Elements are not initialised. A size of zero gives what the
 * system allocator gives for zero bytes; such an array still goes back
 * through its free function.
 *
 * Ownership: the caller releases each array with the free function of the
 * same dimension and element type (null is ignored). free2d_all_* is for
 * row tables whose rows the caller malloc'ed one by one, never for an array
 * from allocate2d_*.
 *
 * @par Threads
 * Every function: any thread. No state is kept; the functions are as
 * thread-safe as malloc. An array is the caller's data: one thread frees it,
 * and none uses it after that.
 */
#ifndef SATUTIL_ARRAYS_H
#define SATUTIL_ARRAYS_H

#include <satutil/export.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- 2-D ------------------------------------------------------------- */

/** @{ */
/** An s1 by s2 array: a table of s1 row pointers into a block of s1*s2
 * elements. Returns the row table, or null after the message above. */
SATUTIL_API char **allocate2d_char(size_t s1, size_t s2);
SATUTIL_API unsigned char **allocate2d_uchar(size_t s1, size_t s2);
SATUTIL_API signed char **allocate2d_schar(size_t s1, size_t s2);
SATUTIL_API short **allocate2d_short(size_t s1, size_t s2);
SATUTIL_API float **allocate2d_float(size_t s1, size_t s2);
SATUTIL_API double **allocate2d_double(size_t s1, size_t s2);
/** @} */

/** @{ */
/** Release a[0] (the element block), then a. */
SATUTIL_API void free2d_char(char **a);
SATUTIL_API void free2d_uchar(unsigned char **a);
SATUTIL_API void free2d_schar(signed char **a);
SATUTIL_API void free2d_short(short **a);
SATUTIL_API void free2d_float(float **a);
SATUTIL_API void free2d_double(double **a);
/** @} */

/** @{ */
/** Release each of the rows rows of a separately, then a itself: for row
 * tables built row by row with malloc. */
SATUTIL_API void free2d_all_char(char **a, size_t rows);
SATUTIL_API void free2d_all_uchar(unsigned char **a, size_t rows);
SATUTIL_API void free2d_all_schar(signed char **a, size_t rows);
SATUTIL_API void free2d_all_short(short **a, size_t rows);
SATUTIL_API void free2d_all_float(float **a, size_t rows);
SATUTIL_API void free2d_all_double(double **a, size_t rows);
/** @} */

/* ---- 3-D ------------------------------------------------------------- */

/** @{ */
/** An s1 by s2 by s3 array: element block, row table ("y array"), plane
 * table ("z array"). Returns the plane table, or null after the message
 * above. */
SATUTIL_API short ***allocate3d_short(size_t s1, size_t s2, size_t s3);
SATUTIL_API int ***allocate3d_int(size_t s1, size_t s2, size_t s3);
SATUTIL_API float ***allocate3d_float(size_t s1, size_t s2, size_t s3);
SATUTIL_API double ***allocate3d_double(size_t s1, size_t s2, size_t s3);
/** @} */

/** @{ */
/** Release a[0][0], a[0], then a. */
SATUTIL_API void free3d_short(short ***a);
SATUTIL_API void free3d_int(int ***a);
SATUTIL_API void free3d_float(float ***a);
SATUTIL_API void free3d_double(double ***a);
/** @} */

/* ---- 4-D ------------------------------------------------------------- */

/** @{ */
/** An s1 by s2 by s3 by s4 array: as 3-D plus the outermost table of s1
 * pointers ("r array"). Returns that table, or null after the message
 * above. */
SATUTIL_API int ****allocate4d_int(size_t s1, size_t s2, size_t s3, size_t s4);
SATUTIL_API float ****allocate4d_float(size_t s1, size_t s2, size_t s3, size_t s4);
SATUTIL_API double ****allocate4d_double(size_t s1, size_t s2, size_t s3, size_t s4);
/** @} */

/** @{ */
/** Release a[0][0][0], a[0][0], a[0], then a. */
SATUTIL_API void free4d_int(int ****a);
SATUTIL_API void free4d_float(float ****a);
SATUTIL_API void free4d_double(double ****a);
/** @} */

/* ---- 5-D ------------------------------------------------------------- */

/** @{ */
/** An s1 by s2 by s3 by s4 by s5 array: element block, "y array", "z
 * array", an "r array" of s1*s2 pointers and the outermost "q array" of s1
 * pointers. Returns the "q array", or null after the message above. */
SATUTIL_API float *****allocate5d_float(size_t s1, size_t s2, size_t s3, size_t s4, size_t s5);
/** @} */

/** @{ */
/** Release a[0][0][0][0], a[0][0][0], a[0][0], a[0], then a. */
SATUTIL_API void free5d_float(float *****a);
/** @} */

#ifdef __cplusplus
}
#endif

#endif
