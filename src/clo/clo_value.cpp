// Option values: setting, splitting into tokens, typed conversion,
// environment expansion and the typed getters.
#include <satutil/clo.h>

#include <strings.h>
#include <cerrno>
#include <cstdlib>

#include "clo/clo_private.hpp"
#include "util/env_expand.hpp"
#include "util/float_narrow.hpp"

namespace detail = satutil::clo::detail;

using detail::fail;

namespace {

bool isSeparator(char c) noexcept {
  switch (c) {
    case ' ':
    case '\t':
    case ',':
    case ':':
    case '[':
    case ']':
    case '(':
    case ')':
    case '"': return true;
    default: return false;
  }
}

bool isTrimmedFromValue(char c) noexcept { return c == '"' || detail::isLocaleSpace(c); }

void releaseTokens(clo_option *option) noexcept {
  for (int i = 0; i < option->count; ++i) std::free(option->strings[i]);
  std::free(option->strings);
  option->strings = nullptr;
  option->count = 0;
}

bool parseBoolean(const char *token, int *result) noexcept {
  static constexpr const char *falseWords[] = {"0", "f", "false", "n", "no", "off"};
  static constexpr const char *trueWords[] = {"1", "t", "true", "y", "yes", "on"};
  for (const char *word : falseWords)
    if (strcasecmp(token, word) == 0) return *result = 0, true;
  for (const char *word : trueWords)
    if (strcasecmp(token, word) == 0) return *result = 1, true;
  return false;
}

// strtoll with base 0; invalid without digits, with characters left over
// or out of range.
bool parseInteger(const char *token, long long *result) noexcept {
  char *end = nullptr;
  errno = 0;
  *result = std::strtoll(token, &end, 0);
  return end != token && *end == '\0' && errno != ERANGE;
}

bool parseReal(const char *token, double *result) noexcept {
  char *end = nullptr;
  errno = 0;
  *result = std::strtod(token, &end);
  return end != token && *end == '\0' && errno != ERANGE;
}

// The low 32 bits as a two's-complement value, without relying on an
// implementation-defined narrowing.
int32_t low32(long long value) noexcept {
  auto bits = static_cast<uint32_t>(static_cast<unsigned long long>(value));
  return bits <= 0x7fffffffu ? static_cast<int32_t>(bits) : -static_cast<int32_t>(~bits) - 1;
}

template <typename T, typename Convert>
void convertTokens(clo_option *option, const char *typeName, Convert convert) noexcept {
  auto *values =
      static_cast<T *>(detail::checkedCalloc(static_cast<size_t>(option->count), sizeof(T)));
  for (int i = 0; i < option->count; ++i) {
    if (!convert(option->strings[i], &values[i])) {
      fail("-E- clo_parseOption: Invalid %s value=%s for option key=%s\n", typeName,
           option->strings[i], option->key);
    }
  }
  option->values = values;
}

bool isStringType(clo_dataType type) noexcept {
  return type == CLO_DT_STRING || type == CLO_DT_IFILE || type == CLO_DT_OFILE ||
         type == CLO_DT_HELPSTRING;
}

// What each typed getter checks and says, in one place.
struct Getter {
  const char *name;       // the option getter, e.g. "clo_getOptionInt"
  clo_dataType type;      // the accepted data type
  const char *typeWords;  // "is not <typeWords> option"
  const char *countName;  // the getter named in the count message
};

constexpr Getter boolGetter{"clo_getOptionBool", CLO_DT_BOOLEAN, "a boolean", "clo_getOptionBool"};
constexpr Getter intGetter{"clo_getOptionInt", CLO_DT_INT, "an integer", "clo_getOptionInt"};
// Text kept as is: the int64 count message names clo_getOptionInt; callers
// match the message word for word.
constexpr Getter int64Getter{"clo_getOptionInt64", CLO_DT_INT64, "a 64 bit integer",
                             "clo_getOptionInt"};
constexpr Getter floatGetter{"clo_getOptionFloat", CLO_DT_FLOAT, "a float", "clo_getOptionFloat"};
constexpr Getter doubleGetter{"clo_getOptionDouble", CLO_DT_DOUBLE, "a double",
                              "clo_getOptionDouble"};

void checkType(const clo_option *option, const char *getter, clo_dataType type,
               const char *typeWords) noexcept {
  if (option->dataType != type)
    fail("-E- %s: option=%s is not %s option\n", getter, option->key, typeWords);
}

template <typename T>
T singleValue(const clo_option *option, const Getter &getter) noexcept {
  checkType(option, getter.name, getter.type, getter.typeWords);
  if (option->count == 0) {
    if (getter.type == CLO_DT_BOOLEAN) return T(0);
    fail("-E- %s: option=%s needs to be set\n", getter.name, option->key);
  }
  if (option->count > 1)
    fail("-E- %s: option=%s count needs to be 1\n", getter.countName, option->key);
  return static_cast<const T *>(option->values)[0];
}

template <typename T>
T *arrayValue(const clo_option *option, int *count, const char *getter, clo_dataType type,
              const char *typeWords) noexcept {
  checkType(option, getter, type, typeWords);
  *count = option->count;
  return option->count == 0 ? nullptr : static_cast<T *>(option->values);
}

const clo_option *findOrFail(const clo_list *list, const char *key, const char *getter) noexcept {
  const clo_option *option = clo_findOption(list, key);
  if (option == nullptr) fail("-E- %s: option=%s not found\n", getter, key);
  return option;
}

void checkCount(const int *count, const char *getter) noexcept {
  if (count == nullptr) fail("-E- %s: count is NULL\n", getter);
}

// A reference of clo_envExpandString: "$", an optional "(" or "{", the
// longest run of the current locale's letters and digits and "_", an
// optional ")" or "}" (either closes either, and none need be there). The
// name may be empty.
satutil::util::detail::env_reference readBracketedLocaleName(const char *dollar) noexcept {
  const char *q = dollar + 1;
  if (*q == '(' || *q == '{') ++q;
  const char *name = q;
  while (*q != '\0' && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
  const size_t length = static_cast<size_t>(q - name);
  if (*q == ')' || *q == '}') ++q;
  return {q, name, length};
}

}  // namespace

extern "C" {

int clo_setOptionString(clo_option *option, const char *val, const char *source) {
  // The new texts are made before anything is released: val and source may
  // be the option's own texts (its valStr, one of its tokens, its source).
  char *newValue;
  if (val != nullptr) {
    const char *begin = val;
    while (*begin != '\0' && isTrimmedFromValue(*begin)) ++begin;
    const char *end = begin + std::strlen(begin);
    while (end > begin && isTrimmedFromValue(end[-1])) --end;
    newValue = detail::dupText(begin, static_cast<size_t>(end - begin));
  } else if (option->dataType == CLO_DT_BOOLEAN) {
    newValue = detail::dupText("true");
  } else {
    fail("-E- clo_setOptionString: No value given for option key=%s\n", option->key);
  }
  char *newSource = detail::dupText(source != nullptr ? source : "undefined");
  std::free(option->values);
  option->values = nullptr;
  releaseTokens(option);
  std::free(option->valStr);
  option->valStr = newValue;
  std::free(option->source);
  option->source = newSource;
  clo_parseOption(option);
  if (option->callback != nullptr) option->callback(option);
  return 0;
}

int clo_setString(clo_list *list, const char *key, const char *val, const char *source) {
  clo_option *option = clo_findOption(list, key);
  if (option == nullptr) {
    // Text kept as is: "-E- " on a warning after which the program goes on;
    // callers match the message word for word.
    detail::warn("-E- clo_setString: option=%s not found\n", key);
    return -1;
  }
  return clo_setOptionString(option, val, source);
}

void clo_parseOptionString(clo_option *option) {
  releaseTokens(option);
  const char *text = option->valStr != nullptr ? option->valStr : option->defaultVal;
  if (text == nullptr) return;
  int storage = 0;
  const char *p = text;
  for (;;) {
    while (*p != '\0' && isSeparator(*p)) ++p;
    if (*p == '\0') break;
    const char *start = p;
    while (*p != '\0' && !isSeparator(*p)) ++p;
    detail::addToArray(&option->strings, &storage, &option->count,
                       detail::dupText(start, static_cast<size_t>(p - start)));
  }
}

void clo_parseOption(clo_option *option) {
  std::free(option->values);
  option->values = nullptr;
  clo_parseOptionString(option);
  if (option->count == 0) return;
  switch (option->dataType) {
    case CLO_DT_BOOLEAN: convertTokens<int>(option, "boolean", parseBoolean); break;
    case CLO_DT_INT:
      convertTokens<int32_t>(option, "integer", [](const char *token, int32_t *out) {
        long long value;
        if (!parseInteger(token, &value)) return false;
        *out = low32(value);
        return true;
      });
      break;
    case CLO_DT_INT64:
      convertTokens<int64_t>(option, "integer", [](const char *token, int64_t *out) {
        long long value;
        if (!parseInteger(token, &value)) return false;
        *out = value;
        return true;
      });
      break;
    case CLO_DT_FLOAT:
      convertTokens<float>(option, "float", [](const char *token, float *out) {
        double value;
        if (!parseReal(token, &value)) return false;
        *out = satutil::util::detail::nearest_float(value);
        return true;
      });
      break;
    case CLO_DT_DOUBLE: convertTokens<double>(option, "double", parseReal); break;
    default: break;
  }
}

char *clo_envExpandString(const char *str) {
  namespace util = satutil::util::detail;
  detail::TextBuffer result;
  detail::TextBuffer name;
  util::expand_env_references(
      str, readBracketedLocaleName,
      [&name](const util::env_reference &reference) {
        name.clear();
        name.append(reference.name, reference.name_length);
        return std::getenv(name.text());
      },
      [&result](const char *text, size_t length) { result.append(text, length); });
  return result.release();
}

int clo_isOptionSet(const clo_option *option) { return option->valStr != nullptr ? 1 : 0; }

int clo_isSet(const clo_list *list, const char *key) {
  const clo_option *option = clo_findOption(list, key);
  return option != nullptr && option->valStr != nullptr ? 1 : 0;
}

const char *clo_getOptionRawString(const clo_option *option) {
  if (option->valStr != nullptr) return option->valStr;
  if (option->defaultVal != nullptr) return option->defaultVal;
  fail("-E- clo_getOptionRawString: option=%s needs to be set\n", option->key);
}

const char *clo_getRawString(const clo_list *list, const char *key) {
  return clo_getOptionRawString(findOrFail(list, key, "clo_getRawString"));
}

const char *clo_getPositionString(const clo_list *list, int index) {
  const clo_option *option = clo_getPositionOption(list, index);
  if (option == nullptr)
    fail("-E- clo_getPositionString: option %d not found on command line\n", index);
  return clo_getOptionRawString(option);
}

const char *clo_getOptionString(const clo_option *option) {
  if (!isStringType(option->dataType))
    fail("-E- clo_getOptionString: option=%s is not a string option\n", option->key);
  if (option->count == 0) {
    // A value without tokens, such as an empty text, is still a value.
    if (option->valStr != nullptr) return option->valStr;
    fail("-E- clo_getOptionString: option=%s needs to be set\n", option->key);
  }
  if (option->count > 1)
    fail("-E- clo_getOptionString: option=%s needs to be set with only one value\n", option->key);
  return option->strings[0];
}

int clo_getOptionBool(const clo_option *option) { return singleValue<int>(option, boolGetter); }
int clo_getOptionInt(const clo_option *option) { return singleValue<int32_t>(option, intGetter); }
int64_t clo_getOptionInt64(const clo_option *option) {
  return singleValue<int64_t>(option, int64Getter);
}
float clo_getOptionFloat(const clo_option *option) {
  return singleValue<float>(option, floatGetter);
}
double clo_getOptionDouble(const clo_option *option) {
  return singleValue<double>(option, doubleGetter);
}

char **clo_getOptionStrings(const clo_option *option, int *count) {
  if (!isStringType(option->dataType))
    fail("-E- clo_getOptionStrings: option=%s is not a string option\n", option->key);
  *count = option->count;
  return option->count == 0 ? nullptr : option->strings;
}

int *clo_getOptionBools(const clo_option *option, int *count) {
  return arrayValue<int>(option, count, "clo_getOptionBools", CLO_DT_BOOLEAN, "a boolean");
}
int *clo_getOptionInts(const clo_option *option, int *count) {
  return arrayValue<int>(option, count, "clo_getOptionInts", CLO_DT_INT, "an integer");
}
float *clo_getOptionFloats(const clo_option *option, int *count) {
  return arrayValue<float>(option, count, "clo_getOptionFloats", CLO_DT_FLOAT, "a float");
}
double *clo_getOptionDoubles(const clo_option *option, int *count) {
  return arrayValue<double>(option, count, "clo_getOptionDoubles", CLO_DT_DOUBLE, "a double");
}

const char *clo_getString(const clo_list *list, const char *key) {
  return clo_getOptionString(findOrFail(list, key, "clo_getString"));
}
int clo_getBool(const clo_list *list, const char *key) {
  return clo_getOptionBool(findOrFail(list, key, "clo_getBool"));
}
int clo_getInt(const clo_list *list, const char *key) {
  return clo_getOptionInt(findOrFail(list, key, "clo_getInt"));
}
int64_t clo_getInt64(const clo_list *list, const char *key) {
  // Text kept as is: the int64 look-up names clo_getInt; callers match the
  // message word for word.
  return clo_getOptionInt64(findOrFail(list, key, "clo_getInt"));
}
float clo_getFloat(const clo_list *list, const char *key) {
  return clo_getOptionFloat(findOrFail(list, key, "clo_getFloat"));
}
double clo_getDouble(const clo_list *list, const char *key) {
  return clo_getOptionDouble(findOrFail(list, key, "clo_getDouble"));
}

char **clo_getStrings(const clo_list *list, const char *key, int *count) {
  checkCount(count, "clo_getStrings");
  return clo_getOptionStrings(findOrFail(list, key, "clo_getStrings"), count);
}
int *clo_getBools(const clo_list *list, const char *key, int *count) {
  checkCount(count, "clo_getBools");
  return clo_getOptionBools(findOrFail(list, key, "clo_getBools"), count);
}
int *clo_getInts(const clo_list *list, const char *key, int *count) {
  checkCount(count, "clo_getInts");
  return clo_getOptionInts(findOrFail(list, key, "clo_getInts"), count);
}
float *clo_getFloats(const clo_list *list, const char *key, int *count) {
  checkCount(count, "clo_getFloats");
  return clo_getOptionFloats(findOrFail(list, key, "clo_getFloats"), count);
}
double *clo_getDoubles(const clo_list *list, const char *key, int *count) {
  checkCount(count, "clo_getDoubles");
  return clo_getOptionDoubles(findOrFail(list, key, "clo_getDoubles"), count);
}

}  // extern "C"
