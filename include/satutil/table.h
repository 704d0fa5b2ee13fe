/** @file
 * satutil: numeric text tables, matrix printing, number parsing and
 * interpolation.
 *
 * Table files hold one record per line, values separated by blanks:
 *   - a line whose very first byte is '#', '!' or '/' is a comment (leading
 *     blanks are not skipped for this test);
 *   - a line that is empty once its trailing spaces (code 32 only) are
 *     removed is blank;
 *   - every other line is a data line, the last one too when the file does
 *     not end in a line feed.
 *
 * The column count is the number of fields of the first data line (fields
 * are separated by white space and commas); the row count is the number of
 * data lines. Doubles and floats on a line may be separated by any mix of
 * blanks, tabs, commas and semicolons; integers by spaces only. A data line
 * that does not parse into the values asked for is skipped, and each one a
 * reader skips is reported once on stderr as
 *     "\n" "R8MAT_DATA_READ - Warning!\n"
 *     "  Line <number> of \"<file>\" does not hold <m> values; it is skipped.\n"
 * (I4MAT_DATA_READ for the integer reader; lines are counted from 1, every
 * line of the file included).
 *
 * Layouts: a table a reader returns holds the value of file column i
 * (0-based) of the j-th stored data line at index i*n + j (each file column
 * is contiguous), m being the column count and n the row count. The
 * writers take the value of output column i of line j from index j*m + i.
 * The matrices of the printers and builders are column-major: entry
 * (i, j), 1-based, is at index (i-1) + (j-1)*m.
 *
 * Reading a table from C:
 * @code{.c}
 *     int m = table_column_count(path), n = table_row_count(path), rows;
 *     double *t = table_read_r8_rows(path, m, n, &rows);  (null when m < 1 or n < 0)
 *     ...  t[i * rows + j]  ...
 *     table_free_r8(t);
 * @endcode
 * or, with the counts found on one open of the file,
 * @code{.c}
 *     int m, rows;
 *     double *t = table_read_r8_all(path, &m, &rows);
 * @endcode
 *
 * Reports go to stderr as an empty line, a heading such as
 * "FILE_ROW_COUNT - Fatal error!" and indented detail lines; the function then
 * returns -1, a null pointer or nothing. None of them ends the program
 * (only r8mat_uniform_01 with a zero seed, and spline and splint on the
 * failures named below, do; in return mode those end only the call, see
 * satutil_set_error_mode in <satutil/util.h>).
 *
 * A file that opens but cannot be read to its end (a directory, an I/O
 * error) is a failure, never a shorter file: the reader that meets the
 * error reports
 *     "\n" "<HEADING> - Fatal error!\n"
 *     "  Could not read the input file: \"<file>\".\n"
 * under its own heading (FILE_COLUMN_COUNT, FILE_ROW_COUNT, R8MAT_DATA_READ
 * or I4MAT_DATA_READ) and returns -1 or null; no line that the error cut is
 * used. A read interrupted by a signal (EINTR) is made again, and so is an
 * interrupted write of the writers.
 *
 * Memory that runs out (for the stream, a long line, the table or the
 * buffers of a read on several threads) is
 * reported under the same heading as
 *     "  Not enough memory to read the input file: \"<file>\".\n"
 * by the counters and readers ("  Not enough memory to write the output
 * file.\n" by the writers), which then return -1 or null. The C layer
 * makes no copy of the file name, so nothing else can fail for memory.
 *
 * @par Threads
 * Table reads and writes, number parsing, interpolation, the test matrices
 * and timestamp: any thread. They keep no state between calls (beyond the
 * thread count of table_set_threads): calls on different files may run at
 * the same time, and so may reads of one file that no thread writes. A table
 * read or row count of a regular file of 1 MiB or more runs on up to
 * table_threads() threads (one for each 512 KiB of the file), the calling
 * one and threads of its own that it joins before it returns: no thread of the library is left
 * running after a call, and the results and reports are those of one thread, in the same order (a
 * thread that cannot be started leaves its share to the others). timestamp prints through a text
 * buffer of the calling thread. r8mat_uniform_01 keeps its whole state in the caller's seed.
 * Reports share stderr, so the reports of threads that fail at the same moment may interleave
 * there. The matrix printers: one thread at a time, and not while other code prints to std::cout,
 * whose field width they set for every number (the stream is process-wide).
 *
 * @par Example
 * @include table_example.c
 * It prints:
 * @verbinclude table_example.out
 */
#ifndef SATUTIL_TABLE_H
#define SATUTIL_TABLE_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Table files, C layer ---- */

/** @name Counting rows and columns
 * file_name must not be null. Any thread.
 * @{ */

/** Number of fields of the first data line; -1 after a report when the file
 * cannot be opened, fails to read before its first data line, holds no
 * data line, or memory runs out. */
SATUTIL_API int table_column_count(const char *file_name);

/** Number of data lines (0 or more); -1 after a report when the file cannot
 * be opened, fails to read to its end, or memory runs out. */
SATUTIL_API int table_row_count(const char *file_name);

/** @} */

/** The most threads a table read uses, whatever is asked for. */
#define TABLE_MAX_THREADS 32

/** @name Threads of a read
 * Any thread.
 * @{ */

/**
 * Sets how many threads a table read or row count of a large file (1 MiB or
 * more, a regular file) may use; 1 reads every file on the calling thread
 * alone. Results and reports do not depend on it.
 * @param threads the count, capped at TABLE_MAX_THREADS; 0 or less returns
 *                to the default: the environment variable
 *                SATUTIL_TABLE_THREADS when it holds a whole number of 1 or
 *                more (read at every read of a large file), else the CPUs
 *                the process may run on (sched_getaffinity)
 * @return the count that reads use from now on, as table_threads()
 */
SATUTIL_API int table_set_threads(int threads);

/** The most threads a table read of a large file uses now (1 to
 * TABLE_MAX_THREADS); see table_set_threads. */
SATUTIL_API int table_threads(void);

/** @} */

/** Receives the line number (from 1) of each data line a table read skips. */
typedef void (*table_skip_handler)(void *context, int line);

/** @name Skipped lines
 * @{ */

/**
 * Sets the calling thread's handler of skipped data lines: while one is set,
 * every table read that thread makes hands each data line it skips to
 * handler (with context), in line order, instead of writing the warning on
 * stderr; null gives the warnings back. A read that runs on threads of its
 * own calls the handler of the thread that called it, from whichever of its
 * threads reaches the line: one call at a time, in line order, and all of
 * them before the read returns (the handler must not count on the thread it
 * runs on).
 * handler must not throw. Threads: any thread; the handler is per thread.
 * @param handler the new handler, or null
 * @param context handed to handler with every line
 * @param previous_context receives the previous handler's context; may be
 *                         null
 * @return the previous handler (null when there was none)
 */
SATUTIL_API table_skip_handler table_set_skip_handler(table_skip_handler handler, void *context,
                                                      void **previous_context);

/** @} */

/** @name Reading and writing tables
 * Any thread; calls on different files may run at the same time, and so may
 * reads of one file that no thread writes.
 * @{ */

/** Reads the first n data lines that parse into m double values each into a new
 * table of m*n elements (reader layout, index i*n + j). Elements of rows that
 * no line filled are 0. Returns null after a report when the file cannot be
 * opened, fails to read before n rows are stored or memory runs out, and
 * without one when m < 1, n < 0 or m*n exceeds INT_MAX. Release the table with
 * table_free_r8. Values are read as s_to_r8 reads them (see there for the ends
 * of the double range: the 16 digits table_write_r8 writes of any finite double
 * read back finite). */
SATUTIL_API double *table_read_r8(const char *file_name, int m, int n);
/** Reads the first n data lines that parse into m 32-bit integers each
 * (separated by spaces only) into a new table of m*n elements (reader layout,
 * index i*n + j). Elements of rows that no line filled are 0. Returns null
 * after a report when the file cannot be opened, fails to read before n rows
 * are stored or memory runs out, and without one when m < 1, n < 0 or m*n
 * exceeds INT_MAX. Release the table with table_free_i4. */
SATUTIL_API int *table_read_i4(const char *file_name, int m, int n);
/** Reads the first n data lines that parse into m float values each into a new
 * table of m*n elements (reader layout, index i*n + j). Elements of rows that
 * no line filled are 0. Returns null after a report when the file cannot be
 * opened, fails to read before n rows are stored or memory runs out, and
 * without one when m < 1, n < 0 or m*n exceeds INT_MAX. Release the table with
 * table_free_r4. Values are read as s_to_r8 reads them (see there for the ends
 * of the double range: the 16 digits table_write_r8 writes of any finite double
 * read back finite). Values are parsed as doubles and rounded to the nearest
 * float, a value beyond the float range giving an infinity of its sign. */
SATUTIL_API float *table_read_r4(const char *file_name, int m, int n);

/**
 * Reads a table as table_read_r8 does, laid out for the rows that lines
 * filled: the value of file column i of the j-th stored line is at index
 * i * (*rows) + j, and no row that no line filled is handed out.
 * @param file_name the table file (not null)
 * @param m the number of values to take from each line
 * @param n the most rows to store (table_row_count's result reads them all)
 * @param rows receives the number of rows stored, 0 when the result is null;
 *             may be null
 * @return a new table of at least m * (*rows) elements, to release with
 *         table_free_r8; null as for table_read_r8
 */
SATUTIL_API double *table_read_r8_rows(const char *file_name, int m, int n, int *rows);

/**
 * table_read_r8_rows for 32-bit integers (values separated by spaces only).
 * @param file_name the table file (not null)
 * @param m the number of values to take from each line
 * @param n the most rows to store
 * @param rows receives the number of rows stored, 0 when the result is null;
 *             may be null
 * @return a new table, index i * (*rows) + j, to release with table_free_i4;
 *         null as for table_read_i4
 */
SATUTIL_API int *table_read_i4_rows(const char *file_name, int m, int n, int *rows);

/**
 * table_read_r8_rows for floats (each value parsed as a double and rounded
 * to the nearest float).
 * @param file_name the table file (not null)
 * @param m the number of values to take from each line
 * @param n the most rows to store
 * @param rows receives the number of rows stored, 0 when the result is null;
 *             may be null
 * @return a new table, index i * (*rows) + j, to release with table_free_r4;
 *         null as for table_read_r4
 */
SATUTIL_API float *table_read_r4_rows(const char *file_name, int m, int n, int *rows);

/**
 * Reads a whole table whose shape the caller does not know, from one open of
 * the file: the column count, the row count and the read with them, as
 * r8mat_read does, with the same reports (those of table_column_count, of
 * the "R8MAT_HEADER_READ - Fatal error!" heading and of the reader).
 * @param file_name the table file (not null)
 * @param m receives the column count (-1 when the file cannot be opened or
 *          holds no data line); may be null
 * @param n receives the rows stored (-1 when there is no column count); may
 *          be null
 * @return a new table, index i * (*n) + j, to release with table_free_r8;
 *         null when there is no column count, the rows cannot be counted or
 *         read, or memory runs out (with no rows, a table of no elements)
 */
SATUTIL_API double *table_read_r8_all(const char *file_name, int *m, int *n);

/** table_read_r8_all for 32-bit integers, as i4mat_read ("I4MAT_HEADER_READ"
 * and "I4MAT_DATA_READ" reports); release with table_free_i4. */
SATUTIL_API int *table_read_i4_all(const char *file_name, int *m, int *n);

/** table_read_r8_all for floats (reported as the double reader reports);
 * release with table_free_r4. */
SATUTIL_API float *table_read_r4_all(const char *file_name, int *m, int *n);

/**
 * Writes n lines of m doubles, as r8mat_write does (writer layout: the value
 * of column i of line j at index j*m + i, each after two spaces as
 * "%24.16g"), replacing the file. Every write and the close are checked.
 * @param file_name the file to write (not null)
 * @param m the number of values per line
 * @param n the number of lines
 * @param table m * n values (may be null when m * n is 0)
 * @return 0 when everything reached the file; -1 after a report on stderr,
 *         "\n" "R8MAT_WRITE - Fatal error!\n" and "  Could not open the
 *         output file.\n", "  Could not write the output file.\n" or "  Not
 *         enough memory to write the output file.\n"
 */
SATUTIL_API int table_write_r8(const char *file_name, int m, int n, const double *table);

/**
 * Writes n lines of m 32-bit integers, as i4mat_write does (each after two
 * spaces as "%10d"), replacing the file. Every write and the close are
 * checked.
 * @param file_name the file to write (not null)
 * @param m the number of values per line
 * @param n the number of lines
 * @param table m * n values, index j*m + i (may be null when m * n is 0)
 * @return 0 when everything reached the file; -1 after a report on stderr
 *         headed "I4MAT_WRITE - Fatal error!" (as table_write_r8)
 */
SATUTIL_API int table_write_i4(const char *file_name, int m, int n, const int *table);

/** Releases a table of doubles from a table_read_r8 function (or the
 * r8mat readers); null is ignored. */
SATUTIL_API void table_free_r8(double *table);
/** Releases a table of integers from a table_read_i4 function (or the i4mat
 * readers); null is ignored. */
SATUTIL_API void table_free_i4(int *table);
/** Releases a table of floats from a table_read_r4 function (or
 * r4mat_data_read); null is ignored. */
SATUTIL_API void table_free_r4(float *table);
/** @} */

/* ---- Interpolation (single precision) ---- */

/** @name Interpolation
 * Single precision. Tables are n abscissas in increasing order and n
 * ordinates. Any thread.
 * @{ */

/** Second derivatives y2[0..n-1] of the cubic spline through (x, y). An end
 * slope above 9.9e29 (pass 1.0e30) makes that end natural (second
 * derivative 0); any other value fixes the first derivative there. With
 * n == 1 y2[0] is 0; with n < 1 nothing is written. The knots x must
 * strictly increase: when one is not above the one before (a repeated or a
 * decreasing knot, or NaN), writes "-E- nr_spline.cpp line <n>: Bad xa input
 * to function spline()" to stderr and ends the program with status 1, before
 * anything is written to y2. When the scratch vector cannot be obtained,
 * writes "-E- nr_spline.cpp line <n>: Memory allocation failure." to stderr
 * and ends the program with status 1. Return mode: the text stored, y2 left
 * as it was. */
SATUTIL_API void spline(const float *x, const float *y, int n, float yp1, float ypn, float *y2);

/** Evaluates at x the spline that spline() prepared (y2a) and writes it to
 * *y; outside the table it extrapolates along the end interval. When the
 * bracketing interval has zero length (equal abscissas, or n < 2), writes
 * "-E- nr_spline.cpp line <n>: Bad xa input to function splint()" to stderr
 * and ends the program with status 1 (return mode: that text stored, *y set
 * to NaN). */
SATUTIL_API void splint(const float *xa, const float *ya, const float *y2a, int n, float x,
                        float *y);

/** Linear interpolation of nq query points xq (in increasing order) into yq.
 * The search for each point starts at the interval found for the one
 * before, so a point below its predecessor is extrapolated along that
 * interval. With n == 1 every output is ya[0]; with n < 1 every output is
 * NaN. */
SATUTIL_API void lspline(const float *xa, const float *ya, int n, const float *xq, float *yq,
                         int nq);

/** Linear interpolation at x, extrapolating along the first and the last
 * interval. n == 1 gives ya[0]; n < 1 gives NaN. */
SATUTIL_API float linterp(const float *xa, const float *ya, int n, float x);

/** @} */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>

/* ---- Table files, standard-string layer ---- */

/** @name Table files from C++
 * As the C layer; tables returned are made with new[] and released by the
 * caller with delete[] (or table_free_*). These functions do not throw
 * (building their std::string arguments may, as anywhere). Any thread, as the
 * C layer.
 * @{ */

/** As table_column_count: the number of fields of the first data line, or
 * -1 after a report. */
SATUTIL_API int file_column_count(std::string file_name);
/** As table_row_count: the number of data lines, or -1 after a report. */
SATUTIL_API int file_row_count(std::string file_name);

/** Sets m to the column count and n to the row count of a table of doubles.
 * When the column count is 0 or less, reports "FILE_COLUMN_COUNT failed."
 * under "R8MAT_HEADER_READ - Fatal error!" and sets n to -1; when the row
 * count is 0 or less, reports "FILE_ROW_COUNT failed.". */
SATUTIL_API void r8mat_header_read(std::string file_name, int &m, int &n);
/** Sets m to the column count and n to the row count of a table of
 * integers, as r8mat_header_read (reports headed "I4MAT_HEADER_READ - Fatal
 * error!"). */
SATUTIL_API void i4mat_header_read(std::string file_name, int &m, int &n);

/** As table_read_r8: a new table of m*n doubles (index i*n + j), or null. */
SATUTIL_API double *r8mat_data_read(std::string file_name, int m, int n);
/** As table_read_i4: a new table of m*n integers (index i*n + j), or null. */
SATUTIL_API int *i4mat_data_read(std::string file_name, int m, int n);
/** As table_read_r4: a new table of m*n floats (index i*n + j), or null. */
SATUTIL_API float *r4mat_data_read(std::string file_name, int m, int n);

/** Reads a whole table of doubles: the header read, then the data read with
 * the m and n found, on one open of the file (as table_read_r8_all); n is
 * then set to the rows stored and the table is laid out for that n (index
 * i*n + j), so a line that was skipped leaves no row behind. A file that
 * fails to read gives null after the counter's report and the header read's
 * ("FILE_COLUMN_COUNT failed." with n = -1, or "FILE_ROW_COUNT failed."). */
SATUTIL_API double *r8mat_read(std::string file_name, int &m, int &n);
/** Reads a whole table of integers as r8mat_read does (as
 * table_read_i4_all, with the "I4MAT_HEADER_READ" and "I4MAT_DATA_READ"
 * reports); null when the file fails to read. */
SATUTIL_API int *i4mat_read(std::string file_name, int &m, int &n);

/** Writes n lines of m doubles (writer layout, index j*m + i), each after
 * two spaces as `"%24.16g"`. Replaces the file; reports on stderr under
 * "R8MAT_WRITE - Fatal error!" when it cannot be opened or not be written
 * whole, the close included ("  Could not write the output file.").
 * table_write_r8 does the same and returns whether it worked. */
SATUTIL_API void r8mat_write(std::string file_name, int m, int n, const double *table);
/** Writes n lines of m integers (writer layout, index j*m + i), each after
 * two spaces as `"%10d"`. Replaces the file; reports on stderr under
 * "I4MAT_WRITE - Fatal error!" when it cannot be opened or not be written
 * whole, the close included. table_write_i4 does the same and returns
 * whether it worked. */
SATUTIL_API void i4mat_write(std::string file_name, int m, int n, const int *table);

/** @} */

/* ---- Matrix printing on std::cout (column-major m by n matrices) ---- */

/** @name Matrix printing
 * The printers write column-major m by n matrices to std::cout. A title that
 * is not empty or all blank is printed first after an empty line. Integers are
 * printed in blocks of 10 columns, doubles in blocks of 5, each double in the
 * stream's current floating-point format. The row range is clamped to 1..m and
 * the column range to 1..n. One thread at a time, and not while other code
 * prints to std::cout.
 * @{ */

/** Prints the whole integer matrix a on std::cout, columns across and rows
 * down, in blocks of 10 columns. */
SATUTIL_API void i4mat_print(int m, int n, const int *a, std::string title);
/** Prints the whole double matrix a on std::cout, columns across and rows
 * down, in blocks of 5 columns. */
SATUTIL_API void r8mat_print(int m, int n, const double *a, std::string title);
/** Prints rows ilo..ihi and columns jlo..jhi of the integer matrix a on
 * std::cout, columns across and rows down. */
SATUTIL_API void i4mat_print_some(int m, int n, const int *a, int ilo, int jlo, int ihi, int jhi,
                                  std::string title);
/** Prints rows ilo..ihi and columns jlo..jhi of the double matrix a on
 * std::cout, columns across and rows down. */
SATUTIL_API void r8mat_print_some(int m, int n, const double *a, int ilo, int jlo, int ihi, int jhi,
                                  std::string title);
/** As r8mat_print, with rows across and columns down. */
SATUTIL_API void r8mat_transpose_print(int m, int n, const double *a, std::string title);
/** As r8mat_print_some, with rows across and columns down. */
SATUTIL_API void r8mat_transpose_print_some(int m, int n, const double *a, int ilo, int jlo,
                                            int ihi, int jhi, std::string title);

/** @} */

/* ---- Test matrices ---- */

/** @name Test matrices
 * Made with new[]; the caller releases them with delete[]. All return null for
 * a negative size or an element count above INT_MAX. Any thread.
 * @{ */

/** A new m by n integer matrix whose entry (i, j) is fac*i + j, fac =
 * 10^(i4_log_10(n) + 1), saturating at INT_MAX; null for a negative size or
 * more than INT_MAX entries. */
SATUTIL_API int *i4mat_indicator(int m, int n);
/** A new m by n double matrix whose entry (i, j) is fac*i + j, fac =
 * 10^(i4_log_10(n) + 1); null for a negative size or more than INT_MAX
 * entries. */
SATUTIL_API double *r8mat_indicator(int m, int n);

/** The m by n matrix inside a border of zeros, (m+2) by (n+2). */
SATUTIL_API int *i4mat_border_add(int m, int n, const int *table);
/** The (m-2) by (n-2) interior; null when m <= 2 or n <= 2. */
SATUTIL_API int *i4mat_border_cut(int m, int n, const int *table);

/** m*n uniform deviates in (0, 1), column by column, from the minimal
 * standard generator (multiplier 16807, modulus 2^31 - 1); *seed is
 * updated after each column. A zero seed reports "R8MAT_UNIFORM_01 - Fatal
 * error!" and ends the program with status 1 (return mode: that report
 * stored, null returned). */
SATUTIL_API double *r8mat_uniform_01(int m, int n, int *seed);

/** @} */

/* ---- Texts and numbers ---- */

/** @name Texts and numbers
 * Any thread.
 * @{ */

/** Length of s without its trailing spaces (code 32 only). */
SATUTIL_API int s_len_trim(std::string s);
/** Number of words; white space (the six C-locale characters) and commas
 * separate them. */
SATUTIL_API int s_word_count(std::string s);

/** Reads an integer: blanks, an optional sign, blanks, digits. last receives
 * the number of characters consumed; on error (no digit) error is true, the
 * result is 0 and last is unchanged. Values beyond 32 bits saturate at
 * INT_MAX or INT_MIN. */
SATUTIL_API int s_to_i4(std::string s, int &last, bool &error);
/** n integers separated by spaces into ivec; true on error (the failing
 * value is stored as 0). */
SATUTIL_API bool s_to_i4vec(std::string s, int n, int *ivec);

/** Reads a real: sign, digits, decimal point, digits, exponent letter (e, E,
 * d or D), sign, digits and even an exponent with a decimal point, with
 * blanks allowed after the sign and after the number. A comma or semicolon
 * ends the number and is consumed. lchar receives the number of
 * characters used; error is true (result 0) when no digit or exponent
 * digits were found. "-1.25E+2" gives -125, "1.5D-1" 0.15, "3,4" 3.
 *
 * The value is ((sign * 10^e) * m) / 10^d, the mantissa m = 10 m + digit
 * and the divisor built in doubles, so a long mantissa rounds as those
 * steps do (not always to the nearest double). Where a step leaves the
 * normal doubles (m * 10^e overflows; 10^e or the result is subnormal or
 * 0) the result is instead the text's correctly rounded value, so every
 * text that denotes a finite double reads as one. At the ends of the range:
 *   - 0 (of the text's sign): a mantissa of zeros, whatever the exponent
 *     ("0e400"), and texts below half the smallest subnormal ("1e-400",
 *     "2.4703282292062327e-324");
 *   - subnormals: the texts between that and DBL_MIN, correctly rounded
 *     ("4.9406564584124654e-324", "1e-310");
 *   - +-DBL_MAX: texts up to DBL_MAX and half its last unit (correctly
 *     rounded), and texts above DBL_MAX by less than one unit of their last
 *     written digit with their first digit in the 10^308 place, which is
 *     DBL_MAX rounded up to fewer digits: "1.797693134862316e+308" (what
 *     table_write_r8 writes), "1.8e308", "2e308"; trailing zeros are
 *     written digits ("1.7976931348623160e308" is inf);
 *   - +-inf: every other text beyond ("1e309", "3e308",
 *     "1.7976931348623159e308");
 *   - an exponent with decimals ("1e-320.5") rounds once more, in 10^f:
 *     within two units of the last place of the value it denotes.
 * No text gives NaN. */
SATUTIL_API double s_to_r8(std::string s, int &lchar, bool &error);
/** n reals separated by blanks, tabs, commas or semicolons into rvec; true
 * on error (the failing value is stored as 0). */
SATUTIL_API bool s_to_r8vec(std::string s, int n, double *rvec);

/** ASCII upper case of c. */
SATUTIL_API char ch_cap(char c);
/** Case-insensitive equality of two characters. */
SATUTIL_API bool ch_eqi(char c1, char c2);
/** '0'..'9' give 0..9, a space 0, anything else -1. */
SATUTIL_API int ch_to_digit(char c);
/** Integer part of log10(|i|); 0 for 0; 9 for INT_MIN. */
SATUTIL_API int i4_log_10(int i);
/** The larger of i1 and i2. */
SATUTIL_API int i4_max(int i1, int i2);
/** The smaller of i1 and i2. */
SATUTIL_API int i4_min(int i1, int i2);

/** Prints the local time as `"%d %B %Y %I:%M:%S %p"` and a line feed on
 * stdout, through a text buffer of the calling thread. */
SATUTIL_API void timestamp(void);

/** @} */

#endif /* __cplusplus */

#endif
