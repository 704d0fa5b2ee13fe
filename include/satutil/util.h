/** @file
 * satutil: small helpers: blank trimming, case conversion, checked
 * allocation, byte order, file sizes and look-up-table input.
 *
 * Bytes above 127 follow the current locale's single-byte classification.
 *
 * @par Threads
 * Every function: any thread. None of them keeps state; each works on data
 * its caller owns, which no other thread may change during the call.
 * want_verbose is the program's own variable. */
#ifndef SATUTIL_UTIL_H
#define SATUTIL_UTIL_H

#include <satutil/export.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Removes leading and trailing white space (isspace) from str in place.
 * A null str is ignored. */
SATUTIL_API void trimBlanks(char *str);

/** Returns a new copy of str without leading and trailing white space; the
 * caller releases it with free(). A null, empty or all-blank str gives a new
 * empty text. Returns null only when memory is exhausted. */
SATUTIL_API char *trimBlanksDup(const char *str);

/** @{ */
/** Convert str to lower (upper) case in place and return str. str must not
 * be null. */
SATUTIL_API char *lowcase(char *str);
SATUTIL_API char *upcase(char *str);
/** @} */

/** 1 when str is an optional single sign followed by one or more decimal
 * digits and nothing else, 0 otherwise. The range is not checked. */
SATUTIL_API int isValidInt(const char *str);

/** Returns a zero-filled block of size bytes, released with free(). On
 * failure prints `"-E- allocateMemory line 11 : error allocating memory for
 * <name>."` on stdout and ends the program with status 1. */
SATUTIL_API void *allocateMemory(size_t size, const char *name);

/** The host's byte-order code: 1 on a little-endian host, 0 on a big-endian
 * one. */
SATUTIL_API int32_t endianess(void);

/** Reverses the bytes of each of count elements of size bytes in place.
 * Nothing happens when count or size is below 1. Returns 0. */
SATUTIL_API int swapc_bytes(char *buffer, int size, int count);

/** Writes into target the count elements of size bytes of source, each with
 * its bytes reversed. The two blocks must not overlap. Returns 0. */
SATUTIL_API int swapc_bytes2(const char *source, char *target, int size, int count);

/** As fread; when order differs from endianess(), the bytes of every one of
 * the count elements of buffer are reversed afterwards. Returns the number
 * of elements read. */
SATUTIL_API size_t fread_swap(int order, void *buffer, size_t size, size_t count, FILE *stream);

/** As fwrite; when order differs from endianess(), writes a byte-reversed
 * copy and leaves data unchanged. Returns the number of elements written;
 * 0 when the copy cannot be allocated (nothing is written then). */
SATUTIL_API size_t fwrite_swap(int order, const void *data, size_t size, size_t count,
                               FILE *stream);

/** Size in bytes of the file at path (links followed); -1 when the file
 * cannot be examined or is 2 GiB or larger (the result cannot hold it). */
SATUTIL_API int32_t filesize(const char *path);

/** Fortran form of filesize: path must end in a NUL character; the hidden
 * length is not used. */
SATUTIL_API int32_t filesize_(const char *path, size_t length);

/** Fortran-callable: the number of characters of text before its first blank
 * or NUL, or length when the first length characters hold neither. */
SATUTIL_API int32_t lenstr_(const char *text, size_t length);

/** Reads a look-up table of 256 rows of three short integers into the three
 * arrays (as fscanf `"%hd%hd%hd\n"`; a number beyond the 16-bit range keeps
 * its low 16 bits). Rows the file does not supply keep their values. Returns 0 when
 * the file was opened; otherwise prints "[getlut_file] error opening the lut
 * file" on stdout and returns 1. */
SATUTIL_API int getlut_file(const char *path, int16_t *first, int16_t *second, int16_t *third);

/** Set to 1 at load; the library itself never reads or writes it. */
SATUTIL_API extern int want_verbose;

#ifdef __cplusplus
}
#endif

#endif
