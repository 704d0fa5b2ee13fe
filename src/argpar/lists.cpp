// List helpers: values cut into token arrays and typed arrays, for the
// callbacks that take lists.
#include <satutil/argpar.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "argpar_common.hpp"

namespace {

using satutil::argpar::detail::is_c_space;
using satutil::argpar::detail::out_stream;

// Cuts text in place and returns pointers into it, so text must be writable and outlive the
// tokens; only the array is allocated. With "," as delimiter, "a,,b" gives "a", an empty token and
// "b". A null text gives no tokens.
char **split(char *text, const char *delims) noexcept {
  size_t slots = 8;
  auto tokens = static_cast<char **>(std::malloc(slots * sizeof(char *)));
  if (tokens == nullptr) return nullptr;
  size_t n = 0;
  if (text != nullptr) {
    const char *cut = delims != nullptr ? delims : "";
    char *start = text;
    for (;;) {
      // One slot stays free for the terminating null.
      if (n + 1 == slots) {
        const size_t grown = slots * 2;
        // An overflowing size takes the same path as a failed realloc, which leaves the old array
        // allocated; hence the free below.
        void *more = grown <= SIZE_MAX / sizeof(char *)
                         ? std::realloc(tokens, grown * sizeof(char *))
                         : nullptr;
        if (more == nullptr) {
          std::fprintf(out_stream(), "Failed to reallocate array of size %lu\n",
                       static_cast<unsigned long>(grown));
          std::free(tokens);
          return nullptr;
        }
        tokens = static_cast<char **>(more);
        slots = grown;
      }
      tokens[n++] = start;
      char *at = std::strpbrk(start, cut);
      if (at == nullptr) break;
      *at = '\0';
      start = at + 1;
    }
  }
  // The growth check before each store keeps this slot available: the eighth token already
  // enlarges the array to 16.
  tokens[n] = nullptr;
  return tokens;
}

// Moves the pointers past leading blanks and ends the tokens earlier within the text. A token of
// blanks becomes empty.
void trim_tokens(char **tokens) noexcept {
  for (char **t = tokens; *t != nullptr; ++t) {
    char *s = *t;
    while (is_c_space(*s)) ++s;
    char *end = s + std::strlen(s);
    while (end > s && is_c_space(end[-1])) --end;
    *end = '\0';
    *t = s;
  }
}

// Converts each trimmed token; an empty one stores `missing`, the array ends
// with `last`. Null when a token does not convert.
template <class T, class Convert>
T *split_values(char *text, const char *delims, T missing, T last, Convert conv) noexcept {
  // The text stays cut up afterwards, even when a conversion fails.
  char **tokens = argpar_split_trim(text, delims);
  if (tokens == nullptr) return nullptr;
  size_t n = 0;
  while (tokens[n] != nullptr) ++n;
  // The bound keeps (n + 1) * sizeof(T) from overflowing; the extra element holds the end mark.
  T *values =
      n < SIZE_MAX / sizeof(T) ? static_cast<T *>(std::malloc((n + 1) * sizeof(T))) : nullptr;
  // Testing values here ends the loop after a failed allocation or conversion.
  for (size_t i = 0; values != nullptr && i < n; ++i) {
    if (tokens[i][0] == '\0') {
      values[i] = missing;
    } else if (!conv(tokens[i], &values[i])) {
      std::free(values);
      values = nullptr;
    }
  }
  if (values != nullptr) values[n] = last;
  // The converted values do not point into the text, so the token array can go; the caller frees
  // the result.
  std::free(tokens);
  return values;
}

}  // namespace

extern "C" char **argpar_split_str(char *text, const char *delims) { return split(text, delims); }

extern "C" char **argpar_split_trim(char *text, const char *delims) {
  char **tokens = split(text, delims);
  if (tokens != nullptr) trim_tokens(tokens);
  return tokens;
}

// "1,,3" yields 1, INT_MAX, 3 and the closing INT_MIN. An item written as INT_MAX reads the same
// as an empty one.
extern "C" int *argpar_split_int(char *text, const char *delims) {
  return split_values<int>(text, delims, INT_MAX, INT_MIN, [](const char *token, int *out) {
    char *end = nullptr;
    errno = 0;
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is 8. Since strtol does not clear errno, it
    // is reset first.
    const long v = std::strtol(token, &end, 0);
    // INT_MIN itself would read as the end of the array.
    if (errno != 0 || *end != '\0' || v <= long(INT_MIN) || v > long(INT_MAX)) return false;
    *out = int(v);
    return true;
  });
}

// Empty items become infinity and a NaN ends the array. Callers must find the end with isnan, as a
// NaN compares unequal even to itself.
extern "C" double *argpar_split_dbl(char *text, const char *delims) {
  return split_values<double>(text, delims, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              [](const char *token, double *out) {
                                char *end = nullptr;
                                errno = 0;
                                // strtod follows the current locale's decimal point; a value out
                                // of range, such as "1e999", sets errno and is refused.
                                const double v = std::strtod(token, &end);
                                // A NaN would read as the end of the array.
                                if (errno != 0 || *end != '\0' || std::isnan(v)) return false;
                                *out = v;
                                return true;
                              });
}
