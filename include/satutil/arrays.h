/** @file
 * satutil: contiguous arrays of two to five dimensions.
 *
 * An array of D dimensions with sizes s1 ... sD (outermost first) is one
 * element block in row-major order (the last subscript fastest) plus one
 * table of pointers per dimension above the first, wired into the block, so
 * that a[k][j][i] works and &a[0]...[0][0] is the whole block in one piece
 * (see the example below).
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
 *
 * @par Example
 * @include arrays_example.c
 * It prints:
 * @verbinclude arrays_example.out
 */
#ifndef SATUTIL_ARRAYS_H
#define SATUTIL_ARRAYS_H

#include <satutil/export.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- 2-D ------------------------------------------------------------- */

/** @name Two dimensions
 * Any thread.
 * @{ */

/** An s1 by s2 array of char: a table of s1 row pointers into one block of
 * s1*s2 elements. Returns the row table, or null after the "-E- ..." line on
 * stderr (the program goes on). Elements are not initialised. Release it with
 * free2d_char. */
SATUTIL_API char **allocate2d_char(size_t s1, size_t s2);
/** An s1 by s2 array of unsigned char: a table of s1 row pointers into one
 * block of s1*s2 elements. Returns the row table, or null after the "-E- ..."
 * line on stderr (the program goes on). Elements are not initialised. Release
 * it with free2d_uchar. */
SATUTIL_API unsigned char **allocate2d_uchar(size_t s1, size_t s2);
/** An s1 by s2 array of signed char: a table of s1 row pointers into one block
 * of s1*s2 elements. Returns the row table, or null after the "-E- ..." line
 * on stderr (the program goes on). Elements are not initialised. Release it
 * with free2d_schar. */
SATUTIL_API signed char **allocate2d_schar(size_t s1, size_t s2);
/** An s1 by s2 array of short: a table of s1 row pointers into one block of
 * s1*s2 elements. Returns the row table, or null after the "-E- ..." line on
 * stderr (the program goes on). Elements are not initialised. Release it with
 * free2d_short. */
SATUTIL_API short **allocate2d_short(size_t s1, size_t s2);
/** An s1 by s2 array of float: a table of s1 row pointers into one block of
 * s1*s2 elements. Returns the row table, or null after the "-E- ..." line on
 * stderr (the program goes on). Elements are not initialised. Release it with
 * free2d_float. */
SATUTIL_API float **allocate2d_float(size_t s1, size_t s2);
/** An s1 by s2 array of double: a table of s1 row pointers into one block of
 * s1*s2 elements. Returns the row table, or null after the "-E- ..." line on
 * stderr (the program goes on). Elements are not initialised. Release it with
 * free2d_double. */
SATUTIL_API double **allocate2d_double(size_t s1, size_t s2);

/** Releases an array from allocate2d_char: a[0] (the element block), then a. A
 * null a is ignored. */
SATUTIL_API void free2d_char(char **a);
/** Releases an array from allocate2d_uchar: a[0] (the element block), then a.
 * A null a is ignored. */
SATUTIL_API void free2d_uchar(unsigned char **a);
/** Releases an array from allocate2d_schar: a[0] (the element block), then a.
 * A null a is ignored. */
SATUTIL_API void free2d_schar(signed char **a);
/** Releases an array from allocate2d_short: a[0] (the element block), then a.
 * A null a is ignored. */
SATUTIL_API void free2d_short(short **a);
/** Releases an array from allocate2d_float: a[0] (the element block), then a.
 * A null a is ignored. */
SATUTIL_API void free2d_float(float **a);
/** Releases an array from allocate2d_double: a[0] (the element block), then a.
 * A null a is ignored. */
SATUTIL_API void free2d_double(double **a);

/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of char built row by row with malloc, never for an array from
 * allocate2d_char. A null a is ignored. */
SATUTIL_API void free2d_all_char(char **a, size_t rows);
/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of unsigned char built row by row with malloc, never for an array from
 * allocate2d_uchar. A null a is ignored. */
SATUTIL_API void free2d_all_uchar(unsigned char **a, size_t rows);
/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of signed char built row by row with malloc, never for an array from
 * allocate2d_schar. A null a is ignored. */
SATUTIL_API void free2d_all_schar(signed char **a, size_t rows);
/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of short built row by row with malloc, never for an array from
 * allocate2d_short. A null a is ignored. */
SATUTIL_API void free2d_all_short(short **a, size_t rows);
/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of float built row by row with malloc, never for an array from
 * allocate2d_float. A null a is ignored. */
SATUTIL_API void free2d_all_float(float **a, size_t rows);
/** Releases each of the rows rows of a separately, then a itself: for a row
 * table of double built row by row with malloc, never for an array from
 * allocate2d_double. A null a is ignored. */
SATUTIL_API void free2d_all_double(double **a, size_t rows);

/** @} */

/* ---- 3-D ------------------------------------------------------------- */

/** @name Three dimensions
 * Any thread.
 * @{ */

/** An s1 by s2 by s3 array of short: the element block, a row table ("y
 * array") and a plane table ("z array"). Returns the plane table, or null
 * after the "-E- ..." line on stderr (the program goes on). Elements are not
 * initialised. Release it with free3d_short. */
SATUTIL_API short ***allocate3d_short(size_t s1, size_t s2, size_t s3);
/** An s1 by s2 by s3 array of int: the element block, a row table ("y array")
 * and a plane table ("z array"). Returns the plane table, or null after the
 * "-E- ..." line on stderr (the program goes on). Elements are not
 * initialised. Release it with free3d_int. */
SATUTIL_API int ***allocate3d_int(size_t s1, size_t s2, size_t s3);
/** An s1 by s2 by s3 array of float: the element block, a row table ("y
 * array") and a plane table ("z array"). Returns the plane table, or null
 * after the "-E- ..." line on stderr (the program goes on). Elements are not
 * initialised. Release it with free3d_float. */
SATUTIL_API float ***allocate3d_float(size_t s1, size_t s2, size_t s3);
/** An s1 by s2 by s3 array of double: the element block, a row table ("y
 * array") and a plane table ("z array"). Returns the plane table, or null
 * after the "-E- ..." line on stderr (the program goes on). Elements are not
 * initialised. Release it with free3d_double. */
SATUTIL_API double ***allocate3d_double(size_t s1, size_t s2, size_t s3);

/** Releases an array from allocate3d_short: a[0][0], a[0], then a. A null a is
 * ignored. */
SATUTIL_API void free3d_short(short ***a);
/** Releases an array from allocate3d_int: a[0][0], a[0], then a. A null a is
 * ignored. */
SATUTIL_API void free3d_int(int ***a);
/** Releases an array from allocate3d_float: a[0][0], a[0], then a. A null a is
 * ignored. */
SATUTIL_API void free3d_float(float ***a);
/** Releases an array from allocate3d_double: a[0][0], a[0], then a. A null a
 * is ignored. */
SATUTIL_API void free3d_double(double ***a);

/** @} */

/* ---- 4-D ------------------------------------------------------------- */

/** @name Four dimensions
 * Any thread.
 * @{ */

/** An s1 by s2 by s3 by s4 array of int: as 3-D plus the outermost table of s1
 * pointers ("r array"). Returns that table, or null after the "-E- ..." line
 * on stderr (the program goes on). Elements are not initialised. Release it
 * with free4d_int. */
SATUTIL_API int ****allocate4d_int(size_t s1, size_t s2, size_t s3, size_t s4);
/** An s1 by s2 by s3 by s4 array of float: as 3-D plus the outermost table of
 * s1 pointers ("r array"). Returns that table, or null after the "-E- ..."
 * line on stderr (the program goes on). Elements are not initialised. Release
 * it with free4d_float. */
SATUTIL_API float ****allocate4d_float(size_t s1, size_t s2, size_t s3, size_t s4);
/** An s1 by s2 by s3 by s4 array of double: as 3-D plus the outermost table of
 * s1 pointers ("r array"). Returns that table, or null after the "-E- ..."
 * line on stderr (the program goes on). Elements are not initialised. Release
 * it with free4d_double. */
SATUTIL_API double ****allocate4d_double(size_t s1, size_t s2, size_t s3, size_t s4);

/** Releases an array from allocate4d_int: a[0][0][0], a[0][0], a[0], then a. A
 * null a is ignored. */
SATUTIL_API void free4d_int(int ****a);
/** Releases an array from allocate4d_float: a[0][0][0], a[0][0], a[0], then a.
 * A null a is ignored. */
SATUTIL_API void free4d_float(float ****a);
/** Releases an array from allocate4d_double: a[0][0][0], a[0][0], a[0], then
 * a. A null a is ignored. */
SATUTIL_API void free4d_double(double ****a);

/** @} */

/* ---- 5-D ------------------------------------------------------------- */

/** @name Five dimensions
 * Any thread.
 * @{ */

/** An s1 by s2 by s3 by s4 by s5 array of float: the element block, "y array",
 * "z array", an "r array" of s1*s2 pointers and the outermost "q array" of s1
 * pointers. Returns the "q array", or null after the "-E- ..." line on stderr
 * (the program goes on). Elements are not initialised. Release it with
 * free5d_float. */
SATUTIL_API float *****allocate5d_float(size_t s1, size_t s2, size_t s3, size_t s4, size_t s5);

/** Releases an array from allocate5d_float: a[0][0][0][0], a[0][0][0],
 * a[0][0], a[0], then a. A null a is ignored. */
SATUTIL_API void free5d_float(float *****a);

/** @} */

#ifdef __cplusplus
}
#endif

#endif
