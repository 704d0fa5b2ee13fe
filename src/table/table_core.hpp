// What the files of the table unit share: the text and number scanning that
// the table readers and the public standard-string functions both use, and
// the few helpers for sizes, int results and messages.
//
// Every scanning function works on a byte range [s, s + len): the byte at
// s[len] is never read, and "the end of the text" behaves as a NUL character
// would in a std::string.
#pragma once

#include <climits>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace satutil::table::detail {

// ---- scanning (table_io_numbers.cpp) ----

// len minus the number of spaces (code 32) at the end of the range. Inline:
// the readers test every line with it.
inline std::size_t len_trim(const char *s, std::size_t len) noexcept {
  while (len > 0 && s[len - 1] == ' ') --len;
  return len;
}

// Words separated by the six C-locale white-space characters and commas.
std::size_t word_count(const char *s, std::size_t len) noexcept;

// The integer state machine; *last is written only on success. Magnitudes
// beyond 32 bits saturate at INT_MAX / INT_MIN.
int parse_i4(const char *s, std::size_t len, std::size_t *last, bool *error) noexcept;

// The real-number state machine. Its arithmetic is fixed: the mantissa and
// the divisor are built as doubles (m = 10 m + d, q = 10 q), the result is
// ((sign * 10^e) * m) / q; where a step leaves the normal doubles, the
// text's correctly rounded value (see s_to_r8 in table.h).
double parse_r8(const char *s, std::size_t len, std::size_t *lchar, bool *error) noexcept;

// n values, each parsed from where the previous one ended; true on error
// (the failing value is stored as 0). n < 1 is no error.
bool parse_i4vec(const char *s, std::size_t len, int n, int *out) noexcept;
bool parse_r8vec(const char *s, std::size_t len, int n, double *out) noexcept;

// ---- skipped lines (table_skips.cpp) ----

// The skip handler the calling thread set with table_set_skip_handler; a
// read that runs on threads of its own reports through the one of the
// thread that called it.
struct SkipHandler {
  void (*handler)(void *context, int line);
  void *context;
};
SkipHandler skip_handler() noexcept;

// ---- sizes, results and messages ----

// Text positions and counts of std::string can exceed int; the int results
// of the interface saturate rather than wrap.
inline int to_int(std::size_t value) noexcept {
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// m * n elements for sizes that make a table: none negative, fewer than
// 2^31 elements.
inline bool element_count(long long m, long long n, std::size_t *count) noexcept {
  if (m < 0 || n < 0 || m * n > INT_MAX) return false;
  *count = static_cast<std::size_t>(m * n);
  return true;
}

// Every report of this unit is a run of pieces on stderr; a file name is
// written as given, bytes and all (table_io.cpp).
void report(std::initializer_list<std::string_view> pieces) noexcept;

}  // namespace satutil::table::detail
