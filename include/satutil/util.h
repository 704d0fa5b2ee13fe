/** @file
 * satutil: small helpers: blank trimming, case conversion, checked
 * allocation, byte order, file sizes and look-up-table input.
 *
 * Bytes above 127 follow the current locale's single-byte classification.
 *
 * @par Threads
 * Every function: any thread. None of them keeps state; each works on data
 * its caller owns, which no other thread may change during the call.
 * want_verbose is the program's own variable. The error mode and the last
 * error are kept per thread.
 *
 * @par Error mode
 * By default (#SATUTIL_ERRORS_EXIT) a failure that the library cannot hand
 * back to its caller ends the program: the "-E- ..." messages, help, version
 * and option dumps, exhausted memory. In #SATUTIL_ERRORS_RETURN mode every
 * such place prints nothing: it stores the text it would have printed and
 * the status the program would have ended with, and the function returns the
 * failure value its header names under "Return mode" (its usual failure
 * result where it has one, otherwise a neutral value: 0, NaN or null). What
 * the call worked on stays usable and nothing leaks. A successful call leaves
 * the stored error as it is (as errno): clear it before a call whose result
 * cannot tell failure apart, and read it afterwards.
 *
 * A library call made from the program's own callbacks (an option callback,
 * a parser of the argument parser, a version hook) fails on its own; an
 * error the callback leaves stored (does not clear) also ends the call that
 * ran the callback, as it would have ended the program there.
 *
 * @par Example
 * @include util_example.c
 * It prints:
 * @verbinclude util_example.out */
#ifndef SATUTIL_UTIL_H
#define SATUTIL_UTIL_H

#include <satutil/export.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Error mode of satutil_set_error_mode: a failure the library cannot hand
 * back ends the program (every thread starts in it). */
#define SATUTIL_ERRORS_EXIT 0
/** Error mode of satutil_set_error_mode: a failure the library cannot hand
 * back is stored for satutil_last_error, and the call returns its "Return
 * mode" value. */
#define SATUTIL_ERRORS_RETURN 1

/** @name Error mode
 * Any thread: the mode and the stored error belong to the calling thread.
 * @{ */

/** Sets the calling thread's error mode (#SATUTIL_ERRORS_EXIT or
 * #SATUTIL_ERRORS_RETURN) and returns the previous one; any other mode
 * changes nothing and gives -1. The mode is per thread: other threads keep
 * theirs, and every thread starts in #SATUTIL_ERRORS_EXIT. */
SATUTIL_API int satutil_set_error_mode(int mode);

/** The text of the calling thread's stored error: what exit mode would have
 * printed (the usage text for help, the version line for version); null when
 * no error is stored, or when the failing call could not keep its text
 * (memory exhausted). The text stays valid until the thread's next failure
 * or satutil_clear_error. Errors about an option value also name where the
 * value came from: " (source=<file>, line <n>)" or " (source=command line)"
 * before the final newline; the printed exit-mode message has no such note. */
SATUTIL_API const char *satutil_last_error(void);

/** The status the program would have ended with for the stored error (0 for
 * help, version and dumps); 0 when none is stored. */
SATUTIL_API int satutil_last_status(void);

/** For a stored error about an option value: 1, with the option's key, the
 * value's source ("command line", "default", a parameter file's name) and
 * its parameter-file line (0 when it came from no file line) stored through
 * the pointers that are not null; otherwise 0 with nulls and 0. The texts
 * live as long as the stored error. */
SATUTIL_API int satutil_last_error_origin(const char **key, const char **source, int *line);

/** Forgets the calling thread's stored error. */
SATUTIL_API void satutil_clear_error(void);

/** @} */

/** @name Texts
 * Any thread.
 * @{ */

/** Removes leading and trailing white space (isspace) from str in place.
 * A null str is ignored. */
SATUTIL_API void trimBlanks(char *str);

/** Returns a new copy of str without leading and trailing white space; the
 * caller releases it with free(). A null, empty or all-blank str gives a new
 * empty text. Returns null only when memory is exhausted. */
SATUTIL_API char *trimBlanksDup(const char *str);

/** Converts str (not null) to lower case in place and returns str. */
SATUTIL_API char *lowcase(char *str);
/** Converts str (not null) to upper case in place and returns str. */
SATUTIL_API char *upcase(char *str);

/** 1 when str is an optional single sign followed by one or more decimal
 * digits and nothing else, 0 otherwise. The range is not checked. */
SATUTIL_API int isValidInt(const char *str);

/** @} */

/** @name Memory
 * Any thread.
 * @{ */

/** Returns a zero-filled block of size bytes, released with free(). On
 * failure prints `"-E- allocateMemory line 11 : error allocating memory for
 * <name>."` on stdout and ends the program with status 1. Return mode: null,
 * with that text and status 1 stored. */
SATUTIL_API void *allocateMemory(size_t size, const char *name);

/** @} */

/** @name Byte order
 * Any thread.
 * @{ */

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
 * of elements read. A read that a signal interrupts (EINTR) is taken up
 * where it stopped. */
SATUTIL_API size_t fread_swap(int order, void *buffer, size_t size, size_t count, FILE *stream);

/** As fwrite; when order differs from endianess(), writes a byte-reversed
 * copy and leaves data unchanged. Returns the number of elements written;
 * 0 when the copy cannot be allocated (nothing is written then). A write
 * that a signal interrupts (EINTR) is taken up where it stopped; what a
 * buffered stream held when its flush was interrupted, stdio has already
 * dropped. */
SATUTIL_API size_t fwrite_swap(int order, const void *data, size_t size, size_t count,
                               FILE *stream);

/** @} */

/** @name Files, look-up tables and Fortran helpers
 * Any thread.
 * @{ */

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
 * the file was opened and read to its end (or to its 256th row); when it
 * cannot be opened, prints "[getlut_file] error opening the lut file" on
 * stdout and returns 1; when a read fails (a directory, an I/O error),
 * prints "[getlut_file] error reading the lut file" on stdout and returns -1,
 * the rows before the failure stored. A read interrupted by a signal is made
 * again. */
SATUTIL_API int getlut_file(const char *path, int16_t *first, int16_t *second, int16_t *third);

/** @} */

/** @name Program variable
 * @{ */

/** Set to 1 at load; the library itself never reads or writes it. */
SATUTIL_API extern int want_verbose;

/** @} */

#ifdef __cplusplus
}
#endif

#endif
