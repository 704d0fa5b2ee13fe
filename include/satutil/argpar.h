/** @file
 * satutil: the component-based argument parser: records, flags, codes,
 * parsing, text and JSON help.
 *
 * Each component of a program describes its options in a static `argpar`
 * record; records nest through their `children` lists. A parse turns the tree
 * into a chain of groups (one per record, the built-in version, help and
 * parameter-listing parsers behind them) and hands every name=value item of
 * the command line and of the parameter files it names to the groups'
 * callbacks.
 *
 * Callbacks and help filters must not throw.
 *
 * @par Threads
 * The argument parser: one thread at a time. One parse, help printout or
 * JSON document runs at a time, and the list helpers, which report on
 * argpar_ostream, are called from that same thread; argpar_version: any
 * thread. Process-wide state: argpar_ostream, argpar_program_name,
 * argpar_program_version, argpar_program_version_hook, the two tables of
 * the parameter-listing parser, which live from the start to the end of a
 * parse that lists parameters, and the text "1" that a switch given without
 * a value hands its parser (reset before each use).
 *
 * @par Example
 * @include argpar_example.c
 * Run as `argpar_example output=run.txt count=3`, it prints:
 * @verbinclude argpar_example.out
 * `argpar_example help=1` prints the usage; `argpar_example run.txt` (a
 * forgotten "=") is refused by the callback's ARGPAR_KEY_ARG case. */
#ifndef SATUTIL_ARGPAR_H
#define SATUTIL_ARGPAR_H

#include <satutil/export.h>

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ------------------------------------------------------------ */

/** What a callback sees (struct argpar_state). */
typedef struct argpar_state argpar_state;
/** A component's description (struct argpar). */
typedef struct argpar argpar;

/** Receives an option key (or a special key ARGPAR_KEY_*), the value text (or
 * null) and the state; returns 0, ARGPAR_ERR_UNKNOWN for keys it does not
 * handle, or an error code that ends the parse. */
typedef int (*argpar_parser)(int key, char *arg, argpar_state *state);

/** Receives a help key (ARGPAR_HELP_* or an option key), the text (or null)
 * and a null input; returns the text itself, null to print nothing, or a
 * new malloc'd text that the printer frees. */
typedef char *(*argpar_help_filter)(int key, const char *text, void *input);

/** One option row; an array of rows ends at a row whose name and doc are
 * both null. */
typedef struct argpar_option {
  const char *name; /**< matched exactly against the part before "=" */
  int key;          /**< code passed to the callback */
  const char *arg;  /**< value placeholder in help; null: DBL, INT or ARG */
  int flags;        /**< ARGPAR_OPT_* */
  const char *doc;  /**< help text; on an unnamed row a header or paragraph */
  int group;        /**< help group; 0: that of the previous row */
} argpar_option;

/** One nested record; a list ends at a row whose argpar is null. */
typedef struct argpar_child {
  struct argpar *argpar; /**< the nested record */
  int flags;             /**< carried along, not interpreted */
  const char *header;    /**< help header of the child's options, or null */
  int group;             /**< help group of the header */
} argpar_child;

/** A component's description; the first six fields are never written by the
 * library. The last two are storage written into the record used as root of
 * a parse: the parameter-file contents the delivered values point into. */
struct argpar {
  const argpar_option *options;   /**< rows, or null */
  argpar_parser parser;           /**< callback, or null */
  const char *args_doc;           /**< positional arguments on the usage line */
  const char *doc;                /**< description; a vertical tab splits it */
  const argpar_child *children;   /**< nested records, or null */
  argpar_help_filter help_filter; /**< rewrites or suppresses help texts */
  int num_buffers;                /**< parameter-file buffers held */
  char **buffers;                 /**< array of 64 buffer pointers, or null */
};

/** What a callback sees. For items (positional arguments, options,
 * ARGPAR_KEY_PARAM) the callback gets a private copy of which only `hook`
 * is carried back; for the opening and closing notices it gets the parse's
 * own state. Texts point into the caller's arguments or into file buffers
 * of the root record; `parfile` is valid during the callback only. */
struct argpar_state {
  argpar *root;          /**< the record passed to the parse */
  int argc;              /**< argument count (0 for a file-only parse) */
  char **argv;           /**< argument vector (null for a file-only parse) */
  int next;              /**< index of the next argv element */
  int flags;             /**< the parse flags */
  int arg_num;           /**< positional arguments the group took so far */
  int quoted;            /**< index of the first element after "--", or 0 */
  void *input;           /**< the group's input */
  void **child_inputs;   /**< the group's child-input slots, one per child */
  void *hook;            /**< the group's private pointer */
  const char *parfile;   /**< parameter file being read, null on the command line */
  const char *name;      /**< program name for "Too many arguments" */
  const char *opt_name;  /**< option name (the aliased row's for an alias) */
  const char *opt_given; /**< the name as written; null for ARGPAR_KEY_PARAM */
  char *value;           /**< the value text (the callback's argument) */
  long value_int;        /**< value as a long, when converted */
  int value_int_errno;   /**< 0, the conversion's errno, EINVAL, or 1 (not converted) */
  double value_dbl;      /**< value as a double, when converted */
  int value_dbl_errno;   /**< as value_int_errno */
};

/* ---- Flags, keys and codes ---------------------------------------------- */

/** Option flags (argpar_option.flags). */
enum {
  /** left out of the text help; still listed in JSON */
  ARGPAR_OPT_HIDDEN = 0x2,
  /** named row: printed as plain text (JSON: the preceding option's "doc"),
   * still matched but never the target of a following alias; unnamed row: a
   * documentation paragraph rather than a group header */
  ARGPAR_OPT_DOC = 0x4,
  /** the value is also converted to a double; placeholder "DBL" */
  ARGPAR_OPT_DBL = 0x10,
  /** the value is also converted to a long; placeholder "INT" */
  ARGPAR_OPT_INT = 0x20,
  /** matched and listed only in the group of the root record */
  ARGPAR_OPT_ROOT_ONLY = 0x40,
  /** matched and listed only in groups of nested records (with
   * ARGPAR_OPT_ROOT_ONLY: never) */
  ARGPAR_OPT_CHILD_ONLY = 0x80,
  /** no line end after a documentation paragraph in help */
  ARGPAR_OPT_NO_GAP = 0x100,
  /** an alias of the nearest earlier row of the array that has neither this
   * flag nor ARGPAR_OPT_DOC: it delivers that row's key, flags and name */
  ARGPAR_OPT_ALIAS = 0x200,
  /** with ARGPAR_OPT_DOC: printed at indent 8; JSON: one of the preceding
   * option's "validValues" */
  ARGPAR_OPT_SUBITEM = 0x400,
  /** with ARGPAR_OPT_HIDDEN and ARGPAR_OPT_DOC: JSON only, a member of the
   * preceding option named after the row, valued with its doc */
  ARGPAR_OPT_PROPERTY = 0x800
};

/** Parse flags (argpar_parse_args, argpar_parse_file). */
enum {
  /** positional arguments are also converted to long and double */
  ARGPAR_CONVERT_ARGS = 0x1,
  /** "parfile" items of the command line are ignored */
  ARGPAR_SKIP_PARFILE = 0x2,
  /** a word without "=" is an option with the value "1"; parameter files
   * are read line by line */
  ARGPAR_BARE_SWITCHES = 0x4,
  /** no help group, and an empty command line is not answered with help */
  ARGPAR_NO_HELP = 0x8,
  /** the built-in parsers return ARGPAR_ERR_PRINTED instead of ending the
   * process after printing */
  ARGPAR_NO_EXIT = 0x10,
  /** every option is offered to every group as ARGPAR_KEY_PARAM; unknown
   * names are not an error */
  ARGPAR_PASS_ALL = 0x20,
  /** the parameter-listing group is added (with help enabled) and the help
   * option accepts the value "params" */
  ARGPAR_LIST_PARAMS = 0x40
};

/** Special keys passed to callbacks. */
enum {
  ARGPAR_KEY_ARG = 0,      /**< a positional argument, in arg */
  ARGPAR_KEY_END = -1,     /**< all items were consumed */
  ARGPAR_KEY_INIT = -3,    /**< the parse starts */
  ARGPAR_KEY_FINI = -4,    /**< the parse is over, after success or failure */
  ARGPAR_KEY_SUCCESS = -5, /**< the parse succeeded */
  ARGPAR_KEY_ERROR = -6,   /**< the parse failed */
  /** all items were consumed and the group took no positional argument */
  ARGPAR_KEY_NO_ARGS = -7,
  /** a name=value item, its name in opt_name (the listing group, and every
   * group under ARGPAR_PASS_ALL) */
  ARGPAR_KEY_PARAM = -8
};

/** Result codes of callbacks and of the parse functions, besides 0
 * (handled, success). Any other value a callback returns ends the parse and
 * is returned as is. */
enum {
  /** not handled by this callback (the next group is asked); as a final
   * result, an unknown option, or (under ARGPAR_NO_HELP only) a positional
   * argument no group took. With help enabled the built-in help group takes
   * every positional argument the program's groups pass on, so a stray word
   * (`prog output x.dat`, a forgotten "=") is no error: a program that
   * refuses such words answers ARGPAR_KEY_ARG itself, with
   * ARGPAR_ERR_USAGE. */
  ARGPAR_ERR_UNKNOWN = -5,
  /** the root record already holds 64 parameter files */
  ARGPAR_ERR_PARFILE_LIMIT = -4,
  /** a parameter file cannot be opened or read whole */
  ARGPAR_ERR_PARFILE = -3,
  /** usage was printed, or is to be printed by the closing step */
  ARGPAR_ERR_USAGE = -2,
  /** a built-in parser (help, version, parameter listing) printed its
   * output and did not end the process: under ARGPAR_NO_EXIT, where the
   * program would otherwise have ended with status 0, and for the listing
   * printed after a failed parse */
  ARGPAR_ERR_PRINTED = -1,
  /** memory is exhausted (ENOMEM) */
  ARGPAR_ERR_NOMEM = 12
};

/** Help keys passed to help filters. */
enum {
  ARGPAR_HELP_ARGS_DOC = -1, /**< a record's args_doc on the usage line */
  ARGPAR_HELP_PRE_DOC = -2,  /**< the part of the root's doc before the vertical tab */
  ARGPAR_HELP_POST_DOC = -3, /**< the part of a record's doc after the vertical tab */
  ARGPAR_HELP_HEADER = -4,   /**< a group header or a child's header */
  ARGPAR_HELP_DOC = -5,      /**< a documentation paragraph */
  /** no text (null): the filter may supply extra text for the end */
  ARGPAR_HELP_EXTRA = -7
};

/* ---- Process-wide variables (null at load) ------------------------------ */

/** @name Process-wide variables
 * All null at load; set them before a parse.
 * @{ */

/** Stream of all output; null means standard error, and printing help sets
 * it to standard error. */
SATUTIL_API extern FILE *argpar_ostream;
/** Program name of the usage line; null prints "<cmd>". */
SATUTIL_API extern const char *argpar_program_name;
/** Version text; when it or the hook is set a "version" option exists. */
SATUTIL_API extern const char *argpar_program_version;
/** Called instead of printing argpar_program_version. */
SATUTIL_API extern void (*argpar_program_version_hook)(FILE *stream, argpar_state *state);

/** @} */

/* ---- Parsing ------------------------------------------------------------ */

/** @name Parsing
 * One thread at a time: one parse runs at a time, and its callbacks run on
 * the thread that called it.
 * @{ */

/** Parses argv[1..argc-1] with the chain of root. Splits name=value items in
 * place (the first "=" becomes a NUL) and reads the parameter files named by
 * "parfile" items into buffers kept in root until argpar_clean(root).
 * end_index, when not null, receives the index of the first unprocessed
 * argument, and leftover items then do not fail. Returns 0, a callback's
 * code, ARGPAR_ERR_UNKNOWN (unknown option; under ARGPAR_NO_HELP also a
 * positional argument no group took, which with help enabled the help group
 * takes without a word: see ARGPAR_ERR_UNKNOWN), ARGPAR_ERR_USAGE (help
 * printed for an empty command line), ARGPAR_ERR_PRINTED, ARGPAR_ERR_PARFILE
 * (printed by nobody: the program says which file, if it wants to),
 * ARGPAR_ERR_PARFILE_LIMIT or ARGPAR_ERR_NOMEM (also when memory ran out while the help of a usage
 * error or of the help option was printed: that help is incomplete, and the
 * help option then does not end the process). The built-in help, version
 * and listing parsers end the process with status 0 unless ARGPAR_NO_EXIT.
 * When that output cannot be written to its stream (argpar_ostream, or
 * stdout for a version hook handed a null stream) they end it with status 1
 * after "-E- argpar_parse_args: could not write to standard output" on
 * stderr ("argpar_parse_file" in a parse of a file; "standard error" or
 * "argpar_ostream" for those streams).
 * Under ARGPAR_LIST_PARAMS (help enabled) every parse ends by listing the
 * name=value items it saw; after a failed parse the listing is printed and
 * the error returned, the process is not ended. Memory that runs out while
 * the items are kept or listed makes the parse fail with ARGPAR_ERR_NOMEM
 * (the process is not ended with a listing that misses items). Under ARGPAR_PASS_ALL a
 * group that answers ARGPAR_KEY_PARAM with ARGPAR_ERR_UNKNOWN, or has no
 * callback, is passed over.
 * Return mode (satutil_set_error_mode in <satutil/util.h>; without
 * ARGPAR_NO_EXIT): where exit mode would end the process after help,
 * version or the listing, nothing is printed; the output is stored for
 * satutil_last_error with status 0 and the parse returns ARGPAR_ERR_PRINTED
 * after its closing notices (a version hook is handed the memory stream,
 * never null). A listing that would follow a help or version kept so is not
 * made at all, as exit mode would have ended first. */
SATUTIL_API int argpar_parse_args(argpar *root, int argc, char **argv, unsigned flags,
                                  int *end_index, void *input);

/** Parses the parameter file at path alone (no command line); results as
 * argpar_parse_args.
 *
 * Parameter files (here and through "parfile" items): without
 * ARGPAR_BARE_SWITCHES entries are
 * name=value, the name running to the next "=" and the value to the end of
 * the line; a line whose first non-blank character is "#" is a comment that
 * ends at its own line end, so it never takes the next line's entry with it.
 * A nested "parfile" is relative to the directory of the file naming it.
 * Return mode: as argpar_parse_args. */
SATUTIL_API int argpar_parse_file(argpar *root, const char *path, int flags, void *input);

/** Frees the parameter-file buffers held by root and, recursively, by its
 * children; values handed out from them become invalid. A null root is
 * ignored. Returns 0. */
SATUTIL_API int argpar_clean(argpar *root);

/** @} */

/* ---- List helpers ------------------------------------------------------- */

/** @name List helpers
 * Splitting a value text into a list of texts or numbers. One thread at a
 * time, the thread of the parse (they report on argpar_ostream);
 * argpar_version: any thread.
 * @{ */

/** Cuts text in place at every character of delims and returns a malloc'd,
 * null-terminated array of pointers to the tokens (released with one free;
 * the tokens live in text). A null text gives an array holding only the
 * null. Returns null when memory runs out, after `"Failed to reallocate array
 * of size %lu\n"` on argpar_ostream (or standard error) if growing failed. */
SATUTIL_API char **argpar_split_str(char *text, const char *delims);

/** As argpar_split_str, with every token trimmed of white space in place:
 * a malloc'd, null-terminated array of pointers into text (released with
 * one free), or null when memory runs out. */
SATUTIL_API char **argpar_split_trim(char *text, const char *delims);

/** Splits and trims, then converts each token with strtol base 0. Returns a
 * malloc'd array with one int per token (INT_MAX for an empty token) ended
 * by INT_MIN; null when a token is not a number, does not fit an int, or is
 * INT_MIN itself (it would read as the end), or memory runs out. A null
 * text gives an array holding only INT_MIN. */
SATUTIL_API int *argpar_split_int(char *text, const char *delims);

/** As argpar_split_int with strtod and doubles: +infinity marks an empty
 * token, a quiet NaN ends the array; a NaN token gives null. */
SATUTIL_API double *argpar_split_dbl(char *text, const char *delims);

/** The constant text "argpar 2.1.1, API 2.1.0". Threads: any thread. */
SATUTIL_API const char *argpar_version(void);

/** @} */

/* ---- Text help ---------------------------------------------------------- */

/** @name Text help
 * One thread at a time, as a parse: one help printout runs at a time.
 * @{ */

/** Prints the text help of state->root to argpar_ostream (set to standard
 * error when null). Returns 0, or 1 when a text could not be copied (the
 * output printed so far stays). */
SATUTIL_API int argpar_usage(const argpar_state *state);

/** As argpar_usage for a record outside any parse: prints the text help of
 * root to argpar_ostream (set to standard error when null). Returns 0, or 1
 * when a text could not be copied (the output printed so far stays). */
SATUTIL_API int argpar_usage_default(const argpar *root);

/** Sets argpar_ostream to stream and, when name is not null,
 * argpar_program_name to name, then prints the text help of root as
 * argpar_usage does and returns its result (0, or 1 when a text could not be
 * copied). The flags change nothing in the output. */
SATUTIL_API int argpar_help(const argpar *root, FILE *stream, unsigned flags, const char *name);

/** @} */

/* ---- JSON help ---------------------------------------------------------- */

/** @name JSON help
 * One thread at a time, as a parse: one JSON document is built at a time.
 * @{ */

/** Writes the help of state->root as one JSON document (indented by 4, no
 * line end after it) to argpar_ostream (set to standard error when null).
 * The records' help filters decide only whether a text appears: a text the
 * filter keeps is written as the record holds it, not as the filter
 * rewrote it (the text help prints the rewritten text); the "help_extra"
 * member is the filter's own answer.
 * Returns 0, or -1 when the document cannot be built, written or cleared. */
SATUTIL_API int argpar_usage_json(const argpar_state *state);

/** As argpar_usage_json for a record outside any parse: writes the help of
 * root as one JSON document to argpar_ostream (set to standard error when
 * null). Returns 0, or -1 when the document cannot be built, written or
 * cleared. */
SATUTIL_API int argpar_usage_default_json(const argpar *root);

/** Sets argpar_ostream to stream and, when name is not null,
 * argpar_program_name to name, then writes the JSON help of root as
 * argpar_usage_json does and returns its result (0, or -1 when the document
 * cannot be built, written or cleared). The flags change nothing in the
 * output. */
SATUTIL_API int argpar_help_json(const argpar *root, FILE *stream, int flags, const char *name);

/** @} */

#ifdef __cplusplus
}
#endif

#endif
