// Option values: setting, splitting into tokens, typed conversion,
// environment expansion and the typed getters.
#include <satutil/clo.h>

#include <strings.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <type_traits>

#include "clo/clo_private.hpp"
#include "util/env_expand.hpp"
#include "util/float_narrow.hpp"

namespace detail = satutil::clo::detail;

using detail::entry;
using detail::fail;
using detail::failValue;

namespace {

// These characters split a value into tokens, and parseOptionString skips whole runs of them, so a
// token is never empty: "[1, 2:3]" gives "1", "2" and "3". A colon or a parenthesis inside a text
// splits it too; a line end does not.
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

// Applied only to the two ends of a new value. A quote further inside stays in valStr and later
// acts as a separator. A value made of nothing but quotes and white space becomes an empty text,
// which still counts as set.
bool isTrimmedFromValue(char c) noexcept { return c == '"' || detail::isLocaleSpace(c); }

// Resets the pointer and the count together, so calling it again on the same option frees nothing
// twice. The typed array in option->values is not touched; whoever replaces the tokens has to deal
// with it separately.
void releaseTokens(clo_option *option) noexcept {
  for (int i = 0; i < option->count; ++i) std::free(option->strings[i]);
  std::free(option->strings);
  option->strings = nullptr;
  option->count = 0;
}

// The whole token has to match one of the words, in any letter case: "TRUE" gives 1, while "2" or
// "yes!" is refused. *result is written only on a match.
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
  // strtoll sets errno on a range error but never clears it, so an ERANGE left by some earlier
  // call would make a good number look invalid.
  errno = 0;
  *result = std::strtoll(token, &end, 0);
  // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. For "12k" the end pointer
  // stops at "k", so the token is refused.
  return end != token && *end == '\0' && errno != ERANGE;
}

// strtod; invalid without a number, with characters left over, or out of
// range. A range error with a finite non-zero result is no error: strtod
// flags every inexact subnormal ("1e-310") though it holds the nearest
// double. Beyond DBL_MAX (HUGE_VAL) and below half the smallest subnormal
// (0) stay invalid.
bool parseReal(const char *token, double *result) noexcept {
  char *end = nullptr;
  // Cleared for the same reason as in parseInteger: a stale ERANGE must not decide about this
  // token.
  errno = 0;
  *result = std::strtod(token, &end);
  if (end == token || *end != '\0') return false;
  // "1e999" yields infinity with ERANGE and "1e-999" yields 0 with ERANGE, so both are refused.
  // The words "inf" and "nan" set no range error and are accepted as values.
  return errno != ERANGE || (std::isfinite(*result) && *result != 0);
}

// The low 32 bits as a two's-complement value, without relying on an
// implementation-defined narrowing.
int32_t low32(long long value) noexcept {
  // Both conversions to unsigned types are defined as modulo arithmetic, so negative numbers keep
  // their bit pattern: -1 becomes 0xffffffff.
  auto bits = static_cast<uint32_t>(static_cast<unsigned long long>(value));
  // For bits 0xffffffff, ~bits is 0 and the result is -0 - 1 = -1. For 0x80000000, ~bits is
  // 0x7fffffff and the result is -2147483647 - 1, the smallest int32_t, reached without overflow
  // on the way.
  return bits <= 0x7fffffffu ? static_cast<int32_t>(bits) : -static_cast<int32_t>(~bits) - 1;
}

// Converts each token into the element of the same index in a new array. The option gets the array
// only when all tokens converted; if one fails, the guard still owns the half-filled array and
// option->values stays as it was.
template <typename T, typename Convert>
void convertTokens(clo_option *option, const char *typeName, Convert convert) {
  // The array has to come from the C allocator, because the option's values are released with
  // std::free elsewhere.
  std::unique_ptr<T, detail::FreeDeleter> values(
      static_cast<T *>(detail::checkedCalloc(static_cast<size_t>(option->count), sizeof(T))));
  for (int i = 0; i < option->count; ++i) {
    if (!convert(option->strings[i], &values.get()[i])) {
      failValue(option, "-E- clo_parseOption: Invalid %s value=%s for option key=%s\n", typeName,
                option->strings[i], option->key);
    }
  }
  option->values = values.release();
}

// A type without a row in the table counts as not a string type, so the string getters refuse it.
bool isStringType(clo_dataType type) noexcept {
  const detail::DataType *row = detail::dataTypeOf(type);
  return row != nullptr && row->tokensOnly;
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

// Has to run before anything reads option->values: that pointer has no type of its own, and the
// cast to the element type is right only if the data type matches.
void checkType(const clo_option *option, const char *getter, clo_dataType type,
               const char *typeWords) {
  if (option->dataType != type)
    fail("-E- %s: option=%s is not %s option\n", getter, option->key, typeWords);
}

// Reads an option that must hold exactly one value. The checks go from type to count, so a wrong
// getter is reported even when the option is also unset.
template <typename T>
T singleValue(const clo_option *option, const Getter &getter) {
  checkType(option, getter.name, getter.type, getter.typeWords);
  if (option->count == 0) {
    // A boolean without tokens reads as false instead of failing, so a flag that was never given
    // needs no default.
    if (getter.type == CLO_DT_BOOLEAN) return T(0);
    failValue(option, "-E- %s: option=%s needs to be set\n", getter.name, option->key);
  }
  if (option->count > 1)
    failValue(option, "-E- %s: option=%s count needs to be 1\n", getter.countName, option->key);
  // parseOption stored this array with the element type that belongs to the data type checked
  // above, and count is 1 here, so index 0 exists.
  return static_cast<const T *>(option->values)[0];
}

// What the single-value getters return in return mode.
template <typename T>
T failedValue() noexcept {
  // NaN keeps a failed call from looking like an option set to 0. The integer and boolean getters
  // have no such spare value: their 0 can mean a failure or a real 0.
  if constexpr (std::is_floating_point_v<T>)
    return std::numeric_limits<T>::quiet_NaN();
  else
    return T(0);
}

// Hands out the option's own array, not a copy. The caller must not free it and must not keep it
// past the next set or parse of the option, which frees it. Without values the result is null and
// *count is 0. The count pointer is written through unchecked; the look-up getters test it first.
template <typename T>
T *arrayValue(const clo_option *option, int *count, const char *getter, clo_dataType type,
              const char *typeWords) {
  checkType(option, getter, type, typeWords);
  *count = option->count;
  return option->count == 0 ? nullptr : static_cast<T *>(option->values);
}

// The getter's name is passed in so that the message names the public function the caller used.
// Since fail does not come back, the result is never null.
const clo_option *findOrFail(const clo_list *list, const char *key, const char *getter) {
  const clo_option *option = clo_findOption(list, key);
  if (option == nullptr) fail("-E- %s: option=%s not found\n", getter, key);
  return option;
}

// The look-up getters call this before findOrFail, so a null count is reported even when the key
// is unknown as well.
void checkCount(const int *count, const char *getter) {
  if (count == nullptr) fail("-E- %s: count is NULL\n", getter);
}

// Gives the text before it is split into tokens, for an option of any data type. A set value wins
// over the default, even if it is empty.
const char *rawString(const clo_option *option) {
  if (option->valStr != nullptr) return option->valStr;
  if (option->defaultVal != nullptr) return option->defaultVal;
  // No return follows because failValue does not come back.
  failValue(option, "-E- clo_getOptionRawString: option=%s needs to be set\n", option->key);
}

// Unlike rawString, this gives the single token and insists on a string type. A default takes part
// only through the tokens that parsing made from it.
const char *optionString(const clo_option *option) {
  if (!isStringType(option->dataType))
    fail("-E- clo_getOptionString: option=%s is not a string option\n", option->key);
  if (option->count == 0) {
    // A value without tokens, such as an empty text, is still a value.
    if (option->valStr != nullptr) return option->valStr;
    failValue(option, "-E- clo_getOptionString: option=%s needs to be set\n", option->key);
  }
  // The count is that of tokens, so one text such as "a:b" already counts as two values here,
  // while rawString would return it whole.
  if (option->count > 1)
    failValue(option, "-E- clo_getOptionString: option=%s needs to be set with only one value\n",
              option->key);
  return option->strings[0];
}

// The array and its texts stay the option's property and last until the next set or parse. With no
// tokens the result is null and *count is 0.
char **optionStrings(const clo_option *option, int *count) {
  if (!isStringType(option->dataType))
    fail("-E- clo_getOptionStrings: option=%s is not a string option\n", option->key);
  *count = option->count;
  return option->count == 0 ? nullptr : option->strings;
}

// Each element is 0 or 1, as parseBoolean stored it.
int *bools(const clo_option *option, int *count) {
  return arrayValue<int>(option, count, "clo_getOptionBools", CLO_DT_BOOLEAN, "a boolean");
}
int *ints(const clo_option *option, int *count) {
  return arrayValue<int>(option, count, "clo_getOptionInts", CLO_DT_INT, "an integer");
}
float *floats(const clo_option *option, int *count) {
  return arrayValue<float>(option, count, "clo_getOptionFloats", CLO_DT_FLOAT, "a float");
}
double *doubles(const clo_option *option, int *count) {
  return arrayValue<double>(option, count, "clo_getOptionDoubles", CLO_DT_DOUBLE, "a double");
}

// Declared ahead because the C functions that follow call these, while their bodies come later in
// another block of the same unnamed namespace.
void parseOptionString(clo_option *option);
void parseOption(clo_option *option);
char *envExpandString(const char *str);

}  // namespace

extern "C" {

// Returns 0 on success and, in return mode, -1 on failure. The 0 passed as line goes into the
// option's sourceLine, since this interface takes no line number.
int clo_setOptionString(clo_option *option, const char *val, const char *source) {
  return entry(-1, [&] { return detail::setOptionValue(option, val, source, 0); });
}

int clo_setString(clo_list *list, const char *key, const char *val, const char *source) {
  return entry(-1, [&] {
    clo_option *option = clo_findOption(list, key);
    if (option == nullptr) {
      // Text kept as is: "-E- " on a warning after which the program goes on;
      // callers match the message word for word.
      detail::warn("-E- clo_setString: option=%s not found\n", key);
      // An unknown key is not a failure: the program goes on in either mode, and only the return
      // value tells the caller.
      return -1;
    }
    return detail::setOptionValue(option, val, source, 0);
  });
}

// Renews the tokens only; option->values is left alone. Use clo_parseOption where the typed values
// must agree with the tokens and their count.
void clo_parseOptionString(clo_option *option) {
  entry([&] { parseOptionString(option); });
}

void clo_parseOption(clo_option *option) {
  entry([&] { parseOption(option); });
}

}  // extern "C"

namespace {

// Rebuilds the tokens from the set value or, without one, from the default. With neither, the
// option ends up with no tokens.
void parseOptionString(clo_option *option) {
  releaseTokens(option);
  const char *text = option->valStr != nullptr ? option->valStr : option->defaultVal;
  if (text == nullptr) return;
  // The capacity is known only during this call. It may start at 0 because releaseTokens has just
  // set the array to null.
  int storage = 0;
  const char *p = text;
  for (;;) {
    while (*p != '\0' && isSeparator(*p)) ++p;
    if (*p == '\0') break;
    const char *start = p;
    while (*p != '\0' && !isSeparator(*p)) ++p;
    // The guard owns the copy until the array holds it, so a failure while the array grows does
    // not lose the token.
    std::unique_ptr<char, detail::FreeDeleter> token(
        detail::dupText(start, static_cast<size_t>(p - start)));
    detail::addToArray(&option->strings, &storage, &option->count, token.get());
    token.release();
  }
}

void parseOption(clo_option *option) {
  std::free(option->values);
  // Must be null before the conversion starts: if a token is refused, setOptionValue frees
  // option->values again, and a stale pointer would then be freed twice.
  option->values = nullptr;
  parseOptionString(option);
  // Without tokens the values stay null for every data type; the getters test count before they
  // touch the array.
  if (option->count == 0) return;
  switch (option->dataType) {
    case CLO_DT_BOOLEAN: convertTokens<int>(option, "boolean", parseBoolean); break;
    // Parsed at 64 bits and then cut to 32, so a number beyond int32_t wraps instead of being
    // refused: 4294967295 is stored as -1, and 4294967296 as 0. Only numbers beyond long long are
    // invalid.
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
    // Range checks happen at double precision in parseReal; narrowing to float is a separate step
    // that cannot refuse the token.
    case CLO_DT_FLOAT:
      convertTokens<float>(option, "float", [](const char *token, float *out) {
        double value;
        if (!parseReal(token, &value)) return false;
        *out = satutil::util::detail::nearest_float(value);
        return true;
      });
      break;
    case CLO_DT_DOUBLE: convertTokens<double>(option, "double", parseReal); break;
    // The remaining types, the string types among them, need no typed array: their getters read
    // the tokens or the text.
    default: break;
  }
}

}  // namespace

// The new value replaces the old one only once it parsed: a value that does
// not convert leaves the option as it was (in exit mode the program ends).
int detail::setOptionValue(clo_option *option, const char *val, const char *source, int line) {
  // The new texts are made before anything is released: val and source may
  // be the option's own texts (its valStr, one of its tokens, its source).
  using Text = std::unique_ptr<char, FreeDeleter>;
  Text newValue;
  if (val != nullptr) {
    const char *begin = val;
    while (*begin != '\0' && isTrimmedFromValue(*begin)) ++begin;
    const char *end = begin + std::strlen(begin);
    while (end > begin && isTrimmedFromValue(end[-1])) --end;
    // When everything was trimmed away, begin equals end and the copy is an empty text, not null,
    // so the option counts as set.
    newValue.reset(dupText(begin, static_cast<size_t>(end - begin)));
  } else if (option->dataType == CLO_DT_BOOLEAN) {
    // A boolean named without a value is switched on, and the word then goes through the normal
    // parsing.
    newValue.reset(dupText("true"));
  } else {
    // Built from the source and line of this attempt, because the option still carries those of
    // its previous value.
    const Origin origin{option->key, source != nullptr ? source : "undefined", line};
    satutil::util::detail::failAbout(origin, stderr, 1,
                                     "-E- clo_setOptionString: No value given for option key=%s\n",
                                     option->key);
  }
  // The last allocation before the option is changed; running out of memory up to here leaves the
  // option untouched.
  Text newSource(dupText(source != nullptr ? source : "undefined"));

  // A plain copy of the struct: it takes over the old texts, tokens and values. The option's own
  // fields are replaced right after, so that each block has one owner.
  clo_option old = *option;
  option->valStr = newValue.release();
  option->source = newSource.release();
  option->sourceLine = line;
  // The tokens and values have to be detached before parseOption runs, since it frees whatever the
  // option points to, and those blocks now belong to old and may be needed to restore it.
  option->strings = nullptr;
  option->count = 0;
  option->values = nullptr;
  try {
    parseOption(option);
  } catch (const Failure &) {
    // Frees only what this attempt created, before the old fields are copied back over the
    // pointers.
    std::free(option->values);
    releaseTokens(option);
    std::free(option->valStr);
    std::free(option->source);
    *option = old;
    // Passed on so that the entry wrapper of the public function can turn it into the error
    // result.
    throw;
  }
  // From here on nothing can need the old value again. val and source may have pointed into these
  // blocks, so they must not be read after this.
  std::free(old.values);
  releaseTokens(&old);
  std::free(old.valStr);
  std::free(old.source);

  // Called last, so the callback sees the new value already parsed and the old one gone.
  if (option->callback != nullptr) {
    satutil::util::detail::CallOut call;
    option->callback(option);
    call.passOn();
  }
  return 0;
}

extern "C" {

// The result is a new text that passes to the caller. In return mode a failure gives null.
char *clo_envExpandString(const char *str) {
  return entry<char *>(nullptr, [&] { return envExpandString(str); });
}

}  // extern "C"

namespace {

// A reference of clo_envExpandString: "$", an optional "(" or "{", the
// longest run of the current locale's letters and digits and "_", an
// optional ")" or "}" (either closes either, and none need be there). The
// name may be empty.
satutil::util::detail::env_reference readBracketedLocaleName(const char *dollar) noexcept {
  const char *q = dollar + 1;
  if (*q == '(' || *q == '{') ++q;
  const char *name = q;
  while (*q != '\0' && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
  // Measured before the closing bracket is skipped, so the bracket is not part of the name.
  const size_t length = static_cast<size_t>(q - name);
  if (*q == ')' || *q == '}') ++q;
  // The first member is where scanning resumes. For "${A}b" the name is "A" with length 1, and q
  // points at "b".
  return {q, name, length};
}

char *envExpandString(const char *str) {
  namespace util = satutil::util::detail;
  detail::TextBuffer result;
  detail::TextBuffer name;
  util::expand_env_references(
      str, readBracketedLocaleName,
      [&name](const util::env_reference &reference) {
        // The name is a slice of str without a terminator, and getenv needs a terminated text, so
        // it is copied into a buffer that is reused for each reference.
        name.clear();
        name.append(reference.name, reference.name_length);
        return std::getenv(name.text());
      },
      [&result](const char *text, size_t length) { result.append(text, length); });
  return result.release();
}

}  // namespace

extern "C" {

// Tells only whether a value was given: a default does not count, while an empty text does.
int clo_isOptionSet(const clo_option *option) { return option->valStr != nullptr ? 1 : 0; }

// An unknown key gives 0, just like an unset option, and produces no message.
int clo_isSet(const clo_list *list, const char *key) {
  const clo_option *option = clo_findOption(list, key);
  return option != nullptr && option->valStr != nullptr ? 1 : 0;
}

const char *clo_getOptionRawString(const clo_option *option) {
  return entry<const char *>(nullptr, [&] { return rawString(option); });
}

const char *clo_getRawString(const clo_list *list, const char *key) {
  return entry<const char *>(nullptr,
                             [&] { return rawString(findOrFail(list, key, "clo_getRawString")); });
}

// Looks the option up by its position instead of a key. A position that exists but has no value
// falls back to its default, as in rawString.
const char *clo_getPositionString(const clo_list *list, int index) {
  return entry<const char *>(nullptr, [&] {
    const clo_option *option = clo_getPositionOption(list, index);
    if (option == nullptr)
      fail("-E- clo_getPositionString: option %d not found on command line\n", index);
    return rawString(option);
  });
}

const char *clo_getOptionString(const clo_option *option) {
  return entry<const char *>(nullptr, [&] { return optionString(option); });
}

// In return mode 0 can mean false, not set, or a failed check.
int clo_getOptionBool(const clo_option *option) {
  return entry(0, [&] { return singleValue<int>(option, boolGetter); });
}
int clo_getOptionInt(const clo_option *option) {
  return entry(0, [&] { return singleValue<int32_t>(option, intGetter); });
}
int64_t clo_getOptionInt64(const clo_option *option) {
  return entry(int64_t(0), [&] { return singleValue<int64_t>(option, int64Getter); });
}
// In return mode a failure gives NaN, which must be tested with isnan, since NaN compares unequal
// even to itself.
float clo_getOptionFloat(const clo_option *option) {
  return entry(failedValue<float>(), [&] { return singleValue<float>(option, floatGetter); });
}
double clo_getOptionDouble(const clo_option *option) {
  return entry(failedValue<double>(), [&] { return singleValue<double>(option, doubleGetter); });
}

// The result belongs to the option; see optionStrings for how long it lasts.
char **clo_getOptionStrings(const clo_option *option, int *count) {
  return entry<char **>(nullptr, [&] { return optionStrings(option, count); });
}

int *clo_getOptionBools(const clo_option *option, int *count) {
  return entry<int *>(nullptr, [&] { return bools(option, count); });
}
int *clo_getOptionInts(const clo_option *option, int *count) {
  return entry<int *>(nullptr, [&] { return ints(option, count); });
}
float *clo_getOptionFloats(const clo_option *option, int *count) {
  return entry<float *>(nullptr, [&] { return floats(option, count); });
}
double *clo_getOptionDoubles(const clo_option *option, int *count) {
  return entry<double *>(nullptr, [&] { return doubles(option, count); });
}

const char *clo_getString(const clo_list *list, const char *key) {
  return entry<const char *>(nullptr,
                             [&] { return optionString(findOrFail(list, key, "clo_getString")); });
}
int clo_getBool(const clo_list *list, const char *key) {
  return entry(0,
               [&] { return singleValue<int>(findOrFail(list, key, "clo_getBool"), boolGetter); });
}
int clo_getInt(const clo_list *list, const char *key) {
  return entry(
      0, [&] { return singleValue<int32_t>(findOrFail(list, key, "clo_getInt"), intGetter); });
}
int64_t clo_getInt64(const clo_list *list, const char *key) {
  // Text kept as is: the int64 look-up names clo_getInt; callers match the
  // message word for word.
  return entry(int64_t(0), [&] {
    return singleValue<int64_t>(findOrFail(list, key, "clo_getInt"), int64Getter);
  });
}
// An unknown key, a wrong type and a wrong number of values all end in the same NaN in return
// mode.
float clo_getFloat(const clo_list *list, const char *key) {
  return entry(failedValue<float>(), [&] {
    return singleValue<float>(findOrFail(list, key, "clo_getFloat"), floatGetter);
  });
}
double clo_getDouble(const clo_list *list, const char *key) {
  return entry(failedValue<double>(), [&] {
    return singleValue<double>(findOrFail(list, key, "clo_getDouble"), doubleGetter);
  });
}

char **clo_getStrings(const clo_list *list, const char *key, int *count) {
  return entry<char **>(nullptr, [&] {
    // Comes first because optionStrings writes through count without a test; the other list
    // getters keep the same order.
    checkCount(count, "clo_getStrings");
    return optionStrings(findOrFail(list, key, "clo_getStrings"), count);
  });
}
int *clo_getBools(const clo_list *list, const char *key, int *count) {
  return entry<int *>(nullptr, [&] {
    checkCount(count, "clo_getBools");
    return bools(findOrFail(list, key, "clo_getBools"), count);
  });
}
int *clo_getInts(const clo_list *list, const char *key, int *count) {
  return entry<int *>(nullptr, [&] {
    checkCount(count, "clo_getInts");
    return ints(findOrFail(list, key, "clo_getInts"), count);
  });
}
float *clo_getFloats(const clo_list *list, const char *key, int *count) {
  return entry<float *>(nullptr, [&] {
    checkCount(count, "clo_getFloats");
    return floats(findOrFail(list, key, "clo_getFloats"), count);
  });
}
// As with the other array getters, null means either no values or, in return mode, a failure.
// *count is set to 0 only in the first case, so set it beforehand to tell them apart.
double *clo_getDoubles(const clo_list *list, const char *key, int *count) {
  return entry<double *>(nullptr, [&] {
    checkCount(count, "clo_getDoubles");
    return doubles(findOrFail(list, key, "clo_getDoubles"), count);
  });
}

}  // extern "C"
