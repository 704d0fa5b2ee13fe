/** @file
 * satutil: command-line options: option lists, records, values, reading,
 * listings, writers.
 *
 * A program describes its options once in a clo_list, reads its command line
 * and the parameter files it names with clo_readArgs, and reads the values
 * back with the typed getters. Failures are reported on stderr with a line
 * that starts with "-E- " and the function's name, and end the program with
 * status 1; help, version and the dump options end it with status 0 after
 * their output, or with status 1 after a "-E- <function>: could not write to
 * standard output" line when that output (or a dump file) could not be
 * written. When memory runs out the program ends with
 * "-E- clo: out of memory" and status 1.
 *
 * @par Return mode
 * Under satutil_set_error_mode(SATUTIL_ERRORS_RETURN) each of these ends
 * only the call: the message (or the usage, version or dump text, status 0)
 * is stored for satutil_last_error and the function returns the value its
 * "Return mode" note gives; void functions just return. A failing call
 * changes nothing it had not finished: a new record is deleted, a value that
 * does not convert leaves the option as it was, and the entries read before
 * the failing one stay applied. Errors about a value name where it came from
 * in the stored text (" (source=<file>, line <n>)", " (source=command
 * line)"); satutil_last_error_origin gives the key, source and line.
 *
 * @par Threads
 * The options subsystem: one thread at a time. Every function of this
 * header, on any list or option, is called from one thread at a time: they
 * share process-wide state that nothing guards. That state is exactly: the
 * switches ignoreKeyCase (1 at load), enableDumpOptions (1), enableParOption
 * (1), enableExtraOptions (0), enablePositionOptions (0); the help text, the
 * version text and the selected keys; the ParamInfo program metadata; while
 * clo_readFile runs, the chain of parameter files being read (the
 * include-cycle guard and depth limit); and the look-up indexes of the lists that
 * clo_createList and clo_copyList made, with a log of the last appends to
 * alias arrays.
 *
 * Texts passed in are copied unless said otherwise. Texts and arrays handed
 * back belong to the list or option they came from; only the results of
 * clo_trimDashesDup and clo_envExpandString are released by the caller, with
 * free(). Null arguments where a function names a precondition are caller
 * errors and are not reported; so is an option record without a key handed
 * to anything but clo_copyOption (every option made here has one). Option
 * callbacks must not throw.
 *
 * @par Example
 * @include clo_example.c
 * Run as `clo_example par=clo_example.par ifile=track.txt n=2` with this
 * parameter file, clo_example.par:
 * @verbinclude clo_example.par
 * it prints:
 * @verbinclude clo_example.out */
#ifndef SATUTIL_CLO_H
#define SATUTIL_CLO_H

#include <satutil/export.h>

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ----------------------------------------------------------- */

/** Data types of an option; clo_dataTypeToString gives their names. A record
 * may hold any other int value (an unknown type); C++ sees the enumeration
 * with the underlying type int, so such values stay valid there too. */
typedef enum clo_dataType
#ifdef __cplusplus
    : int
#endif
{ CLO_DT_BOOLEAN = 0,    /**< "boolean": values are 32-bit ints, 0 or 1 */
  CLO_DT_INT = 1,        /**< "int": 32-bit signed ints */
  CLO_DT_INT64 = 2,      /**< "int64": 64-bit signed ints */
  CLO_DT_FLOAT = 3,      /**< "float": floats */
  CLO_DT_DOUBLE = 4,     /**< "double": doubles */
  CLO_DT_STRING = 5,     /**< "string": tokens only */
  CLO_DT_IFILE = 6,      /**< "ifile": an input file name, tokens only */
  CLO_DT_OFILE = 7,      /**< "ofile": an output file name, tokens only */
  CLO_DT_HELPSTRING = 8, /**< "helpString": its help text is a line of the usage */
  CLO_DT_POSITION = 9    /**< "position": a bare word of the command line */
} clo_dataType;

/** One option: its key, type, texts, tokens, values and aliases. */
typedef struct clo_option clo_option;

/** Called with the option after every value it is given. */
typedef void (*clo_optionCb)(clo_option *option);

/** One option: its key, type, texts, tokens, values and aliases. */
struct clo_option {
  char *key;             /**< normalised key; never null for options made here */
  clo_dataType dataType; /**< one of CLO_DT_* (other values: "unknownType") */
  char *defaultVal;      /**< default text or null; "false" for a boolean without one */
  char *helpStr;         /**< help text or null (null hides the option from the usage) */
  char *valStr;          /**< value last set, or null: the option is set exactly when present */
  char *source;          /**< "default", "command line", a parameter file's name, "undefined" */
  clo_optionCb callback; /**< called after every value, or null */
  void *callbackData;    /**< not owned; the built-in options hold their list */
  int readParFile;       /**< read only by clo_parOptionCb */
  char **strings;        /**< count owned tokens of valStr (or defaultVal) */
  void *values;          /**< count typed values for types 0 to 4 with count >= 1, else null */
  int count;             /**< number of tokens (and of typed values) */
  char **aliases;        /**< owned normalised alias keys, in order of addition */
  int numAliases;        /**< number of aliases */
  int aliasStorageSize;  /**< capacity of aliases */
  int position;          /**< -1, or the index among the list's position options */
  int sourceLine;        /**< the parameter-file line of the value (from 1), 0 otherwise */
};

/** A program's options and the position options of its command line. */
typedef struct clo_list {
  int storageSize;              /**< capacity of options */
  int numOptions;               /**< number of options */
  clo_option **options;         /**< owned, in insertion order */
  int positionStorageSize;      /**< capacity of positionOptions */
  int numPositionOptions;       /**< number of position options */
  clo_option **positionOptions; /**< owned, in the order they were met */
} clo_list;

/* ---- Lists and options ------------------------------------------------- */

/** @name Lists and options
 * Making and releasing option lists and options, finding an option by key.
 * One thread at a time, as every function of this header.
 * @{ */

/** A new list holding the built-in options help (alias h), version,
 * dump_options, dump_options_paramfile, dump_options_xmlfile and, while
 * enableParOption is on, par. Released with clo_deleteList. Return mode:
 * null when memory is exhausted. */
SATUTIL_API clo_list *clo_createList(void);

/** Releases every option and position option of the list and the list. */
SATUTIL_API void clo_deleteList(clo_list *list);

/** A new list: fresh built-in options, then copies of every option of list
 * (its built-ins included, so each built-in key occurs twice and the fresh
 * one answers to it), then copies of its position options. Return mode:
 * null, nothing kept. */
SATUTIL_API clo_list *clo_copyList(const clo_list *list);

/** A new option that belongs to no list; released with clo_deleteOption. key
 * is normalised (clo_trimDashes). A given default is parsed at once: an
 * invalid one ends the program with the parse message. defaultVal and helpStr
 * may be null. Return mode: null, nothing kept. */
SATUTIL_API clo_option *clo_createOption(const char *key, clo_dataType dataType,
                                         const char *defaultVal, const char *helpStr);

/** Creates an option and appends it to list; returns it (owned by the list).
 * A key that already answers (as key or alias) ends the program with
 * `"-E- clo_addOption: option with key=%s already exists."`. Return mode:
 * null, the list unchanged. */
SATUTIL_API clo_option *clo_addOption(clo_list *list, const char *key, clo_dataType dataType,
                                      const char *defaultVal, const char *helpStr);

/** Appends option to list without any check; the list takes ownership.
 * Return mode: when the list cannot grow the option is not added and stays
 * the caller's. */
SATUTIL_API void clo_insertOption(clo_list *list, clo_option *option);

/** Appends a normalised copy of alias to the option's aliases (return mode:
 * none added when memory is exhausted). */
SATUTIL_API void clo_addOptionAlias(clo_option *option, const char *alias);

/** Adds alias to the option that key answers to; an unknown key ends the
 * program with `"-E- clo_addAlias: key=%s does not exist."` (return mode:
 * nothing added). */
SATUTIL_API void clo_addAlias(clo_list *list, const char *key, const char *alias);

/** The option whose key or alias matches key (normalised; letter case per
 * ignoreKeyCase), or null. A key match beats every alias match; among
 * alias-only matches the last option in list order wins. Position options
 * are not searched. A list made by clo_createList or clo_copyList is
 * searched through an index of its keys and aliases, which answers exactly
 * as the walk over the list and follows the options and aliases appended by
 * these functions or by clo_addToArray, options and aliases taken off the end
 * of their arrays, the case switch and the locale. It does not see a key or
 * alias text changed in place, nor a filled slot given another pointer:
 * those are for reading. */
SATUTIL_API clo_option *clo_findOption(const clo_list *list, const char *key);

/** The option at index (insertion order), or null outside 0..numOptions-1. */
SATUTIL_API clo_option *clo_getOption(const clo_list *list, int index);
/** The number of options of the list (numOptions). */
SATUTIL_API int clo_getNumOptions(const clo_list *list);

/** Creates a position option (key "pos", help "position parameter") and
 * appends it to the list's position options; returns it (owned by the list).
 * Return mode: null. */
SATUTIL_API clo_option *clo_addPositionOption(clo_list *list);

/** Deletes every position option; the array and its capacity stay. */
SATUTIL_API void clo_clearPositionOptions(clo_list *list);
/** The number of position options of the list (numPositionOptions). */
SATUTIL_API int clo_getPositionNumOptions(const clo_list *list);

/** The position option at index, or null outside 0..numPositionOptions-1. */
SATUTIL_API clo_option *clo_getPositionOption(const clo_list *list, int index);

/** A new, independent copy (readParFile 0), its tokens and values parsed from
 * its value or default. An option without key ends the program with
 * "-E- clo_copyOption: can not copy an option with a NULL key". Return mode:
 * null. */
SATUTIL_API clo_option *clo_copyOption(const clo_option *option);

/** Releases the option's texts, tokens, values, aliases and the record;
 * callbackData is not touched. Options in a list go with clo_deleteList. */
SATUTIL_API void clo_deleteOption(clo_option *option);

/** Normalises a key in place: white space trimmed at both ends, then every
 * leading dash or white space removed. A null str is ignored. */
SATUTIL_API void clo_trimDashes(char *str);
/** A new text (the caller frees it) holding str normalised as clo_trimDashes
 * does; an empty text for null. Return mode: null when memory is exhausted. */
SATUTIL_API char *clo_trimDashesDup(const char *str);

/** The type's name ("boolean" ... "position"), "unknownType" for any other
 * value. A constant text. */
SATUTIL_API const char *clo_dataTypeToString(clo_dataType dataType);

/** Appends ptr to a growable pointer array: *array is the array (any object
 * pointer type), *storageSize its capacity, *count its length. A full array
 * grows by exactly 32 slots (unused slots null). Returns the index of ptr
 * (return mode: -1, the array unchanged, when it cannot grow). */
SATUTIL_API int clo_addToArray(void *array, int *storageSize, int *count, void *ptr);

/** @} */

/* ---- Process-wide settings --------------------------------------------- */

/** @name Process-wide settings
 * Switches and texts that every list of the program shares. Each setter
 * takes effect for the calls that follow it; one thread at a time, like
 * the whole header.
 * @{ */

/** Sets whether key comparison ignores letter case: stored as 1 for any
 * non-zero val, else 0 (1 at load). */
SATUTIL_API void clo_setIgnoreKeyCase(int val);
/** 1 when key comparison ignores letter case, else 0 (1 at load). */
SATUTIL_API int clo_getIgnoreKeyCase(void);
/** Sets whether clo_readArgsPar acts on the dump options (1 at load). */
SATUTIL_API void clo_setEnableDumpOptions(int val);
/** The value last given to clo_setEnableDumpOptions (1 at load). */
SATUTIL_API int clo_getEnableDumpOptions(void);
/** Sets whether an unknown key read by clo_readString is added to the list
 * instead of ending the program (0 at load). */
SATUTIL_API void clo_setEnableExtraOptions(int val);
/** The value last given to clo_setEnableExtraOptions (0 at load). */
SATUTIL_API int clo_getEnableExtraOptions(void);
/** Sets whether bare words of the command line become position options
 * instead of being rejected as unknown (0 at load). */
SATUTIL_API void clo_setEnablePositionOptions(int val);
/** The value last given to clo_setEnablePositionOptions (0 at load). */
SATUTIL_API int clo_getEnablePositionOptions(void);
/** Sets whether clo_createList adds the par option; lists made before keep
 * what they have (1 at load). */
SATUTIL_API void clo_setEnableParOption(int val);
/** The value last given to clo_setEnableParOption (1 at load). */
SATUTIL_API int clo_getEnableParOption(void);

/** Selects and orders the options that the usage printer and both writers
 * emit: keys is a null-terminated array of keys, null selects all. Kept by
 * pointer, not copied: it must outlive its use. */
SATUTIL_API void clo_setSelectOptionKeys(const char *const *keys);
/** The array given to clo_setSelectOptionKeys, or null (all options). */
SATUTIL_API const char *const *clo_getSelectOptionKeys(void);

/** Stores a copy of the program help text, printed after the version line
 * of the usage; null clears it. */
SATUTIL_API void clo_setHelpStr(const char *str);
/** The stored program help text, or null. */
SATUTIL_API const char *clo_getHelpStr(void);

/** Stores a copy of str as the version line; null clears it. Return mode:
 * the stored text stays as it was when memory is exhausted. */
SATUTIL_API void clo_setVersion(const char *str);
/** Stores `"<name> <version> (<build date> <build time>)"` as the version
 * line, with the library's build date as "Mmm dd yyyy" and time as
 * "hh:mm:ss". Return mode: the stored text stays as it was when memory is
 * exhausted. */
SATUTIL_API void clo_setVersion2(const char *programName, const char *version);
/** The stored version line, or null. */
SATUTIL_API const char *clo_getVersion(void);

/** @} */

/* ---- Values ------------------------------------------------------------ */

/** @name Values
 * Setting an option's value from a text and converting it to the option's
 * type. One thread at a time.
 * @{ */

/** Sets a value: val is trimmed of white space and double quotes at both ends
 * (null makes a boolean true and ends the program for any other type with
 * `"-E- clo_setOptionString: No value given for option key=%s"`), source is
 * copied (null gives "undefined"), the value is parsed and the callback
 * runs. val may be the option's own valStr. Returns 0. The value's
 * parameter-file line is not known here: sourceLine becomes 0. Return mode:
 * -1; a value that cannot be taken (no value, an invalid token) leaves the
 * option as it was; a failure inside the callback leaves the new value set. */
SATUTIL_API int clo_setOptionString(clo_option *option, const char *val, const char *source);

/** clo_setOptionString on the option that key answers to; returns 0, or -1
 * after `"-E- clo_setString: option=%s not found"` (the program goes on).
 * Return mode: -1 as clo_setOptionString. */
SATUTIL_API int clo_setString(clo_list *list, const char *key, const char *val, const char *source);

/** Rebuilds the tokens from valStr (else defaultVal), split at blanks, tabs,
 * commas, colons, square brackets, parentheses and double quotes. */
SATUTIL_API void clo_parseOptionString(clo_option *option);

/** Rebuilds the tokens and the typed values. An invalid token ends the program
 * with `"-E- clo_parseOption: Invalid <type> value=%s for option key=%s"`
 * (type boolean, integer, float or double). Which tokens are invalid, type by
 * type (a token never holds a separator, so never a blank or a tab):
 * - boolean: every token but 0, f, false, n, no, off (0) and 1, t, true, y,
 *   yes, on (1), in any mix of ASCII case.
 * - int and int64 (read as strtoll with base 0: white space, an optional
 *   sign, then 0x or 0X and hexadecimal digits, a leading 0 and octal
 *   digits, or decimal digits): a token with no digit read ("-", "x"), one
 *   with characters after the number ("12abc", "08", "1.5", "1e3", "0x"),
 *   and one outside the 64-bit range ("9223372036854775808"). An int keeps
 *   the low 32 bits with no error ("4294967295" and "0xffffffff" give -1).
 * - double (read as strtod in the C library's current locale: white space,
 *   an optional sign, then decimal digits with an optional point and
 *   exponent, or a hexadecimal float such as "0x1.8p3", or inf, infinity,
 *   nan or nan(chars) in any case): a token that does not begin with a
 *   number (".", "e5", "-"), one with characters after the number ("1e",
 *   "1.5f", "1e5x"), one beyond the double range ("1e309", "0x1p1024"), and
 *   one whose non-zero value rounds to 0 ("1e-400", "2e-324", "0x1p-1075").
 *   Infinities and NaNs are valid values, and so are subnormals
 *   ("4.9406564584124654e-324", "1e-310", "2.2250738585072011e-308"),
 *   though strtod flags them with ERANGE.
 * - float: the same tokens as double are invalid; the double read is then
 *   rounded to single precision, so a value beyond the float range becomes
 *   an infinity of its sign ("1e39") and one below half its smallest
 *   subnormal becomes 0 ("1e-50"), with no error.
 * Return mode: the option is left without tokens and values (count 0). */
SATUTIL_API void clo_parseOption(clo_option *option);

/** A new copy of str (caller frees) with each "$NAME", "${NAME}" or
 * "$(NAME)" whose variable is set replaced by its value; other references
 * stay as written. No length limit. Return mode: null when memory is
 * exhausted. */
SATUTIL_API char *clo_envExpandString(const char *str);

/** @} */

/* ---- Typed access ----------------------------------------------------- */

/** @name Typed access
 * Every getter ends the program on a wrong data type, a missing value or a
 * wrong count, with its "-E- " message; values are converted when they are
 * set (clo_parseOption says which texts each type refuses). Texts and arrays
 * returned are the option's own and stay valid until its value is set again
 * or it is deleted.
 * The by-key forms end the program with `"-E- <getter>: option=%s not found"`
 * for an unknown key; the array forms end it with `"-E- <getter>: count is
 * NULL"` for a null count. Return mode: the text getters and the array
 * getters return null (an array getter leaves count as it found it when it
 * fails before reading the option), clo_getOptionBool, clo_getBool and the
 * int getters 0, the float and double getters NaN. One thread at a time.
 * @{ */

/** 1 when the option holds a value (valStr), else 0. */
SATUTIL_API int clo_isOptionSet(const clo_option *option);
/** 1 when the option that key answers to holds a value (valStr), else 0; 0
 * also for an unknown key (never an error). */
SATUTIL_API int clo_isSet(const clo_list *list, const char *key);
/** The option's value text as it was set (valStr), else its default text
 * (defaultVal): whole, not split into tokens nor converted. An option with
 * neither ends the program with `"-E- clo_getOptionRawString: option=%s needs
 * to be set"` (return mode: null). */
SATUTIL_API const char *clo_getOptionRawString(const clo_option *option);
/** clo_getOptionRawString of the option that key answers to; an unknown key
 * ends the program with `"-E- clo_getRawString: option=%s not found"`
 * (return mode: null). */
SATUTIL_API const char *clo_getRawString(const clo_list *list, const char *key);
/** The raw text (as clo_getOptionRawString) of the position option at index;
 * an index outside 0..numPositionOptions-1 ends the program with `"-E-
 * clo_getPositionString: option %d not found on command line"` (return mode:
 * null). */
SATUTIL_API const char *clo_getPositionString(const clo_list *list, int index);

/** The single text value of a string, ifile, ofile or helpString option:
 * its one token, or the value text itself when it holds no token (an empty
 * value). Ends the program with `"-E- clo_getOptionString: option=%s is not a
 * string option"` for another type, `"... needs to be set"` when it has
 * neither value nor default, and `"... needs to be set with only one value"`
 * for more than one token (return mode: null). */
SATUTIL_API const char *clo_getOptionString(const clo_option *option);
/** The value of a boolean option, 0 or 1; 0 for an option without any value
 * (never an error). Ends the program with `"-E- clo_getOptionBool: option=%s
 * is not a boolean option"` for another type and `"... count needs to be 1"`
 * for more than one token (return mode: 0). */
SATUTIL_API int clo_getOptionBool(const clo_option *option);
/** The value of an int option. Ends the program with `"-E-
 * clo_getOptionInt: option=%s is not an integer option"` for another type,
 * `"... needs to be set"` when it holds no value, and `"...
 * count needs to be 1"` for more than one token (return mode: 0). */
SATUTIL_API int clo_getOptionInt(const clo_option *option);
/** The value of an int64 option. Ends the program with `"-E-
 * clo_getOptionInt64: option=%s is not a 64 bit integer option"` for another
 * type, `"-E- clo_getOptionInt64: option=%s needs to be set"` when it has
 * neither value nor default, and `"-E- clo_getOptionInt: option=%s count
 * needs to be 1"` (that name) for more than one token (return mode: 0). */
SATUTIL_API int64_t clo_getOptionInt64(const clo_option *option);
/** The value of a float option. Ends the program with `"-E-
 * clo_getOptionFloat: option=%s is not a float option"` for another type,
 * `"... needs to be set"` when it holds no value, and `"...
 * count needs to be 1"` for more than one token (return mode: NaN). */
SATUTIL_API float clo_getOptionFloat(const clo_option *option);
/** The value of a double option. Ends the program with `"-E-
 * clo_getOptionDouble: option=%s is not a double option"` for another type,
 * `"... needs to be set"` when it holds no value, and `"...
 * count needs to be 1"` for more than one token (return mode: NaN). */
SATUTIL_API double clo_getOptionDouble(const clo_option *option);

/** The tokens of a string, ifile, ofile or helpString option: stores their
 * number through count (not null) and returns the option's array, null when
 * there is none. Another type ends the program with `"-E-
 * clo_getOptionStrings: option=%s is not a string option"` (return mode:
 * null). */
SATUTIL_API char **clo_getOptionStrings(const clo_option *option, int *count);
/** The values of a boolean option: stores their number through count (not
 * null) and returns the option's array, null when there is none. Another
 * type ends the program with `"-E- clo_getOptionBools: option=%s is not a
 * boolean option"` (return mode: null). */
SATUTIL_API int *clo_getOptionBools(const clo_option *option, int *count);
/** The values of an int option: stores their number through count (not
 * null) and returns the option's array, null when there is none. Another
 * type ends the program with `"-E- clo_getOptionInts: option=%s is not an
 * integer option"` (return mode: null). */
SATUTIL_API int *clo_getOptionInts(const clo_option *option, int *count);
/** The values of a float option: stores their number through count (not
 * null) and returns the option's array, null when there is none. Another
 * type ends the program with `"-E- clo_getOptionFloats: option=%s is not a
 * float option"` (return mode: null). */
SATUTIL_API float *clo_getOptionFloats(const clo_option *option, int *count);
/** The values of a double option: stores their number through count (not
 * null) and returns the option's array, null when there is none. Another
 * type ends the program with `"-E- clo_getOptionDoubles: option=%s is not a
 * double option"` (return mode: null). */
SATUTIL_API double *clo_getOptionDoubles(const clo_option *option, int *count);

/** The single text value of the option that key answers to, as
 * clo_getOptionString: the program ends with `"-E- clo_getString: option=%s
 * not found"` for an unknown key, and with clo_getOptionString's messages
 * when the option is no string option, has no value or holds more than one
 * token (return mode: null). */
SATUTIL_API const char *clo_getString(const clo_list *list, const char *key);
/** The value (0 or 1) of the boolean option that key answers to, 0 when it
 * has no value, as clo_getOptionBool: the program ends with `"-E-
 * clo_getBool: option=%s not found"` for an unknown key, and with
 * clo_getOptionBool's messages for another type or more than one token
 * (return mode: 0). */
SATUTIL_API int clo_getBool(const clo_list *list, const char *key);
/** The value of the int option that key answers to, as clo_getOptionInt:
 * the program ends with `"-E- clo_getInt: option=%s not found"` for an
 * unknown key, and with clo_getOptionInt's messages when the option is no
 * int option, has no value or holds more than one token (return mode: 0). */
SATUTIL_API int clo_getInt(const clo_list *list, const char *key);
/** The value of the int64 option that key answers to, as
 * clo_getOptionInt64: the program ends with `"-E- clo_getInt: option=%s not
 * found"` (that name) for an unknown key, and with clo_getOptionInt64's
 * messages when the option is no int64 option, has no value or holds more
 * than one token (return mode: 0). */
SATUTIL_API int64_t clo_getInt64(const clo_list *list, const char *key);
/** The value of the float option that key answers to, as
 * clo_getOptionFloat: the program ends with `"-E- clo_getFloat: option=%s not
 * found"` for an unknown key, and with clo_getOptionFloat's messages when the
 * option is no float option, has no value or holds more than one token
 * (return mode: NaN). */
SATUTIL_API float clo_getFloat(const clo_list *list, const char *key);
/** The value of the double option that key answers to, as
 * clo_getOptionDouble: the program ends with `"-E- clo_getDouble: option=%s
 * not found"` for an unknown key, and with clo_getOptionDouble's messages
 * when the option is no double option, has no value or holds more than one
 * token (return mode: NaN). */
SATUTIL_API double clo_getDouble(const clo_list *list, const char *key);
/** The tokens of the string-typed option that key answers to, as
 * clo_getOptionStrings (their number through count, null when none). The
 * program ends with `"-E- clo_getStrings: count is NULL"` for a null count,
 * `"-E- clo_getStrings: option=%s not found"` for an unknown key, and with
 * clo_getOptionStrings's message for another type (return mode: null). */
SATUTIL_API char **clo_getStrings(const clo_list *list, const char *key, int *count);
/** The values of the boolean option that key answers to, as
 * clo_getOptionBools (their number through count, null when none). The
 * program ends with `"-E- clo_getBools: count is NULL"` for a null count,
 * `"-E- clo_getBools: option=%s not found"` for an unknown key, and with
 * clo_getOptionBools's message for another type (return mode: null). */
SATUTIL_API int *clo_getBools(const clo_list *list, const char *key, int *count);
/** The values of the int option that key answers to, as clo_getOptionInts
 * (their number through count, null when none). The program ends with
 * `"-E- clo_getInts: count is NULL"` for a null count, `"-E- clo_getInts:
 * option=%s not found"` for an unknown key, and with clo_getOptionInts's
 * message for another type (return mode: null). */
SATUTIL_API int *clo_getInts(const clo_list *list, const char *key, int *count);
/** The values of the float option that key answers to, as
 * clo_getOptionFloats (their number through count, null when none). The
 * program ends with `"-E- clo_getFloats: count is NULL"` for a null count,
 * `"-E- clo_getFloats: option=%s not found"` for an unknown key, and with
 * clo_getOptionFloats's message for another type (return mode: null). */
SATUTIL_API float *clo_getFloats(const clo_list *list, const char *key, int *count);
/** The values of the double option that key answers to, as
 * clo_getOptionDoubles (their number through count, null when none). The
 * program ends with `"-E- clo_getDoubles: count is NULL"` for a null count,
 * `"-E- clo_getDoubles: option=%s not found"` for an unknown key, and with
 * clo_getOptionDoubles's message for another type (return mode: null). */
SATUTIL_API double *clo_getDoubles(const clo_list *list, const char *key, int *count);

/** @} */

/* ---- Reading command lines and parameter files ------------------------- */

/** @name Reading command lines and parameter files
 * One thread at a time; option callbacks run on the reading thread.
 * @{ */

/** Applies one entry: key=value, -key (key=true) or a bare word. Key and value
 * are expanded (clo_envExpandString). An unknown key that neither the
 * extra-option nor the position-option rule takes ends the program with
 * `"-E- clo_readString: unknown option \"%s\" from %s"`. Return mode: the
 * list unchanged (an option the extra-option rule added stays). */
SATUTIL_API void clo_readString(clo_list *list, const char *str, const char *source);

/** Applies every entry of a parameter file ("#" and ";" comment lines), with
 * the file's name as source; par entries read their file in place. Lines may
 * be of any length up to 16 MiB. Ends the program with status 1 after a
 * "-E- clo_readFile: " message on stderr:
 * - "Can't open parameter file - %s" when the file cannot be opened, with
 *   ": <strerror>" after the name when the process is out of descriptors;
 * - "error reading parameter file - %s" when a read fails (a directory, an
 *   I/O error), whatever was applied before; a read interrupted by a signal
 *   is made again;
 * - "line %ld of parameter file - %s is longer than 16777216 characters";
 * - "parameter file - %s is already being read (par include cycle)";
 * - "parameter file - %s is nested too deep (more than 64 files in a chain
 *   of par includes)": par includes nest at most 64 files deep, the file
 *   given here counting as the first.
 *
 * Values carry the line they came from (sourceLine). Return mode: the
 * entries before the failing one stay applied; errors about a file that a
 * par entry named carry that entry's source and line. */
SATUTIL_API void clo_readFile(clo_list *list, const char *fileName);

/** Applies argv[1] .. argv[argc-1] once with source "command line" (par's
 * readParFile set to parFlag), after clearing the position options, then,
 * while enableDumpOptions is on, acts on dump_options,
 * dump_options_paramfile and dump_options_xmlfile and ends the program with
 * status 0 when one of them printed or wrote, or with status 1 when a dump
 * file could not be opened or written (after the writer's warning) or stdout
 * could not be written ("-E- clo_readArgsPar: could not write to standard
 * output"). Return mode: help, version and the dumps store their text (what
 * they would print on stdout) with status 0 (1 when a dump file could not be
 * written) instead of printing and ending the program; dump files are still
 * written. */
SATUTIL_API void clo_readArgsPar(clo_list *list, int argc, char *const argv[], int parFlag);

/** Reads the command line into list in two passes of clo_readArgsPar: the
 * first reads parameter files where par stands, the second applies the
 * arguments again without them, so command-line values win. Each pass ends
 * the program as clo_readArgsPar does: status 1 with a "-E- " line for a
 * malformed value, an unknown key or a parameter file that cannot be read
 * (clo_readFile), status 0 after help, version or a dump. Return mode: as
 * clo_readArgsPar; the call ends at the first failure. */
SATUTIL_API void clo_readArgs(clo_list *list, int argc, char *const argv[]);

/** Applies every set option of readList to list (key=valStr with the option's
 * source) and replaces the position options of list with copies of those of
 * readList. */
SATUTIL_API void clo_readOptions(clo_list *list, const clo_list *readList);

/** The callback of the built-in help option; callbackData must be the
 * list. Reads the option as one boolean and, when true, prints the usage
 * (clo_printUsage) on stdout and ends the program with status 0, or with
 * status 1 after "-E- clo_helpOptionCb: could not write to standard output"
 * when stdout cannot take it. Return mode: the usage text is stored with
 * status 0 instead. */
SATUTIL_API void clo_helpOptionCb(clo_option *option);
/** The callback of the built-in version option; callbackData must be the
 * list. Reads the option as one boolean and, when true, prints the version
 * line on stdout and ends the program with status 0, or with status 1 after
 * "-E- clo_versionOptionCb: could not write to standard output" when stdout
 * cannot take it. Return mode: the version line is stored with status 0
 * instead. */
SATUTIL_API void clo_versionOptionCb(clo_option *option);
/** The callback of the built-in par option; callbackData must be the list.
 * Reads the parameter file named by the value (clo_readFile, with its
 * messages) when readParFile is non-zero, else does nothing. Return mode:
 * errors about the file carry the par entry's source and line. */
SATUTIL_API void clo_parOptionCb(clo_option *option);

/** @} */

/* ---- Help, version and listings (stdout) ------------------------------- */

/** @name Help, version and listings
 * Everything here prints on stdout. One thread at a time.
 * @{ */

/** The version text, or "Version String not set.", and a newline. */
SATUTIL_API void clo_printVersion(void);
/** The program help text and a newline, or nothing. */
SATUTIL_API void clo_printHelpString(void);
/** The usage line of one option, without newline. */
SATUTIL_API void clo_printOption(const clo_option *option);
/** The usage lines of the options with help text (or of the selected keys;
 * a selected key without option gives a warning on stderr). */
SATUTIL_API void clo_printOptions(const clo_list *list);
/** Version line, program help text, option usage lines. */
SATUTIL_API void clo_printUsage(const clo_list *list);
/** The value rendering of one option ("<noValue>", 5, [1,2,3] ...). */
SATUTIL_API void clo_printOptionVal(const clo_option *option);
/** key=value lines of the set options. */
SATUTIL_API void clo_printVals(const clo_list *list);
/** The dump line of one option, without newline. */
SATUTIL_API void clo_dumpOption(const clo_option *option);
/** Version line and the dump line of every option. */
SATUTIL_API void clo_dumpOptions(const clo_list *list);

/** @} */

/* ---- Writers ----------------------------------------------------------- */

/** @name Writers
 * Parameter files and ParamInfo XML documents. One thread at a time.
 * @{ */

/** Writes "key = value" lines of the set options (not par nor
 * dump_options_paramfile). Returns 0, or -1 with a warning on stderr when the
 * file cannot be opened ("... Could not open ...") or not be written whole,
 * the close included ("clo_writeParameterFile - Could not write \"%s\".").
 * Return mode: -1 also when memory is exhausted. */
SATUTIL_API int clo_writeParameterFile(const clo_list *list, const char *filename);

/** Writes the ParamInfo XML document describing every option. Returns 0, or
 * -1 with a warning on stderr when the file cannot be opened or not be
 * written whole, the close included ("clo_writeXmlFile - Could not write
 * \"%s\"."). Texts are
 * written as their bytes under the ISO-8859-1 declaration; bytes XML cannot
 * hold (control characters other than tab, line feed and carriage return)
 * are written as they are. Return mode: -1 also when memory is exhausted. */
SATUTIL_API int clo_writeXmlFile(const clo_list *list, const char *filename);

/** Program metadata written into every ParamInfo document as
 * `<tag>value</tag>` elements, in order of addition (both texts copied).
 * Return mode: nothing added when memory is exhausted. */
SATUTIL_API void clo_addXmlProgramMetadata(const char *tag, const char *value);
/** Removes all program metadata. */
SATUTIL_API void clo_clearXmlProgramMetadata(void);

/** Writes `"<name>"` and a line end to file, indented by level times four
 * blanks. The name is written unconverted. */
SATUTIL_API void clo_writeXmlStartTag(FILE *file, int level, const char *name);
/** Writes `"</name>"` and a line end to file, indented by level times four
 * blanks. */
SATUTIL_API void clo_writeXmlEndTag(FILE *file, int level, const char *name);
/** Writes an element holding text, indented by level times four blanks:
 * `"<name/>"` for a null or empty text, a CDATA section when it holds `"<"`,
 * `">"` or `"&"` (a `"]]>"` inside is split across two sections), else the
 * text as it is. Nothing else is escaped: bytes are written unconverted,
 * and control characters other than tab, line feed and carriage return,
 * which XML 1.0 cannot hold, are written as they are. */
SATUTIL_API void clo_writeXmlTag(FILE *file, int level, const char *name, const char *text);

/** @} */

#ifdef __cplusplus
}
#endif

#endif
