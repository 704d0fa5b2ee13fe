/** @file
 * satutil: data-root substitution, file-name parsing, substring helpers and
 * the table of data file formats.
 *
 * @par Threads
 * The path helpers (replace_mrroots, replaceMRroots, parse_file_name): any
 * thread while no thread changes the environment or the working directory;
 * they read both at each call and keep nothing. The substring helpers
 * (zs_*): any thread. The file-format lookups: any thread. The only global
 * state is the file-format table, loaded from
 * "$MRDATAROOT/common/file_formats.txt" (or, with MRDATAROOT unset, from the
 * table installed with the library) on the first lookup (or by
 * readFileFormats): concurrent first lookups load it once and all see the
 * same table. Reloading it with readFileFormats while other threads look
 * formats up, or still use texts from earlier lookups, is the caller's
 * error.
 *
 * @par Example
 * @include paths_example.c
 * Run with MRDATAROOT naming the library's data folder (data/ of the source
 * tree, /usr/share/satutil of the packages), it prints:
 * @verbinclude paths_example.out
 */
#ifndef SATUTIL_PATHS_H
#define SATUTIL_PATHS_H

#include <satutil/export.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Data roots ---------------------------------------------------------- */

/** @name Data roots
 * Any thread while no thread changes the environment.
 * @{ */

/** Returns a new copy of text (not null) in which every occurrence of the
 * values of MRVARROOT, MRDATAROOT and MRKITROOT (in this order; unset or
 * empty ones are passed over) is replaced by "$MRVARROOT", "$MRDATAROOT" or
 * "$MRKITROOT". The caller releases the copy with free(). Null when memory
 * is exhausted. */
SATUTIL_API char *replace_mrroots(const char *text);

/** @} */

/* ---- File names ---------------------------------------------------------- */

/** Size of the buffer parse_file_name writes into; the path and the expanded
 * text hold at most this minus one characters. */
#define SATUTIL_FILE_NAME_SIZE 1024

/** @name File names
 * Any thread while no thread changes the environment or the working directory.
 * @{ */

/** Turns a file name (not null) into the path a program opens, written into
 * out, a buffer of at least 1024 bytes that does not overlap text: expands
 * $NAME references to environment variables (unset ones stay as written),
 * splits the text at "/" into at most 128 components (text beyond the 128th
 * is dropped), strips blanks, tabs and line feeds from each, drops empty and
 * "." components, resolves "..", and anchors a name that starts with "." or
 * ".." at the current directory.
 * Ends the process with status 1, after a message on stdout, when the name
 * begins with "~" (`"\nInterpretation of ~ is no longer supported.\n"`), and
 * when a limit is exceeded; nothing is ever cut short or written past out.
 * The messages of the limits are "-E- parse_file_name: " followed by one of
 *   - "the expanded file name is longer than 1023 characters."
 *   - "the resulting path is longer than 1023 characters."
 *   - "an environment variable name is longer than 127 characters."
 *   - "the current directory is longer than 256 characters."
 *   - "the current directory cannot be obtained."
 *
 * (the last two only for names that start with "." or "..").
 * Return mode (satutil_set_error_mode in <satutil/util.h>): out is left
 * empty and the message stored. */
SATUTIL_API void parse_file_name(const char *text, char *out);

/** Splits text at each occurrence of delimiter into at most max_parts parts,
 * stored in parts[0], parts[1], ... (an array of at least max_parts
 * pointers). Each part is a new text the caller releases with free(). The
 * empty text gives one empty part; a text ending in the delimiter gives an
 * empty last part; what follows the max_parts-th part is dropped; an empty
 * delimiter splits nothing (the whole text is one part). Returns the number
 * of parts made, 0 when max_parts is below 1, and -1 when memory is exhausted
 * (no part is left allocated then). */
SATUTIL_API int32_t zs_strparts(const char *text, const char *delimiter, int32_t max_parts,
                                char **parts);

/** Removes leading and trailing blanks, tabs and line feeds from text in
 * place (carriage returns and others stay). Returns 0. */
SATUTIL_API int zs_strip(char *text);

/** The first occurrence of sub inside text, or null. An empty text gives null
 * even for an empty sub; an empty sub matches at the start of any other
 * text. The result points into text. */
SATUTIL_API char *zs_substr(const char *text, const char *sub);

/** @} */

/* ---- File-format table ---------------------------------------------------- */

/** @name File-format table
 * Lookups: any thread; the first load runs once. Reloading with
 * readFileFormats while other threads look formats up is the caller's error.
 * @{ */

/** Loads the table from "$MRDATAROOT/common/file_formats.txt" (expanded with
 * parse_file_name), replacing a table loaded before: the texts of the old
 * table are released, so pointers from earlier lookups become invalid.
 * With MRDATAROOT unset or empty, the file is the one installed with the
 * library, "<datadir>/satutil/common/file_formats.txt" with the data folder
 * of the prefix the library was built for (/usr/share/satutil/common/... for
 * the Debian packages, where satutil-data holds it); a set MRDATAROOT always
 * wins, and is never completed from the installed file. The messages name
 * the path that was tried.
 * Threads: not while another thread looks formats up or uses texts from
 * earlier lookups (the caller's error).
 * Lines are trimmed; empty lines and lines starting with "#" are skipped;
 * every other line is "number:name:extension" (lines of any length; the
 * number an int, written right before the first ":"). Returns the result of
 * closing the file (0). Any problem with the file ends the process with
 * status 1 after one message on stdout: "Error - Could not open file format
 * definition file <path>", "Error - Could not read file format definition
 * file <path>" (a read error, such as a directory or an I/O error, or a
 * stream that cannot go back to its start; a read interrupted by a signal is
 * made again), "Error - Could not allocate space for the file format
 * definition file <path>" (memory for the table or for a line ran out), or
 * "-E- fileFormatUtils Line <check>: ... on line <line> of file <path>." for
 * a bad record (checks 67: unreadable record, 99: no first ":", 110: no
 * second ":", 123: the second pass finds more records than the first, "Read
 * more lines the second time through", or fewer, "Read fewer lines the
 * second time through", on its last line). Return mode: -1 with the message
 * stored; the table loaded before stays (none: the next lookup loads
 * again). */
SATUTIL_API int readFileFormats(void);

/** Position (from 0, in file order) of the first format whose number text
 * equals key exactly, or whose name or extension equals it ignoring case;
 * key is stripped of white space first. -1 for a null key, a key empty after
 * stripping (neither loads the table) or a key no format has. Loads the table
 * on first use, once even when several threads look up at the same time.
 * Allocates nothing. Return mode: a first load that fails gives -1 (null for
 * the name and extension) with the message of readFileFormats stored, and
 * the next lookup loads again. */
SATUTIL_API int32_t getInternalIndex(const char *key);

/** The number of the format key names (its number text read as an integer),
 * or -1 when key is not found (as getInternalIndex finds it, loading the
 * table on first use). Return mode: -1 when the first load fails, with the
 * message of readFileFormats stored. */
SATUTIL_API int getFileFormatIndex(const char *key);

/** The name of the format key names (as getInternalIndex finds it), or null
 * when key is not found. The text belongs to the table: do not change or
 * free it; it stays valid until the table is loaded again. Return mode: null
 * when the first load fails, with the message of readFileFormats stored. */
SATUTIL_API const char *getFileFormatName(const char *key);
/** The extension of the format key names (as getInternalIndex finds it), or
 * null when key is not found. The text belongs to the table: do not change
 * or free it; it stays valid until the table is loaded again. Return mode:
 * null when the first load fails, with the message of readFileFormats
 * stored. */
SATUTIL_API const char *getFileFormatExtension(const char *key);

/** @} */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>

/** @name From C++
 * @{ */

/** Rewrites text in place as replace_mrroots does. Throws std::bad_alloc when
 * memory runs out (text is then partly rewritten). */
SATUTIL_API void replaceMRroots(std::string &text);
/** @} */

#endif

#endif
