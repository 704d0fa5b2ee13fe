// The table unit: number parsing, table files, matrix printing and test
// matrices.
#include <satutil/table.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string_view>

#include "table/table_core.hpp"

namespace satutil_table {

namespace {

inline bool is_digit(char c) noexcept { return static_cast<unsigned>(c - '0') < 10u; }
inline bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }
inline bool is_separator(char c) noexcept { return c == ',' || c == ';'; }
inline bool is_exponent(char c) noexcept { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }
inline bool is_white(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Powers of ten that the divisor sequence q = 10 q reaches exactly.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::size_t kExactPowers = sizeof kPow10 / sizeof kPow10[0];

constexpr std::uint64_t kPow10Int[] = {1,      10,      100,      1000,     10000,
                                       100000, 1000000, 10000000, 100000000};

// The mantissa m = 10 m + d in double arithmetic. While the value stays at
// or below 2^53 every step is exact, so an integer gives the very same bits
// faster; past that point the double steps (and their roundings) take over.
class Mantissa {
 public:
  void push(unsigned digit) noexcept {
    // Below kSafe any digit keeps 10 m + d within 2^53; the exact test
    // follows only near the limit.
    if (exact_ < kSafe && !wide_) {
      exact_ = exact_ * 10 + digit;
      return;
    }
    push_slow(digit);
  }
  // A group of k digits at once, while the exact integer certainly holds
  // m * 10^k + digits.
  bool can_take(unsigned k) const noexcept { return !wide_ && exact_ <= kGroupLimit[k]; }
  void push_group(std::uint64_t digits, unsigned k) noexcept {
    exact_ = exact_ * kPow10Int[k] + digits;
  }
  double value() const noexcept { return wide_ ? value_ : static_cast<double>(exact_); }

 private:
  static constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  static constexpr std::uint64_t kSafe = (kExactLimit - 9) / 10 + 1;
  static constexpr std::uint64_t kGroupLimit[] = {
      kExactLimit,
      (kExactLimit - 9) / 10,
      (kExactLimit - 99) / 100,
      (kExactLimit - 999) / 1000,
      (kExactLimit - 9999) / 10000,
      (kExactLimit - 99999) / 100000,
      (kExactLimit - 999999) / 1000000,
      (kExactLimit - 9999999) / 10000000,
      (kExactLimit - 99999999) / 100000000,
  };

  void push_slow(unsigned digit) noexcept {
    if (!wide_) {
      if (exact_ <= (kExactLimit - digit) / 10) {
        exact_ = exact_ * 10 + digit;
        return;
      }
      value_ = static_cast<double>(exact_);
      wide_ = true;
    }
    value_ = 10.0 * value_ + digit;
  }

  std::uint64_t exact_ = 0;
  double value_ = 0.0;
  bool wide_ = false;
};

// Eight bytes of text with s[0] in the lowest byte, whatever the host.
inline std::uint64_t load8(const char *s) noexcept {
  std::uint64_t v;
  std::memcpy(&v, s, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

constexpr std::uint64_t kEightSpaces = 0x2020202020202020u;

// Table columns are right-aligned in wide fields: the spaces before a value
// are skipped eight at a time. Returns the first position from i on that is
// not a space, or the first of fewer than eight bytes left.
inline std::size_t skip_spaces(const char *s, std::size_t i, std::size_t end) noexcept {
  for (; end - i >= 8; i += 8) {
    const std::uint64_t other = load8(s + i) ^ kEightSpaces;
    if (other != 0) return i + static_cast<std::size_t>(__builtin_ctzll(other) / 8);
  }
  return i;
}

// Adds the run of digits at s[i..end) to the mantissa, eight bytes at a
// time while the exact integer certainly holds them, and returns how many
// digits there were. Only the bytes before the first non-digit of a chunk
// are used; carries out of that byte reach later bytes only.
inline std::size_t push_digits(const char *s, std::size_t &i, std::size_t end,
                               Mantissa &mantissa) noexcept {
  const std::size_t start = i;
  while (end - i >= 8) {
    const std::uint64_t v = load8(s + i);
    const std::uint64_t other =
        ((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u;
    const unsigned k = other == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(other) / 8);
    if (k == 0 || !mantissa.can_take(k)) break;
    std::uint64_t digits = v - 0x3030303030303030u;
    if (k < 8) digits = (digits & ((std::uint64_t{1} << (8 * k)) - 1)) << (8 * (8 - k));
    // s[i] is the most significant digit of the group of eight.
    digits = digits * 10 + (digits >> 8);
    digits = (((digits & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
              (((digits >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
             32;
    mantissa.push_group(digits, k);
    i += k;
    if (k < 8) return i - start;
  }
  for (; i < end && is_digit(s[i]); ++i) mantissa.push(static_cast<unsigned>(s[i] - '0'));
  return i - start;
}

// 10 q for each of `digits` decimal digits, starting from q = 1.
double divisor(std::size_t digits) noexcept {
  if (digits < kExactPowers) return kPow10[digits];
  double q = kPow10[kExactPowers - 1];
  for (std::size_t k = kExactPowers - 1; k < digits && std::isfinite(q); ++k) q *= 10.0;
  return q;
}

// Exponent digits past this bound are dropped, which keeps the exponent's
// integers from overflowing: the exponent is then far outside the range of
// a double, or its decimal fraction already has fifteen digits.
constexpr std::int64_t kExponentBound = 1000000000000000;  // 10^15

}  // namespace

std::size_t len_trim(const char *s, std::size_t len) noexcept {
  while (len > 0 && s[len - 1] == ' ') --len;
  return len;
}

std::size_t word_count(const char *s, std::size_t len) noexcept {
  std::size_t count = 0;
  bool gap = true;
  for (std::size_t i = 0; i < len; ++i) {
    if (is_white(s[i]) || s[i] == ',') {
      gap = true;
    } else if (gap) {
      ++count;
      gap = false;
    }
  }
  return count;
}

int parse_i4(const char *s, std::size_t len, std::size_t *last, bool *error) noexcept {
  auto at = [&](std::size_t k) { return k < len ? s[k] : '\0'; };
  std::size_t i = 0;
  bool negative = false;
  while (at(i) == ' ') ++i;
  if (at(i) == '-' || at(i) == '+') {
    negative = at(i) == '-';
    ++i;
    while (at(i) == ' ') ++i;
  }
  if (!is_digit(at(i))) {
    *error = true;
    return 0;
  }
  constexpr std::uint64_t kCap = std::uint64_t{1} << 31;
  std::uint64_t magnitude = 0;
  for (; is_digit(at(i)); ++i)
    magnitude = std::min(kCap, magnitude * 10 + static_cast<unsigned>(at(i) - '0'));
  *last = i;
  *error = false;
  if (negative) return magnitude >= kCap ? INT_MIN : -static_cast<int>(magnitude);
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

// States, named by what has been read: 1 nothing, 2 sign, 3 integer digits,
// 4 decimal point, 5 decimal digits, 6 exponent letter, 7 exponent sign,
// 8 exponent digits, 9 decimal point in the exponent, 10 its digits,
// 11 a blank after the number. Each label handles the character at s[i];
// `ended` stops before it, `consumed` stops after a separator, `passed`
// ran out of (trimmed) text.
double parse_r8(const char *s, std::size_t len, std::size_t *lchar, bool *error) noexcept {
  const std::size_t nchar = len_trim(s, len);
  *error = false;
  if (nchar == 0) {
    // The one character examined is the end of the text or a blank: no number.
    *lchar = 0;
    *error = true;
    return 0.0;
  }
  std::size_t i = 0;
  int state = 1;
  double sign = 1.0;
  Mantissa mantissa;
  std::size_t decimals = 0;
  std::int64_t exponent_sign = 1, exponent = 0, exponent_divisor = 1;
  char c;

#define SATUTIL_NEXT_OR_PASS(st) \
  state = st;                    \
  if (i == nchar) goto passed;   \
  c = s[i]

state1:
  i = skip_spaces(s, i, nchar);
  SATUTIL_NEXT_OR_PASS(1);
  if (is_blank(c) || is_separator(c)) {
    ++i;
    goto state1;
  }
  if (c == '-' || c == '+') {
    if (c == '-') sign = -1.0;
    ++i;
    goto state2;
  }
  if (c == '.') {
    ++i;
    goto state4;
  }
  if (is_exponent(c)) {
    ++i;
    goto state6;
  }
  if (is_digit(c)) goto state3;
  goto ended;
state2:
  SATUTIL_NEXT_OR_PASS(2);
  if (is_blank(c)) {
    ++i;
    goto state2;
  }
  if (is_separator(c)) goto consumed;
  if (c == '.') {
    ++i;
    goto state4;
  }
  if (is_exponent(c)) {
    ++i;
    goto state6;
  }
  if (is_digit(c)) goto state3;
  goto ended;
state3:
  state = 3;
  push_digits(s, i, nchar, mantissa);
  SATUTIL_NEXT_OR_PASS(3);
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  if (c == '.') {
    ++i;
    goto state4;
  }
  if (is_exponent(c)) {
    ++i;
    goto state6;
  }
  goto ended;
state4:
  SATUTIL_NEXT_OR_PASS(4);
  if (is_digit(c)) goto state5;
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  if (is_exponent(c)) {
    ++i;
    goto state6;
  }
  goto ended;
state5:
  state = 5;
  decimals += push_digits(s, i, nchar, mantissa);
  SATUTIL_NEXT_OR_PASS(5);
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  if (is_exponent(c)) {
    ++i;
    goto state6;
  }
  goto ended;
state6:
  SATUTIL_NEXT_OR_PASS(6);
  if (is_separator(c)) goto consumed;
  if (c == '-' || c == '+') {
    if (c == '-') exponent_sign = -1;
    ++i;
    goto state7;
  }
  if (c == '.') {
    ++i;
    goto state9;
  }
  if (is_digit(c)) goto state8;
  goto ended;  // a blank here is an error at once: state 6 fails the test below
state7:
  SATUTIL_NEXT_OR_PASS(7);
  if (is_separator(c)) goto consumed;
  if (c == '.') {
    ++i;
    goto state9;
  }
  if (is_digit(c)) goto state8;
  goto ended;
state8:
  state = 8;
  for (; i < nchar && is_digit(s[i]); ++i)
    if (exponent < kExponentBound) exponent = 10 * exponent + (s[i] - '0');
  SATUTIL_NEXT_OR_PASS(8);
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  if (c == '.') {
    ++i;
    goto state9;
  }
  goto ended;
state9:
  SATUTIL_NEXT_OR_PASS(9);
  if (is_digit(c)) goto state10;
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  goto ended;
state10:
  state = 10;
  for (; i < nchar && is_digit(s[i]); ++i) {
    if (exponent < kExponentBound && exponent_divisor < kExponentBound) {
      exponent = 10 * exponent + (s[i] - '0');
      exponent_divisor *= 10;
    }
  }
  SATUTIL_NEXT_OR_PASS(10);
  if (is_blank(c)) {
    ++i;
    goto state11;
  }
  if (is_separator(c)) goto consumed;
  goto ended;
state11:
  state = 11;
  i = skip_spaces(s, i, nchar);
  while (i < nchar && is_blank(s[i])) ++i;
  SATUTIL_NEXT_OR_PASS(11);
  if (is_separator(c)) goto consumed;
  goto ended;
#undef SATUTIL_NEXT_OR_PASS

passed:
  *lchar = nchar;
  goto check;
ended:
  *lchar = i;
check:
  if (state == 1 || state == 2 || state == 6 || state == 7) {
    *error = true;
    return 0.0;
  }
  goto value;
consumed:
  // A separator ends the number successfully whatever was read.
  *lchar = i + 1;
value:
  double power = 1.0;
  if (exponent != 0) {
    const double e = static_cast<double>(exponent_sign * exponent);
    power = exponent_divisor == 1 ? std::pow(10.0, e)
                                  : std::pow(10.0, e / static_cast<double>(exponent_divisor));
  }
  return ((sign * power) * mantissa.value()) / divisor(decimals);
}

namespace {

template <class T, T (*Parse)(const char *, std::size_t, std::size_t *, bool *) noexcept>
bool parse_vector(const char *s, std::size_t len, int n, T *out) noexcept {
  std::size_t begin = 0;
  for (int k = 0; k < n; ++k) {
    std::size_t used = 0;
    bool error = false;
    out[k] = Parse(s + begin, len - begin, &used, &error);
    if (error) return true;
    begin += used;
  }
  return false;
}

}  // namespace

bool parse_i4vec(const char *s, std::size_t len, int n, int *out) noexcept {
  return parse_vector<int, parse_i4>(s, len, n, out);
}

bool parse_r8vec(const char *s, std::size_t len, int n, double *out) noexcept {
  return parse_vector<double, parse_r8>(s, len, n, out);
}

}  // namespace satutil_table

using satutil_table::len_trim;

namespace {

// ---- shared helpers ----

// Text positions and counts of std::string can exceed int; the int results
// of the interface saturate rather than wrap.
inline int to_int(std::size_t value) noexcept {
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Every report of this unit is a run of pieces on stderr; the file name is
// written as given, bytes and all.
void report(std::initializer_list<std::string_view> pieces) noexcept {
  for (std::string_view piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stderr);
}

// m * n elements for sizes that make a table: none negative, fewer than
// 2^31 elements.
bool element_count(long long m, long long n, std::size_t *count) noexcept {
  if (m < 0 || n < 0 || m * n > INT_MAX) return false;
  *count = static_cast<std::size_t>(m * n);
  return true;
}

struct FileCloser {
  void operator()(std::FILE *f) const noexcept {
    std::fclose(f);
  }  // a failed close is of no consequence
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Line feed separated lines of a file, read in large blocks into one buffer
// that grows only for a line longer than it. A last line without its line
// feed is a line like any other.
class LineReader {
 public:
  explicit LineReader(std::FILE *file) noexcept : file_(file) {
    // Whole blocks go straight into our buffer; stdio's own would be a
    // second copy of every byte.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next line, without its line feed; false at the end of the file or
  // when memory for a long line runs out (failed() tells which).
  bool next(std::string_view *line) noexcept {
    for (;;) {
      if (begin_ < end_) {
        const char *start = buffer_ + begin_;
        const void *feed = std::memchr(buffer_ + scanned_, '\n', end_ - scanned_);
        if (feed != nullptr) {
          const char *stop = static_cast<const char *>(feed);
          *line = std::string_view(start, static_cast<std::size_t>(stop - start));
          begin_ = scanned_ = static_cast<std::size_t>(stop - buffer_) + 1;
          return true;
        }
        scanned_ = end_;
        if (at_end_) {
          *line = std::string_view(start, end_ - begin_);
          begin_ = scanned_ = end_;
          return true;
        }
      }
      if (at_end_ || !refill()) return false;
    }
  }
  bool failed() const noexcept { return failed_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;

  bool refill() noexcept {
    const std::size_t rest = end_ - begin_;
    if (begin_ > 0) {
      std::memmove(buffer_, buffer_ + begin_, rest);
      scanned_ -= begin_;
      begin_ = 0;
      end_ = rest;
    }
    if (end_ == capacity_) {
      const std::size_t grown = capacity_ == 0 ? kBlock : capacity_ * 2;
      void *bigger = grown > capacity_ ? std::realloc(buffer_, grown) : nullptr;
      if (bigger == nullptr) {
        failed_ = true;
        return false;
      }
      buffer_ = static_cast<char *>(bigger);
      capacity_ = grown;
    }
    const std::size_t got = std::fread(buffer_ + end_, 1, capacity_ - end_, file_);
    // A read error ends the file as the end of the file does.
    if (got == 0) at_end_ = true;
    end_ += got;
    return true;
  }

  std::FILE *file_;
  char *buffer_ = nullptr;
  std::size_t capacity_ = 0, begin_ = 0, end_ = 0, scanned_ = 0;
  bool at_end_ = false, failed_ = false;
};

inline bool is_comment(std::string_view line) noexcept {
  return !line.empty() && (line[0] == '#' || line[0] == '!' || line[0] == '/');
}
inline bool is_data(std::string_view line) noexcept {
  return !is_comment(line) && len_trim(line.data(), line.size()) > 0;
}

// ---- counting ----

int count_columns(const std::string &file_name) noexcept {
  File file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    report({"\n", "FILE_COLUMN_COUNT - Fatal error!\n", "  Could not open the file:\n", "  \"",
            file_name, "\"\n"});
    return -1;
  }
  LineReader reader(file.get());
  std::string_view line;
  while (reader.next(&line))
    if (is_data(line)) return to_int(satutil_table::word_count(line.data(), line.size()));
  if (reader.failed()) return -1;
  report(
      {"\n", "FILE_COLUMN_COUNT - Warning!\n", "  The file does not seem to contain any data.\n"});
  return -1;
}

int count_rows(const std::string &file_name) noexcept {
  File file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    report({"\n", "FILE_ROW_COUNT - Fatal error!\n", "  Could not open the input file: \"",
            file_name, "\"\n"});
    return -1;
  }
  LineReader reader(file.get());
  std::string_view line;
  std::size_t rows = 0;
  while (reader.next(&line))
    if (is_data(line)) ++rows;
  if (reader.failed()) return -1;
  return to_int(rows);
}

void read_header(const std::string &file_name, int &m, int &n, const char *heading) noexcept {
  m = count_columns(file_name);
  if (m <= 0) {
    report({"\n", heading, "  FILE_COLUMN_COUNT failed.\n"});
    n = -1;
    return;
  }
  n = count_rows(file_name);
  if (n <= 0) report({"\n", heading, "  FILE_ROW_COUNT failed.\n"});
}

// ---- reading ----

// A parsed double as the nearest float, overflowing to infinity as IEEE
// arithmetic does (a plain conversion of an out-of-range value is undefined).
float nearest_float(double v) noexcept {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  // Half an ulp above FLT_MAX is where rounding reaches infinity.
  constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
  if (v >= kOverflow) return HUGE_VALF;
  if (v <= -kOverflow) return -HUGE_VALF;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

inline double store_as(double v, double *) noexcept { return v; }
inline float store_as(double v, float *) noexcept { return nearest_float(v); }
inline int store_as(int v, int *) noexcept { return v; }

template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_data(const std::string &file_name, int m, int n, const char *heading) noexcept {
  File file(std::fopen(file_name.c_str(), "r"));
  if (!file) {
    report({"\n", heading, "  Could not open the input file: \"", file_name, "\"\n"});
    return nullptr;
  }
  std::size_t count = 0;
  if (m < 1 || !element_count(m, n, &count)) return nullptr;
  std::unique_ptr<Elem[]> table(new (std::nothrow) Elem[count]);
  std::unique_ptr<Value[]> values(new (std::nothrow) Value[static_cast<std::size_t>(m)]);
  if (!table || !values) return nullptr;

  const auto rows = static_cast<std::size_t>(n);
  std::size_t j = 0;
  LineReader reader(file.get());
  std::string_view line;
  while (j < rows && reader.next(&line)) {
    if (!is_data(line) || Parse(line.data(), line.size(), m, values.get())) continue;
    for (int i = 0; i < m; ++i)
      table[static_cast<std::size_t>(i) * rows + j] =
          store_as(values[i], static_cast<Elem *>(nullptr));
    ++j;
  }
  if (reader.failed()) return nullptr;
  // Rows no line filled read as zeros rather than as whatever the heap held.
  for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
    Elem *column = table.get() + i * rows;
    std::fill(column + j, column + rows, Elem{});
  }
  return table.release();
}

// ---- writing ----

template <class T, class Put>
void write_table(const std::string &file_name, int m, int n, const T *table, const char *heading,
                 Put put) noexcept {
  File file(std::fopen(file_name.c_str(), "w"));
  if (!file) {
    report({"\n", heading, "  Could not open the output file.\n"});
    return;
  }
  for (long long j = 0; j < n; ++j) {
    for (long long i = 0; i < m; ++i) put(file.get(), table[j * m + i]);
    std::fputc('\n', file.get());
  }
}

// Exceptions never leave through the C layer: building the std::string is
// the only thing that can throw.
template <class R, class F>
R guarded(R fallback, F f) noexcept {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

}  // namespace

// ---- table files: standard-string layer ----

int file_column_count(std::string file_name) { return count_columns(file_name); }
int file_row_count(std::string file_name) { return count_rows(file_name); }

void r8mat_header_read(std::string file_name, int &m, int &n) {
  read_header(file_name, m, n, "R8MAT_HEADER_READ - Fatal error!\n");
}
void i4mat_header_read(std::string file_name, int &m, int &n) {
  read_header(file_name, m, n, "I4MAT_HEADER_READ - Fatal error!\n");
}

double *r8mat_data_read(std::string file_name, int m, int n) {
  return read_data<double, double, satutil_table::parse_r8vec>(file_name, m, n,
                                                               "R8MAT_DATA_READ - Fatal error!\n");
}
int *i4mat_data_read(std::string file_name, int m, int n) {
  return read_data<int, int, satutil_table::parse_i4vec>(file_name, m, n,
                                                         "I4MAT_DATA_READ - Fatal error!\n");
}
// The float reader has always shared the double reader's heading.
float *r4mat_data_read(std::string file_name, int m, int n) {
  return read_data<float, double, satutil_table::parse_r8vec>(file_name, m, n,
                                                              "R8MAT_DATA_READ - Fatal error!\n");
}

double *r8mat_read(std::string file_name, int &m, int &n) {
  r8mat_header_read(file_name, m, n);
  return r8mat_data_read(file_name, m, n);
}
int *i4mat_read(std::string file_name, int &m, int &n) {
  i4mat_header_read(file_name, m, n);
  return i4mat_data_read(file_name, m, n);
}

void r8mat_write(std::string file_name, int m, int n, const double *table) {
  write_table(file_name, m, n, table, "R8MAT_WRITE - Fatal error!\n",
              [](std::FILE *f, double v) { std::fprintf(f, "  %24.16g", v); });
}
void i4mat_write(std::string file_name, int m, int n, const int *table) {
  write_table(file_name, m, n, table, "I4MAT_WRITE - Fatal error!\n",
              [](std::FILE *f, int v) { std::fprintf(f, "  %10d", v); });
}

// ---- table files: C layer ----

extern "C" int table_column_count(const char *file_name) {
  return guarded(-1, [&] { return file_column_count(file_name); });
}
extern "C" int table_row_count(const char *file_name) {
  return guarded(-1, [&] { return file_row_count(file_name); });
}
extern "C" double *table_read_r8(const char *file_name, int m, int n) {
  return guarded<double *>(nullptr, [&] { return r8mat_data_read(file_name, m, n); });
}
extern "C" int *table_read_i4(const char *file_name, int m, int n) {
  return guarded<int *>(nullptr, [&] { return i4mat_data_read(file_name, m, n); });
}
extern "C" float *table_read_r4(const char *file_name, int m, int n) {
  return guarded<float *>(nullptr, [&] { return r4mat_data_read(file_name, m, n); });
}
extern "C" void table_free_r8(double *table) { delete[] table; }
extern "C" void table_free_i4(int *table) { delete[] table; }
extern "C" void table_free_r4(float *table) { delete[] table; }

// ---- matrix printing ----

namespace {

void print_title(const std::string &title) {
  if (len_trim(title.data(), title.size()) > 0) std::cout << "\n" << title << "\n";
}

// The two block printers differ only in these widths.
struct BlockLayout {
  int columns;             // columns per block
  const char *heading;     // start of the column heading line
  int number_width;        // width of each column number
  const char *number_gap;  // what follows each column number
  int entry_width;         // width of each entry
};
constexpr BlockLayout kIntegerLayout = {10, "  Col: ", 6, "  ", 6};
constexpr BlockLayout kRealLayout = {5, "  Col:    ", 7, "       ", 12};

// Sizes and indices are widened so that no block step or index overflows.
template <class T>
void print_blocks(const BlockLayout &layout, int m, int n, const T *a, int ilo, int jlo, int ihi,
                  int jhi, const std::string &title) {
  print_title(title);
  const long long first_row = std::max(ilo, 1), last_row = std::min(ihi, m);
  // A column below 1 has no entry to show; the blocks start at column 1.
  for (long long j2lo = std::max(jlo, 1); j2lo <= jhi; j2lo += layout.columns) {
    const long long j2hi = std::min(
        {j2lo + layout.columns - 1, static_cast<long long>(n), static_cast<long long>(jhi)});
    std::cout << "\n" << layout.heading;
    for (long long j = j2lo; j <= j2hi; ++j)
      std::cout << std::setw(layout.number_width) << j << layout.number_gap;
    std::cout << "\n"
              << "  Row\n"
              << "  ---\n";
    for (long long i = first_row; i <= last_row; ++i) {
      std::cout << std::setw(5) << i << "  ";
      for (long long j = j2lo; j <= j2hi; ++j)
        std::cout << std::setw(layout.entry_width) << a[(i - 1) + (j - 1) * m] << "  ";
      std::cout << "\n";
    }
  }
}

}  // namespace

void i4mat_print_some(int m, int n, const int *a, int ilo, int jlo, int ihi, int jhi,
                      std::string title) {
  print_blocks(kIntegerLayout, m, n, a, ilo, jlo, ihi, jhi, title);
}
void r8mat_print_some(int m, int n, const double *a, int ilo, int jlo, int ihi, int jhi,
                      std::string title) {
  print_blocks(kRealLayout, m, n, a, ilo, jlo, ihi, jhi, title);
}
void i4mat_print(int m, int n, const int *a, std::string title) {
  i4mat_print_some(m, n, a, 1, 1, m, n, title);
}
void r8mat_print(int m, int n, const double *a, std::string title) {
  r8mat_print_some(m, n, a, 1, 1, m, n, title);
}

void r8mat_transpose_print_some(int m, int n, const double *a, int ilo, int jlo, int ihi, int jhi,
                                std::string title) {
  print_title(title);
  const long long i2lo0 = std::max(ilo, 1), i2hi0 = std::min(m, ihi);
  const long long first_column = std::max(jlo, 1), last_column = std::min(n, jhi);
  for (long long i2lo = i2lo0; i2lo <= i2hi0; i2lo += 5) {
    const long long i2hi =
        std::min({i2lo + 4, static_cast<long long>(m), static_cast<long long>(ihi)});
    std::cout << "\n"
              << "  Row: ";
    for (long long i = i2lo; i <= i2hi; ++i) std::cout << std::setw(7) << i << "       ";
    std::cout << "\n"
              << "  Col\n";
    for (long long j = first_column; j <= last_column; ++j) {
      std::cout << std::setw(5) << j << " ";
      for (long long i = i2lo; i <= i2hi; ++i)
        std::cout << std::setw(14) << a[(i - 1) + (j - 1) * m];
      std::cout << "\n";
    }
  }
}
void r8mat_transpose_print(int m, int n, const double *a, std::string title) {
  r8mat_transpose_print_some(m, n, a, 1, 1, m, n, title);
}

// ---- test matrices ----

namespace {

template <class T>
T *new_matrix(long long m, long long n) noexcept {
  std::size_t count = 0;
  if (!element_count(m, n, &count)) return nullptr;
  return new (std::nothrow) T[count];
}

// fac * i + j stays below 10 * m * n < 2^35, far inside 64 bits.
inline int indicator_value(long long v, int *) noexcept {
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
inline double indicator_value(long long v, double *) noexcept { return static_cast<double>(v); }

template <class T>
T *indicator(int m, int n) noexcept {
  T *a = new_matrix<T>(m, n);
  if (a == nullptr) return nullptr;
  const auto fac = static_cast<long long>(std::pow(10.0, i4_log_10(n) + 1));
  for (long long i = 1; i <= m; ++i)
    for (long long j = 1; j <= n; ++j)
      a[(i - 1) + (j - 1) * m] = indicator_value(fac * i + j, static_cast<T *>(nullptr));
  return a;
}

}  // namespace

int *i4mat_indicator(int m, int n) { return indicator<int>(m, n); }
double *r8mat_indicator(int m, int n) { return indicator<double>(m, n); }

int *i4mat_border_add(int m, int n, const int *table) {
  if (m < 0 || n < 0) return nullptr;
  const long long rows = m + 2LL, columns = n + 2LL;
  int *b = new_matrix<int>(rows, columns);
  if (b == nullptr) return nullptr;
  for (long long j = 0; j < columns; ++j)
    for (long long i = 0; i < rows; ++i)
      b[i + j * rows] = (i == 0 || i == rows - 1 || j == 0 || j == columns - 1)
                            ? 0
                            : table[(i - 1) + (j - 1) * m];
  return b;
}

int *i4mat_border_cut(int m, int n, const int *table) {
  if (m <= 2 || n <= 2) return nullptr;
  const long long rows = m - 2LL, columns = n - 2LL;
  int *b = new_matrix<int>(rows, columns);
  if (b == nullptr) return nullptr;
  for (long long j = 0; j < columns; ++j) std::copy_n(table + 1 + (j + 1) * m, rows, b + j * rows);
  return b;
}

double *r8mat_uniform_01(int m, int n, int *seed) {
  if (*seed == 0) {
    report({"\n", "R8MAT_UNIFORM_01 - Fatal error!\n", "  Input value of SEED = 0.\n"});
    std::exit(1);
  }
  double *r = new_matrix<double>(m, n);
  if (r == nullptr) return nullptr;
  for (long long j = 0; j < n; ++j) {
    int s = *seed;
    for (long long i = 0; i < m; ++i) {
      // Schrage's method: 16807 * s mod (2^31 - 1) without leaving 32 bits
      // (127773 and 2836 are the quotient and remainder of 2^31 - 1 by 16807).
      const int k = s / 127773;
      s = 16807 * (s - k * 127773) - k * 2836;
      if (s < 0) s += 2147483647;
      r[i + j * m] = s * 4.656612875E-10;
    }
    *seed = s;
  }
  return r;
}

// ---- texts and numbers ----

int s_len_trim(std::string s) { return to_int(len_trim(s.data(), s.size())); }
int s_word_count(std::string s) { return to_int(satutil_table::word_count(s.data(), s.size())); }

int s_to_i4(std::string s, int &last, bool &error) {
  std::size_t used = 0;
  const int value = satutil_table::parse_i4(s.data(), s.size(), &used, &error);
  if (!error) last = to_int(used);
  return value;
}

bool s_to_i4vec(std::string s, int n, int *ivec) {
  return satutil_table::parse_i4vec(s.data(), s.size(), n, ivec);
}

double s_to_r8(std::string s, int &lchar, bool &error) {
  std::size_t used = 0;
  const double value = satutil_table::parse_r8(s.data(), s.size(), &used, &error);
  lchar = to_int(used);
  return value;
}

bool s_to_r8vec(std::string s, int n, double *rvec) {
  return satutil_table::parse_r8vec(s.data(), s.size(), n, rvec);
}

char ch_cap(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool ch_eqi(char c1, char c2) { return ch_cap(c1) == ch_cap(c2); }
int ch_to_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return c == ' ' ? 0 : -1;
}

int i4_log_10(int i) {
  // Compared on the side of i's own sign: the most negative integer has no
  // positive counterpart.
  static constexpr int kPowers[] = {10,      100,      1000,      10000,     100000,
                                    1000000, 10000000, 100000000, 1000000000};
  int digits = 0;
  for (int p : kPowers)
    if (i >= p || i <= -p) ++digits;
  return digits;
}

int i4_max(int i1, int i2) { return i1 > i2 ? i1 : i2; }
int i4_min(int i1, int i2) { return i1 < i2 ? i1 : i2; }

void timestamp() {
  static char time_buffer[40];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr ||
      std::strftime(time_buffer, sizeof time_buffer, "%d %B %Y %I:%M:%S %p", &local) == 0)
    time_buffer[0] = '\0';
  std::printf("%s\n", time_buffer);
}
