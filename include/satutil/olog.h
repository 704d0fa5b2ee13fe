/** @file
 * satutil: the leveled logger: core, backends, the default logger.
 *
 * A logger (olog) holds an ordered array of backends (olog_backend); each
 * backend takes the messages whose severity lies in its own inclusive range
 * [min_severity, max_severity] and writes them somewhere. A message is a
 * printf format with its arguments; the logger adds no prefix and no line
 * end of its own.
 *
 * @par Threads
 * Loggers: any thread. A logger may be shared by any number of threads with
 * every built-in backend (buffer, file, stream, formatted): each message
 * reaches each backend whole, and lines of different threads never
 * interleave. Each built-in backend guards itself; the logger takes no lock
 * around a backend of the caller's own, so such a backend in a shared logger
 * must be thread-safe itself, and so must the functions a format calls.
 * Destroying a logger while other threads print through it, and reading a
 * buffer backend's record or calling olog_backend_buffer_clear while others
 * print, are the caller's error. The default logger is made once even when
 * several threads use it first at the same moment; see olog_load_default
 * for making it again. The constant tables: any thread.
 *
 * The process-wide state of this header is exactly: olog_global_log (the
 * default logger, made on first use, read and published atomically) and the
 * lock that makes it once; olog_global_config (never read or written by the
 * library); the constant tables olog_backends_end, severity_m, severity_u
 * and severity_l; the paths of the files that file backends have open
 * (named when a file could not be written whole; under a lock of its own);
 * 64 locks that file and stream backends pick by their stream's address to
 * keep messages whole; and the counter that numbers formatted backends.
 * Each thread that writes through a formatted backend keeps the time text
 * of the current second and the line it is writing in its own storage (see
 * olog_backend_streamf). A backend's severity range may be changed while
 * threads print (olog_set_severity_range).
 *
 * Null logger: every function below that takes a logger, except olog_create,
 * works on the default logger (olog_load_default) when given null.
 *
 * @par Example
 * @include olog_example.c
 * It prints on stdout:
 * @verbinclude olog_example.out */
#ifndef SATUTIL_OLOG_H
#define SATUTIL_OLOG_H

#include <satutil/containers.h>
#include <satutil/export.h>

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Severities ------------------------------------------------------------ */

/** @name Severity names
 * Indexed by severity 0 (debug) to 7 (emergency); only 0 to 7 have names.
 * Constant tables: any thread.
 * @{ */

/** Severity names in mixed case: "Debug", "Info", "Notice", "Warning",
 * "Error", "Critical", "Alert", "Emergency". */
SATUTIL_API extern const char *const severity_m[8];
/** Severity names in upper case: "DEBUG" ... "EMERGENCY". */
SATUTIL_API extern const char *const severity_u[8];
/** Severity names in lower case: "debug" ... "emergency". */
SATUTIL_API extern const char *const severity_l[8];

/** @} */

/* ---- Backend contract ------------------------------------------------------ */

/** A logger: an ordered array of backends (opaque). */
typedef struct olog olog;
/** One backend of a logger. */
typedef struct olog_backend olog_backend;

/** One backend: filled by a constructor below, or by hand for a backend of
 * one's own. Every operation may be null. A backend array ends with a
 * record whose print and destroy are both null (copy olog_backends_end). */
struct olog_backend {
  int8_t min_severity; /**< lowest severity printed */
  int8_t max_severity; /**< highest severity printed */
  /** nonzero when the backend's setup failed */
  int (*has_error)(olog *log, olog_backend *backend);
  /** when the setup failed: a one-line report on stream and nonzero; else 0 */
  int (*print_error)(olog *log, olog_backend *backend, FILE *stream);
  /** writes one message: args starts with the format, its arguments follow;
   * 0 when written, nonzero when writing failed */
  int (*print)(olog *log, olog_backend *backend, uint8_t severity, va_list args);
  /** releases what the backend holds; the result is not read */
  int (*destroy)(olog *log, olog_backend *backend);
  void *data; /**< the backend's own state */
};

/** @name Backend contract
 * @{ */

/** The all-zero terminator record of a backend array. */
SATUTIL_API extern const olog_backend olog_backends_end;

/** @} */

/* ---- Loggers ---------------------------------------------------------------- */

/** @name Loggers
 * Any thread: one logger may be shared by threads while none destroys it.
 * @{ */

/** Creates a logger from the array backends (up to and including its
 * terminator), which is copied: the caller's records may live on its stack
 * and keep sharing their data pointers with the logger's copies. With err
 * given, every backend's print_error runs and reports there; with err null,
 * has_error runs until the first failure. A formatted backend without state
 * (its construction failed and said why on stderr, or ran out of memory)
 * fails as well, with nothing more on err. When a check fails, every
 * backend is destroyed (files closed, buffers freed; do not destroy them
 * again) and null is returned. When memory runs out the backends are
 * destroyed the same way and null is returned, with `"Couldn't malloc
 * olog\n"` or `"Couldn't malloc backends\n"` on err when err is given. A null
 * backends gives null and `"backends cannot be NULL\n"` on err. So after a
 * null result the backends are always released. Release a logger with
 * olog_destroy. */
SATUTIL_API olog *olog_create(const olog_backend *backends, FILE *err);

/** Destroys every backend in array order and releases the logger. Destroying
 * the default logger resets olog_global_log, so the next use makes a new one.
 * Threads: not while other threads print through the logger (the caller's
 * error). */
SATUTIL_API void olog_destroy(olog *log);

/** 1 when some backend's has_error reports an error, else 0. */
SATUTIL_API int olog_has_error(olog *log);

/** Lets every backend report its setup error on stream; 1 when any did,
 * else 0. */
SATUTIL_API int olog_print_error(olog *log, FILE *stream);

/** Logs one message: args holds the format and then its arguments. Every
 * backend whose range includes severity gets its own copy of args. Returns
 * 0, or the first nonzero result of a backend's print (the later backends
 * then get nothing); -1 when log is null and the default logger cannot be
 * made. */
SATUTIL_API int olog_vprint(olog *log, int8_t severity, va_list args);

/** The number of backends of the logger, its terminator not counted; 0 when
 * log is null and the default logger cannot be made. */
SATUTIL_API size_t olog_backend_count(olog *log);

/** Changes the severity range of the logger's backend at index (array
 * order, from 0) to [min_severity, max_severity]; -1 when the logger has no
 * such backend (nothing changes), else 0. The logger's own copy of the
 * record changes, never the caller's array. Threads: any thread, also while
 * others print: each bound is read and written atomically, so a message
 * printed while the range changes is tested against each bound's old or new
 * value, and every message printed after the call returns (on any thread
 * that has seen it return) against the new range. */
SATUTIL_API int olog_set_severity_range(olog *log, size_t index, int8_t min_severity,
                                        int8_t max_severity);

/** Stores the current severity range of the logger's backend at index
 * through the pointers that are not null; -1 when there is no such backend,
 * else 0. Threads: any thread. */
SATUTIL_API int olog_get_severity_range(olog *log, size_t index, int8_t *min_severity,
                                        int8_t *max_severity);

/** As olog_vprint, with the message format as the first variable argument
 * and its arguments after it; severity is read as a signed 8-bit value.
 * Returns 0, or the first nonzero result of a backend's print; -1 when log
 * is null and the default logger cannot be made. */
SATUTIL_API int olog_print(olog *log, int severity, ...);

/** Logs a message at severity 0 (debug) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_debug(olog *log, ...);
/** Logs a message at severity 1 (info) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_info(olog *log, ...);
/** Logs a message at severity 2 (notice) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_notice(olog *log, ...);
/** Logs a message at severity 3 (warning) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_warn(olog *log, ...);
/** Logs a message at severity 4 (error) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_error(olog *log, ...);
/** Logs a message at severity 5 (critical) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_crit(olog *log, ...);
/** Logs a message at severity 6 (alert) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_alert(olog *log, ...);
/** Logs a message at severity 7 (emergency) through log (null: the default
 * logger): the first variable argument is the printf format, its arguments
 * follow. Returns 0, or the first nonzero result of a backend's print; -1
 * when log is null and the default logger cannot be made. */
SATUTIL_API int olog_emerg(olog *log, ...);

/** @} */

/* ---- Buffer, file and stream backends ------------------------------------- */

/** State of a buffer backend: the text collected so far. Threads: read it
 * only while no thread prints through the logger. */
typedef struct olog_buffer {
  char *buffer;    /**< the collected text, always NUL-terminated */
  char *cursor;    /**< buffer + length: where the next message goes */
  size_t capacity; /**< size of the block, terminator included */
  size_t length;   /**< characters collected, terminator excluded */
} olog_buffer;

/** @name Buffer, file and stream backends
 * Each constructor sets every field of the caller's record and returns it. A
 * setup failure shows when the logger is created (olog_create). Any thread.
 * @{ */

/** Fills backend (and returns it) as a backend that collects every message
 * in one growing text, readable as
 * ((olog_buffer *)backend->data)->buffer through the caller's own record
 * until the logger is destroyed. The block starts at initial_size bytes (0
 * is taken as 1) and doubles as often as one message needs. When it cannot
 * grow, the whole collected text is dropped and every later print returns
 * 1. Setup failures report `"Couldn't malloc object\n"` or `"Couldn't malloc
 * buffer\n"`. Messages printed by several threads at once are collected
 * whole, one after the other. */
SATUTIL_API olog_backend *olog_backend_buffer(olog_backend *backend, size_t initial_size,
                                              int8_t min_severity, int8_t max_severity);

/** Empties the collected text of a buffer backend (the caller's record
 * serves); the block keeps its size. A backend without text block is left
 * alone. Threads: not while other threads print through the logger (the
 * caller's error). */
SATUTIL_API void olog_backend_buffer_clear(olog_backend *backend);

/** Fills backend (and returns it) as a backend that writes to the file
 * path, opened with mode "w" (created or truncated) and closed when the
 * logger is destroyed. A file that cannot be
 * opened reports `"Couldn't open file handle\n"`. print returns 1 when a write
 * fails; messages that stdio still buffers reach the file at the close, and
 * a file that did not receive everything, the close included, is reported
 * then on stderr as `"olog: could not write \"<path>\"\n"`. A write that a
 * signal interrupts (EINTR) is made again: no message is cut. */
SATUTIL_API olog_backend *olog_backend_file(olog_backend *backend, const char *path,
                                            int8_t min_severity, int8_t max_severity);

/** As olog_backend_file with the caller's fopen mode (for instance "a"):
 * fills backend and returns it; a file that cannot be opened reports
 * `"Couldn't open file handle\n"` when the logger is created. */
SATUTIL_API olog_backend *olog_backend_file_mode(olog_backend *backend, const char *path,
                                                 const char *mode, int8_t min_severity,
                                                 int8_t max_severity);

/** A backend that writes to the caller's stream, which stays the caller's:
 * the logger never closes it. Fills backend and returns it. On an
 * unbuffered stream (as stderr is) a message of up to 4 KiB whose write a
 * signal interrupts is written to its end; a buffered stream's flush is
 * stdio's, which drops what it held when a signal interrupts it (install
 * handlers with SA_RESTART to avoid that). */
SATUTIL_API olog_backend *olog_backend_stream(olog_backend *backend, FILE *stream,
                                              int8_t min_severity, int8_t max_severity);

/** @} */

/* ---- Formatted stream backend --------------------------------------------- */

/** A message function, called by a "%{name}f" or "%[index]f" piece: writes
 * to ((olog_streamf_state *) backend->data)->stream, with args holding the
 * message format and its arguments, and returns a negative value to stop
 * the line. It must not throw; in a logger that threads share it must be
 * safe to call from any thread. */
typedef int (*olog_streamf_message_func)(olog *log, olog_backend *backend, uint8_t severity,
                                         va_list args);
/** A severity function, called by a "%{name}F" or "%[index]F" piece: writes
 * to ((olog_streamf_state *) backend->data)->stream and returns a negative
 * value to stop the line. It must not throw; in a logger that threads share
 * it must be safe to call from any thread. */
typedef int (*olog_streamf_severity_func)(olog *log, olog_backend *backend, uint8_t severity);
/** A plain function, called by a "%{name}A" or "%[index]A" piece: writes to
 * ((olog_streamf_state *) backend->data)->stream and returns a negative
 * value to stop the line. It must not throw; in a logger that threads share
 * it must be safe to call from any thread. */
typedef int (*olog_streamf_plain_func)(olog *log, olog_backend *backend);

/** What olog_backend_streamf builds a formatted backend from. */
typedef struct olog_streamf_config {
  const char *file_name;   /**< when set, the backend opens this file */
  const char *file_mode;   /**< fopen mode for file_name */
  FILE *stream;            /**< used when file_name is null */
  const char *format;      /**< the line format; not empty */
  const char *time_format; /**< strftime format of "%t"; null: "%FT%T%z", stored here */
  size_t time_buffer_size; /**< bytes for one formatted time with its NUL; 0: 64 */
  uint8_t late_names;      /**< set: look names up at every message */
  uint8_t late_indices;    /**< set: look indices up at every message */
  phash *names;            /**< names to pointers, or null */
  void **pointers;         /**< pointers by index, or null */
} olog_streamf_config;

/** One compiled piece: kind & 0xf is 0 (text), 1 (message function), 2
 * (severity function) or 3 (plain function); bit 0x10 marks a name still to
 * be looked up, bit 0x20 an index. */
typedef struct olog_streamf_piece {
  uint32_t kind; /**< what the piece is, as above */
  void *target;  /**< text, function, name or index, by kind */
} olog_streamf_piece;

/** State of a formatted backend, its data. */
typedef struct olog_streamf_state {
  char *file_name;            /**< copy of the file name when the backend opened the stream */
  FILE *stream;               /**< where the lines go */
  char *format;               /**< the compiled copy of the format (texts and names live here) */
  char *time_format;          /**< copy of the time format; null without "%t" */
  size_t time_buffer_size;    /**< bytes for one formatted time */
  phash *names;               /**< the caller's table when names are late-bound */
  void **pointers;            /**< the caller's array when indices are late-bound */
  olog_streamf_piece *pieces; /**< the compiled format, in output order */
  uint32_t piece_count;       /**< number of pieces */
} olog_streamf_state;

/** @name Formatted stream backend
 * Line format escapes: "%%" a percent sign; "%s" the message; "%t" the local
 * time (time_format); "%u", "%l", "%m" the severity name from severity_u,
 * severity_l, severity_m (severities outside 0 to 7 are written as their
 * number); "%n" the severity as an unsigned number; "%{name}X" and "%[index]X"
 * a pointer found by name in config->names or by decimal index in
 * config->pointers, where X says what it is: s a text, f a message function, F
 * a severity function, A a plain function. A format without "%s" gets the
 * message appended at its end; each "%s" of a format writes the whole message.
 * A piece whose pointer is null (an unknown name, no table or array) writes
 * nothing and calls nothing. An index must lie within the caller's array,
 * which carries no length. Any thread.
 * @{ */

/** Compiles config->format and fills backend, which it returns: print olog_backend_streamf_printf,
 * destroy olog_backend_streamf_destroy, no error operations, data the new
 * state or null when construction failed. config is read only during the
 * call, except that late-bound names and pointers stay in use (keep them
 * alive, change them only between messages, while no thread prints: every
 * printing thread looks names up with phash_get). A format error is reported once
 * on the process's standard error stream and the output is only opened once
 * the format has compiled, so a bad format creates no file. A backend without
 * state prints nothing and releases nothing, and olog_create refuses it. A
 * file the backend opened is closed when the logger is destroyed; when it
 * did not receive everything, the close included, that is reported on stderr
 * as `"olog: could not write \"<file_name>\"\n"`, as for the file backend. A time text that does
 * not fit time_buffer_size is written as nothing.
 *
 * The time text is formatted once per second by each thread that prints
 * through the backend and reused for that thread's later messages of that
 * second; a change of time zone that the program makes therefore shows from
 * the next second on. */
SATUTIL_API olog_backend *olog_backend_streamf(olog_backend *backend, olog_streamf_config *config,
                                               int8_t min_severity, int8_t max_severity);

/** The formatted backend's print: runs the pieces in order, stopping the line
 * at the first that fails. Always returns 0. */
SATUTIL_API int olog_backend_streamf_printf(olog *log, olog_backend *backend, uint8_t severity,
                                            va_list args);

/** The formatted backend's destroy: closes a file it opened (never the
 * caller's stream) and releases its state. Returns 0. */
SATUTIL_API int olog_backend_streamf_destroy(olog *log, olog_backend *backend);

/** @} */

/* ---- Default logger --------------------------------------------------------- */

/** @name Default logger: variables
 * @{ */

/** The default logger, or null (before it is made or after its destruction).
 * The library reads and publishes it with atomic operations; a program
 * that threads share gets the logger from olog_load_default rather than by
 * reading this pointer while another thread may make it. */
SATUTIL_API extern olog *olog_global_log;

/** Pointer-sized variable for the program's use; the library never touches it. */
SATUTIL_API extern void *olog_global_config;

/** @} */

/** @name Default logger
 * @{ */

/** Returns the default logger, making it on first call: severities 4 to 7 go
 * to standard error as `"%t [%u] %s"` lines (for example
 * `"2023-05-02T08:15:00+0000 [ERROR] disk full\n"`), 1 to 3 to standard
 * output as given, 0 nowhere. Null when it cannot be made (the next call
 * tries again). Threads: any thread; threads that call it first at the same
 * moment all get one and the same logger. After olog_destroy_default (or
 * olog_destroy of the default logger), or after a creation that failed, the
 * next call makes it again: destroying it while other threads log is the
 * caller's error. */
SATUTIL_API olog *olog_load_default(void);

/** Destroys the default logger when there is one. Threads: not while other
 * threads log (the caller's error). */
SATUTIL_API void olog_destroy_default(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif
