// The plainest option list of the library's design, the yardstick of clo:
// the same records, a linear look-up over keys and aliases on a fresh
// normalised copy of the key (blanks trimmed, leading dashes removed,
// strcasecmp while key case is ignored), options appended to arrays that grow
// by 32 slots, values trimmed of blanks and double quotes, split at the
// separators into tokens and converted with strtol and strtod, and a
// parameter file read with fgets into a buffer of 2046 bytes, each line
// applied as a command-line entry after the expansion of environment
// references in key and value. Written the obvious way, with no tuning.
//
// Only what the benchmark uses is here: no callbacks (the built-in options
// are declared but never set), no extra or position options, and a failure
// ends the program with the message but none of the library's care for
// memory running out. The calls a program makes are out of line, as the
// library's are.
#pragma once

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace baseline {

#define BASELINE_CALL __attribute__((noinline))

// The order matters. parseOption indexes its size and name tables with BOOLEAN to DOUBLE (0 to 4)
// and treats everything above DOUBLE as text, while getChecked takes the range STRING to
// HELPSTRING as strings.
enum DataType { BOOLEAN, INT, INT64, FLOAT, DOUBLE, STRING, IFILE, OFILE, HELPSTRING, POSITION };

// An option owns its strings, tokens, values and aliases; deleteOption frees them but leaves
// callbackData alone.
struct Option {
  char *key;
  int dataType;
  char *defaultVal;
  char *helpStr;
  // Null until setOptionString runs; from then on it takes the place of defaultVal.
  char *valStr;
  char *source;
  void (*callback)(Option *);
  void *callbackData;
  int readParFile;
  // The tokens of the current text, count of them. After a parse, values is either null or holds
  // one converted element per token, in the same order.
  char **strings;
  void *values;
  int count;
  char **aliases;
  int numAliases;
  int aliasStorageSize;
  int position;
};

// All zero is a valid empty list, since addToArray allocates on the first append. The arrays hold
// pointers, so an Option keeps its address when an array is replaced by a larger one.
struct List {
  int storageSize;
  int numOptions;
  Option **options;
  int positionStorageSize;
  int numPositionOptions;
  Option **positionOptions;
};

// One switch for every list in the process. Changing it alters which keys findOption matches and
// so which ones addOption takes for duplicates.
inline bool ignoreKeyCase = true;

[[noreturn]] inline void fail(const char *format, const char *a, const char *b = nullptr) {
  std::fprintf(stderr, format, a, b);
  std::exit(1);
}

// Appends the pointer itself, not a copy of what it points to, and returns its index. An array
// starts as null with storage and count 0: the first append allocates 32 slots, the 33rd moves the
// pointers to an array of 64.
template <typename T>
int addToArray(T ***array, int *storageSize, int *count, T *ptr) {
  if (*count >= *storageSize) {
    int newSize = *storageSize + 32;
    T **grown = static_cast<T **>(std::calloc(newSize, sizeof(T *)));
    for (int i = 0; i < *count; i++) grown[i] = (*array)[i];
    std::free(*array);
    *array = grown;
    *storageSize = newSize;
  }
  (*array)[*count] = ptr;
  return (*count)++;
}

inline char *dup(const char *s) { return s == nullptr ? nullptr : strdup(s); }

// Trims in place. For "  ab " the first loop leaves n = 4, start becomes 2, and 4 - 2 + 1 = 3
// bytes move, terminator included. An all-blank string ends with n = 0 and start = 0, so just the
// terminator is moved.
inline void trimBlanks(char *s) {
  size_t n = std::strlen(s);
  while (n > 0 && std::isspace(static_cast<unsigned char>(s[n - 1]))) s[--n] = '\0';
  size_t start = 0;
  while (std::isspace(static_cast<unsigned char>(s[start]))) start++;
  std::memmove(s, s + start, n - start + 1);
}

// The caller owns the result. Blanks among the leading dashes go too, so "- -par " becomes "par";
// dashes inside the key stay.
inline char *trimDashesDup(const char *key) {
  char *copy = strdup(key);
  trimBlanks(copy);
  size_t start = 0;
  while (copy[start] == '-' || std::isspace(static_cast<unsigned char>(copy[start]))) start++;
  std::memmove(copy, copy + start, std::strlen(copy + start) + 1);
  return copy;
}

inline bool sameKey(const char *a, const char *b) {
  return ignoreKeyCase ? strcasecmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

// A key match wins over an alias match, even one found earlier in the list, so an alias is just
// remembered while the search goes on. If two options share an alias, the later one is returned.
// Null when nothing matches.
BASELINE_CALL inline Option *findOption(const List *list, const char *key) {
  char *wanted = trimDashesDup(key);
  Option *byAlias = nullptr;
  for (int i = 0; i < list->numOptions; i++) {
    Option *option = list->options[i];
    if (sameKey(option->key, wanted)) {
      std::free(wanted);
      return option;
    }
    for (int a = 0; a < option->numAliases; a++) {
      if (sameKey(option->aliases[a], wanted)) {
        byAlias = option;
        break;
      }
    }
  }
  std::free(wanted);
  return byAlias;
}

// Leaves strings null and count 0, the state parseOptionString needs before it appends with a
// storage of 0.
inline void freeTokens(Option *option) {
  for (int i = 0; i < option->count; i++) std::free(option->strings[i]);
  std::free(option->strings);
  option->strings = nullptr;
  option->count = 0;
}

inline void parseOptionString(Option *option) {
  freeTokens(option);
  const char *text = option->valStr != nullptr ? option->valStr : option->defaultVal;
  if (text == nullptr) return;
  char *copy = strdup(text);
  // strsep moves rest forward and sets it to null at the end, so copy has to keep the start of the
  // block for free.
  char *rest = copy;
  int storage = 0;
  while (char *token = strsep(&rest, " \t,:[]()\"")) {
    // Neighbouring separators give empty tokens, which are dropped: "[1, 2]" splits into "", "1",
    // "", "2" and "", and two tokens remain.
    if (*token != '\0') addToArray(&option->strings, &storage, &option->count, strdup(token));
  }
  std::free(copy);
}

// Base 0 takes the base from the prefix: "10" is 10, "0x10" is 16 and "010" is 8. The result is
// false for a token without digits, with trailing text as in "12a", or out of range; *out is
// written even then.
inline bool toLong(const char *token, long *out) {
  char *end;
  // strtol does not clear errno on success, so an ERANGE left by an earlier call would reject a
  // good token.
  errno = 0;
  *out = std::strtol(token, &end, 0);
  return end != token && *end == '\0' && errno != ERANGE;
}

inline bool toDouble(const char *token, double *out) {
  char *end;
  errno = 0;
  *out = std::strtod(token, &end);
  return end != token && *end == '\0' && errno != ERANGE;
}

// Case is ignored. The comma operator stores the result and then returns true; a word in neither
// list returns false and leaves *out untouched.
inline bool toBool(const char *token, int *out) {
  static const char *const no[] = {"0", "f", "false", "n", "no", "off"};
  static const char *const yes[] = {"1", "t", "true", "y", "yes", "on"};
  for (const char *w : no)
    if (strcasecmp(token, w) == 0) return *out = 0, true;
  for (const char *w : yes)
    if (strcasecmp(token, w) == 0) return *out = 1, true;
  return false;
}

// Rebuilds tokens and values from the current text, dropping those of an earlier parse. A token
// that does not convert ends the program, so callers need no check of their own.
inline void parseOption(Option *option) {
  std::free(option->values);
  option->values = nullptr;
  parseOptionString(option);
  // Text types keep just their tokens, with values null. This test also keeps the two tables below
  // from being indexed past DOUBLE.
  if (option->count == 0 || option->dataType > DOUBLE) return;
  static const size_t sizes[] = {sizeof(int), sizeof(int32_t), sizeof(int64_t), sizeof(float),
                                 sizeof(double)};
  static const char *const names[] = {"boolean", "integer", "integer", "float", "double"};
  option->values = std::malloc(option->count * sizes[option->dataType]);
  for (int i = 0; i < option->count; i++) {
    const char *token = option->strings[i];
    bool ok = false;
    long l;
    double d;
    switch (option->dataType) {
      case BOOLEAN: ok = toBool(token, static_cast<int *>(option->values) + i); break;
      case INT:
        ok = toLong(token, &l);
        static_cast<int32_t *>(option->values)[i] = static_cast<int32_t>(l);
        break;
      case INT64:
        ok = toLong(token, &l);
        static_cast<int64_t *>(option->values)[i] = l;
        break;
      case FLOAT:
        ok = toDouble(token, &d);
        static_cast<float *>(option->values)[i] = static_cast<float>(d);
        break;
      case DOUBLE:
        ok = toDouble(token, &d);
        static_cast<double *>(option->values)[i] = d;
        break;
    }
    if (!ok) {
      std::fprintf(stderr, "-E- clo_parseOption: Invalid %s value=%s for option key=%s\n",
                   names[option->dataType], token, option->key);
      std::exit(1);
    }
  }
}

BASELINE_CALL inline Option *createOption(const char *key, int dataType, const char *defaultVal,
                                          const char *helpStr) {
  Option *option = static_cast<Option *>(std::calloc(1, sizeof(Option)));
  option->key = trimDashesDup(key);
  option->dataType = dataType;
  option->defaultVal = dup(defaultVal);
  if (defaultVal == nullptr && dataType == BOOLEAN) option->defaultVal = strdup("false");
  option->helpStr = dup(helpStr);
  option->source = strdup("default");
  option->position = -1;
  if (defaultVal != nullptr) parseOption(option);
  return option;
}

inline void deleteOption(Option *option) {
  std::free(option->key);
  std::free(option->defaultVal);
  std::free(option->helpStr);
  std::free(option->valStr);
  std::free(option->source);
  freeTokens(option);
  std::free(option->values);
  for (int i = 0; i < option->numAliases; i++) std::free(option->aliases[i]);
  std::free(option->aliases);
  std::free(option);
}

// The look-up compares normalised keys and aliases, so with key case ignored "--Help" clashes with
// "help". The list owns the new option, and the returned pointer holds until deleteList.
BASELINE_CALL inline Option *addOption(List *list, const char *key, int dataType,
                                       const char *defaultVal, const char *helpStr) {
  if (findOption(list, key) != nullptr)
    fail("-E- clo_addOption: option with key=%s already exists.\n", key);
  Option *option = createOption(key, dataType, defaultVal, helpStr);
  addToArray(&list->options, &list->storageSize, &list->numOptions, option);
  return option;
}

// The keys declared here are taken in each new list: a later addOption with one of them, or with
// the alias "h", ends the program.
BASELINE_CALL inline List *createList() {
  List *list = static_cast<List *>(std::calloc(1, sizeof(List)));
  Option *help = addOption(list, "help", BOOLEAN, nullptr, "print usage information");
  addToArray(&help->aliases, &help->aliasStorageSize, &help->numAliases, trimDashesDup("h"));
  addOption(list, "version", BOOLEAN, nullptr, "print the version\n        information");
  addOption(list, "dump_options", BOOLEAN, nullptr, "print\n        information about each option");
  addOption(list, "dump_options_paramfile", OFILE, nullptr,
            "print\n        information about each option to paramfile");
  addOption(list, "dump_options_xmlfile", OFILE, nullptr,
            "print\n        information about each option to XML file");
  addOption(list, "par", IFILE, nullptr, "input parameter file")->readParFile = 1;
  return list;
}

BASELINE_CALL inline void deleteList(List *list) {
  for (int i = 0; i < list->numOptions; i++) deleteOption(list->options[i]);
  std::free(list->options);
  for (int i = 0; i < list->numPositionOptions; i++) deleteOption(list->positionOptions[i]);
  std::free(list->positionOptions);
  std::free(list);
}

inline bool isTrimmedFromValue(char c) {
  return c == '"' || std::isspace(static_cast<unsigned char>(c));
}

// Parses at once, so a value of the wrong type ends the program here and not at the getter. With
// val null a BOOLEAN becomes "true", and other types fail.
BASELINE_CALL inline void setOptionString(Option *option, const char *val, const char *source) {
  // Freed only after the new value is copied, so val may point into the option's own valStr.
  char *old = option->valStr;
  freeTokens(option);
  if (val != nullptr) {
    while (*val != '\0' && isTrimmedFromValue(*val)) val++;
    // Copied after the leading characters are skipped, so that valStr is the start of its block
    // and can be passed to free.
    char *copy = strdup(val);
    size_t n = std::strlen(copy);
    while (n > 0 && isTrimmedFromValue(copy[n - 1])) copy[--n] = '\0';
    option->valStr = copy;
  } else if (option->dataType == BOOLEAN) {
    option->valStr = strdup("true");
  } else {
    fail("-E- clo_setOptionString: No value given for option key=%s\n", option->key);
  }
  std::free(old);
  std::free(option->source);
  option->source = strdup(source != nullptr ? source : "undefined");
  parseOption(option);
  // Runs last, so that the callback sees the new tokens and values.
  if (option->callback != nullptr) option->callback(option);
}

// Environment references $NAME, ${NAME}, $(NAME) in two fixed buffers.
inline char *envExpandString(const char *str) {
  char result[2048];
  char name[512];
  size_t out = 0;
  const char *p = str;
  // One byte stays free for the terminator; text beyond 2047 characters is dropped.
  while (*p != '\0' && out < sizeof result - 1) {
    if (*p != '$') {
      result[out++] = *p++;
      continue;
    }
    // Keeps the place of the '$', so that a reference to an unset variable is copied as written.
    // With DIR set to /d, "${DIR}/x" becomes "/d/x"; with DIR unset it stays "${DIR}/x".
    const char *start = p++;
    if (*p == '(' || *p == '{') p++;
    size_t n = 0;
    while ((std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') && n < sizeof name - 1)
      name[n++] = *p++;
    name[n] = '\0';
    if (*p == ')' || *p == '}') p++;
    const char *value = std::getenv(name);
    if (value == nullptr) {
      value = start;
      n = static_cast<size_t>(p - start);
    } else {
      n = std::strlen(value);
    }
    for (size_t i = 0; i < n && out < sizeof result - 1; i++) result[out++] = value[i];
  }
  result[out] = '\0';
  return strdup(result);
}

// Splits at the first '=', so "opt=a=b" gives the key "opt" and the value "a=b". Expansion comes
// after the split, so an '=' inside a variable's content does not split the entry.
BASELINE_CALL inline void readString(List *list, const char *str, const char *source) {
  char *copy = strdup(str);
  char *key;
  char *value = nullptr;
  if (char *equals = std::strchr(copy, '=')) {
    *equals = '\0';
    key = envExpandString(copy);
    value = envExpandString(equals + 1);
  } else {
    trimBlanks(copy);
    key = envExpandString(copy);
    // Without '=', a leading dash means "true". Without the dash value stays null and
    // setOptionString decides by type.
    if (copy[0] == '-') value = strdup("true");
  }
  Option *option = findOption(list, key);
  if (option == nullptr) fail("-E- clo_readString: unknown option \"%s\" from %s\n", str, source);
  setOptionString(option, value, source);
  std::free(key);
  std::free(value);
  std::free(copy);
}

BASELINE_CALL inline void readFile(List *list, const char *fileName) {
  // Copied before the first entry is applied: if fileName points into an option's text, an entry
  // that sets this option frees that text while later lines still need the source.
  char *source = strdup(fileName);
  FILE *f = std::fopen(fileName, "r");
  if (f == nullptr) fail("-E- clo_readFile: Can't open parameter file - %s\n", fileName);
  char line[2046];
  // fgets keeps the newline; the trimming of the key or value further on removes it.
  while (std::fgets(line, sizeof line, f) != nullptr) {
    char *p = line;
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0' || *p == '#' || *p == ';') continue;
    readString(list, p, source);
  }
  std::fclose(f);
  std::free(source);
}

// The typed getters by key: look-up, type, count, the single value.
inline const Option *getChecked(const List *list, const char *key, const char *getter, int type) {
  const Option *option = findOption(list, key);
  if (option == nullptr) {
    std::fprintf(stderr, "-E- %s: option=%s not found\n", getter, key);
    std::exit(1);
  }
  // A request for STRING also accepts IFILE, OFILE and HELPSTRING, which are kept as tokens too;
  // other requests need the exact type.
  bool stringType = type == STRING && option->dataType >= STRING && option->dataType <= HELPSTRING;
  if ((!stringType && option->dataType != type) || option->count != 1) {
    std::fprintf(stderr, "-E- %s: option=%s is not a single value of its type\n", getter, key);
    std::exit(1);
  }
  return option;
}

// The text belongs to the option and lasts until the option is set again or the list is deleted.
BASELINE_CALL inline const char *getString(const List *list, const char *key) {
  return getChecked(list, key, "clo_getString", STRING)->strings[0];
}
// The cast fits the int32_t elements parseOption writes for INT, and the count of 1 checked by
// getChecked means element 0 exists.
BASELINE_CALL inline int getInt(const List *list, const char *key) {
  return static_cast<const int32_t *>(getChecked(list, key, "clo_getInt", INT)->values)[0];
}
BASELINE_CALL inline double getDouble(const List *list, const char *key) {
  return static_cast<const double *>(getChecked(list, key, "clo_getDouble", DOUBLE)->values)[0];
}

#undef BASELINE_CALL

}  // namespace baseline
