// The table unit's number parsers and word counting: the scanners the table
// readers use, and the public standard-string forms over them.
#include <satutil/table.h>

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "table/table_core.hpp"

namespace satutil::table::detail {

namespace {

inline bool is_digit(char c) noexcept { return static_cast<unsigned>(c - '0') < 10u; }
// The six white-space characters of the C locale, whatever locale the program
// has set: a table file counts its words the same everywhere (the options
// subsystem, by contrast, follows the locale).
inline bool is_c_locale_space(char c) noexcept {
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

// pow(10, e) for whole exponents: the ones written doubles carry are taken
// from a table that pow itself filled once, so every result keeps its bits
// at a fraction of the cost.
double power_of_ten(std::int64_t e) noexcept {
  constexpr std::int64_t kCached = 350;
  static const auto cached = [] {
    std::array<double, 2 * kCached + 1> t{};
    for (std::int64_t k = -kCached; k <= kCached; ++k)
      t[static_cast<std::size_t>(k + kCached)] = std::pow(10.0, static_cast<double>(k));
    return t;
  }();
  if (e >= -kCached && e <= kCached) return cached[static_cast<std::size_t>(e + kCached)];
  return std::pow(10.0, static_cast<double>(e));
}

// Exponent digits past this bound are dropped, which keeps the exponent's
// integers from overflowing: the exponent is then far outside the range of
// a double, or its decimal fraction already has fifteen digits.
constexpr std::int64_t kExponentBound = 1000000000000000;  // 10^15

}  // namespace

std::size_t word_count(const char *s, std::size_t len) noexcept {
  std::size_t count = 0;
  bool gap = true;
  for (std::size_t i = 0; i < len; ++i) {
    if (is_c_locale_space(s[i]) || s[i] == ',') {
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

namespace {

// What a character is to the real-number grammar.
enum class Kind : std::uint8_t { blank, separator, sign, point, exponent, digit, other };
constexpr std::size_t kKinds = 7;

constexpr Kind kind_of_byte(unsigned char c) noexcept {
  if (c == ' ' || c == '\t') return Kind::blank;
  if (c == ',' || c == ';') return Kind::separator;
  if (c == '-' || c == '+') return Kind::sign;
  if (c == '.') return Kind::point;
  if (c == 'e' || c == 'E' || c == 'd' || c == 'D') return Kind::exponent;
  if (c >= '0' && c <= '9') return Kind::digit;
  return Kind::other;
}
struct KindTable {
  Kind of[256];
};
constexpr KindTable make_kind_table() noexcept {
  KindTable t{};
  for (unsigned c = 0; c < 256; ++c) t.of[c] = kind_of_byte(static_cast<unsigned char>(c));
  return t;
}
constexpr KindTable kKind = make_kind_table();

inline Kind kind_of(char c) noexcept { return kKind.of[static_cast<unsigned char>(c)]; }

// The states are named by what has been read last. The two values after
// them are not states but what a character does instead of moving to one:
// `end` ends the number before the character, `separator` ends it after the
// character (a comma or semicolon), whatever had been read.
enum class State : std::uint8_t {
  start,         // nothing
  sign,          // a sign (blanks may follow it)
  integer,       // integer digits
  point,         // a decimal point, no decimal digit yet
  fraction,      // decimal digits
  exp,           // an exponent letter
  exp_sign,      // the exponent's sign
  exp_integer,   // exponent digits
  exp_point,     // a decimal point in the exponent
  exp_fraction,  // the exponent's decimal digits
  after,         // a blank after the number
  end,           // (end and separator come last: the scanner tests >= end)
  separator,
};
constexpr std::size_t kStates = 11;
using S = State;

// The grammar: the state that each kind of character leads to from each
// state (rows: the state; columns: the kind of character). A blank right
// after an exponent letter or its sign ends the number, which then fails
// for want of exponent digits.
// clang-format off
constexpr State kNext[kStates][kKinds] = {
  //                  blank      separator     sign         point         exponent  digit            other
  /* start        */ {S::start, S::start,     S::sign,     S::point,     S::exp,   S::integer,      S::end},
  /* sign         */ {S::sign,  S::separator, S::end,      S::point,     S::exp,   S::integer,      S::end},
  /* integer      */ {S::after, S::separator, S::end,      S::point,     S::exp,   S::integer,      S::end},
  /* point        */ {S::after, S::separator, S::end,      S::end,       S::exp,   S::fraction,     S::end},
  /* fraction     */ {S::after, S::separator, S::end,      S::end,       S::exp,   S::fraction,     S::end},
  /* exp          */ {S::end,   S::separator, S::exp_sign, S::exp_point, S::end,   S::exp_integer,  S::end},
  /* exp_sign     */ {S::end,   S::separator, S::end,      S::exp_point, S::end,   S::exp_integer,  S::end},
  /* exp_integer  */ {S::after, S::separator, S::end,      S::exp_point, S::end,   S::exp_integer,  S::end},
  /* exp_point    */ {S::after, S::separator, S::end,      S::end,       S::end,   S::exp_fraction, S::end},
  /* exp_fraction */ {S::after, S::separator, S::end,      S::end,       S::end,   S::exp_fraction, S::end},
  /* after        */ {S::after, S::separator, S::end,      S::end,       S::end,   S::end,          S::end},
};
// clang-format on

// The states in which the number is not complete: no digit, or an
// exponent letter without exponent digits.
inline bool incomplete(State state) noexcept {
  constexpr unsigned kIncomplete =
      1u << static_cast<unsigned>(State::start) | 1u << static_cast<unsigned>(State::sign) |
      1u << static_cast<unsigned>(State::exp) | 1u << static_cast<unsigned>(State::exp_sign);
  return (kIncomplete >> static_cast<unsigned>(state)) & 1u;
}

// Neither zero, subnormal, infinite nor NaN.
inline bool is_normal(double x) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return ((bits >> 52) & 0x7ffu) - 1u < 0x7feu;
}

// The significant digits of a mantissa, as the text writes them, for a
// correctly rounded reading: 800 digits decide the rounding of any double
// (a halfway point has at most 767), and a 1 after them stands for any
// nonzero digits dropped.
class Digits {
 public:
  static constexpr std::size_t kKept = 800;

  // The mantissa of the number in s[0, end): past the blanks, separators
  // and sign before it, digits with at most one point among them.
  Digits(const char *s, std::size_t end) noexcept {
    std::size_t i = 0;
    while (i < end && (kind_of(s[i]) == Kind::blank || kind_of(s[i]) == Kind::separator ||
                       kind_of(s[i]) == Kind::sign))
      ++i;
    bool point = false;
    for (; i < end; ++i) {
      if (s[i] == '.' && !point) {
        point = true;
        continue;
      }
      if (!is_digit(s[i])) break;
      if (point) --place_;
      if (count_ == 0 && s[i] == '0') continue;
      if (count_ < kKept) {
        text_[count_++] = s[i];
      } else {
        ++place_;
        dropped_nonzero_ = dropped_nonzero_ || s[i] != '0';
      }
    }
    if (dropped_nonzero_) {
      text_[count_++] = '1';
      --place_;
    }
  }

  // The correctly rounded value of digits x 10^(place + shift), 0 or
  // infinite beyond the range of the doubles.
  double value(std::int64_t shift) const noexcept { return read(text_, count_, place_ + shift); }

  // The value scaled into [1, 10), and the power of ten of its first digit.
  double leading(std::int64_t shift, std::int64_t *first) const noexcept {
    *first = place_ + shift + static_cast<std::int64_t>(count_) - 1;
    return read(text_, count_, 1 - static_cast<std::int64_t>(count_));
  }

  // Whether digits x 10^(place + shift), above DBL_MAX, exceed it by less
  // than one unit of the last written digit, with the first digit in the
  // place of DBL_MAX's first (10^308). Not when digits were dropped: the
  // last one kept is then far below that of DBL_MAX's units.
  bool rounds_dbl_max_up(std::int64_t shift) const noexcept {
    const std::int64_t last = place_ + shift;
    if (dropped_nonzero_ || last + static_cast<std::int64_t>(count_) - 1 != 308) return false;
    // One unit less in the last place, compared with DBL_MAX's digits.
    char less[kKept];
    std::memcpy(less, text_, count_);
    std::size_t k = count_;
    while (less[--k] == '0') less[k] = '9';
    --less[k];
    static constexpr char kMax[] =
        "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
        "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
        "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
        "168738177180919299881250404026184124858368";
    static_assert(sizeof kMax - 1 == 309, "DBL_MAX has 309 digits");
    for (std::size_t j = 0; j < std::max(count_, sizeof kMax - 1); ++j) {
      const char a = j < count_ ? less[j] : '0';
      const char b = j < sizeof kMax - 1 ? kMax[j] : '0';
      if (a != b) return a < b;
    }
    return false;
  }

  // The correctly rounded value of the n digits d x 10^e.
  static double read(const char *d, std::size_t n, std::int64_t e) noexcept {
    char text[kKept + 32];
    std::memcpy(text, d, n);
    text[n] = 'e';
    const auto written = std::to_chars(text + n + 1, text + sizeof text, e);
    double value = 0.0;
    fast_float::from_chars(text, written.ptr, value);
    return value;
  }

 private:
  char text_[kKept + 1];
  std::size_t count_ = 0;
  std::int64_t place_ = 0;  // the power of ten of the last digit kept
  bool dropped_nonzero_ = false;
};

// The magnitude of the number in s[0, end) with the exponent e / divisor
// (a mantissa other than zero). For a whole exponent its correctly rounded
// value, a text just above DBL_MAX (as a writer that rounds DBL_MAX up to
// fewer digits writes it) giving DBL_MAX. For an exponent with decimals,
// 10^f is the one rounded step: the mantissa is read into [1, 10),
// multiplied by 10^(f - n) for the whole n below f, and that product's
// exact decimal value read correctly rounded at 10^n. Out of line and
// given values only, so that the scanner's loop keeps the number in
// registers.
[[gnu::cold, gnu::noinline]] double beyond_range(const char *s, std::size_t end, std::int64_t e,
                                                 std::int64_t divisor) noexcept {
  const Digits digits(s, end);
  if (divisor == 1) {
    const double magnitude = digits.value(e);
    return std::isinf(magnitude) && digits.rounds_dbl_max_up(e) ? DBL_MAX : magnitude;
  }
  // e / divisor = whole + part / divisor with 0 <= part < divisor
  std::int64_t whole = e / divisor, part = e % divisor;
  if (part < 0) {
    whole -= 1;
    part += divisor;
  }
  std::int64_t first = 0;
  const double scaled = digits.leading(whole, &first) *
                        std::pow(10.0, static_cast<double>(part) / static_cast<double>(divisor));
  // scaled lies in [1, 100): 60 decimals write it exactly.
  char text[128];
  const auto written =
      std::to_chars(text, text + sizeof text, scaled, std::chars_format::fixed, 60);
  std::size_t n = 0;
  for (const char *p = text; p < written.ptr; ++p)
    if (*p != '.') text[n++] = *p;
  return Digits::read(text, n, first - 60);
}

// What has been read of one number, and its value by the fixed arithmetic.
struct Number {
  double sign = 1.0;
  Mantissa mantissa;
  std::size_t decimals = 0;
  std::int64_t exponent_sign = 1, exponent = 0, exponent_divisor = 1;

  void exponent_digit(unsigned digit) noexcept {
    if (exponent < kExponentBound) exponent = 10 * exponent + digit;
  }
  void exponent_decimal(unsigned digit) noexcept {
    if (exponent < kExponentBound && exponent_divisor < kExponentBound) {
      exponent = 10 * exponent + digit;
      exponent_divisor *= 10;
    }
  }

  // The fixed arithmetic, where its steps keep within the normal doubles;
  // past them (an overflow, an underflow, a subnormal power or result) the
  // value the text denotes (beyond_range). The number is s[0, end).
  double value(const char *s, std::size_t end) const noexcept {
    double power = 1.0;
    bool normal_power = true;
    if (exponent != 0) {
      const std::int64_t e = exponent_sign * exponent;
      power = exponent_divisor == 1
                  ? power_of_ten(e)
                  : std::pow(10.0, static_cast<double>(e) / static_cast<double>(exponent_divisor));
      normal_power = is_normal(power);
    }
    const double result = ((sign * power) * mantissa.value()) / divisor(decimals);
    // A normal result had no overflow or underflow in its last two steps (the
    // divisor is at least 1); a subnormal power is the one loss it can hide.
    if (normal_power && is_normal(result)) return result;
    // Zero whatever the exponent: no NaN of 0 * inf.
    if (mantissa.value() == 0.0) return sign * 0.0;
    return sign * beyond_range(s, end, exponent_sign * exponent, exponent_divisor);
  }
};

// A digit leads to a digit state, which takes the whole run of digits at
// once, to the mantissa or to the exponent. Returns where the run ends.
std::size_t take_digits(State state, const char *s, std::size_t i, std::size_t end,
                        Number &number) noexcept {
  switch (state) {
    case State::integer: push_digits(s, i, end, number.mantissa); break;
    case State::fraction: number.decimals += push_digits(s, i, end, number.mantissa); break;
    case State::exp_integer:
      for (; i < end && is_digit(s[i]); ++i)
        number.exponent_digit(static_cast<unsigned>(s[i] - '0'));
      break;
    default:  // State::exp_fraction
      for (; i < end && is_digit(s[i]); ++i)
        number.exponent_decimal(static_cast<unsigned>(s[i] - '0'));
      break;
  }
  return i;
}

}  // namespace

// Walks kNext over the text without its trailing spaces. The number ends
// before a character that leads to `end` (lchar is its position), after a
// separator, or at the end of the text (lchar is the trimmed length); it
// fails when it ends in an incomplete state, unless a separator ended it.
double parse_r8(const char *s, std::size_t len, std::size_t *lchar, bool *error) noexcept {
  const std::size_t nchar = len_trim(s, len);
  *error = false;
  if (nchar == 0) {
    // The one character examined is the end of the text or a blank: no number.
    *lchar = 0;
    *error = true;
    return 0.0;
  }
  Number number;
  State state = State::start, next = State::start;
  std::size_t i = skip_spaces(s, 0, nchar);
  bool separated = false;
  for (; i < nchar; state = next) {
    const char c = s[i];
    const Kind kind = kind_of(c);
    next = kNext[static_cast<std::size_t>(state)][static_cast<std::size_t>(kind)];
    if (next >= State::end) {
      separated = next == State::separator;
      break;
    }
    if (kind == Kind::digit) {
      i = take_digits(next, s, i, nchar, number);
    } else if (kind == Kind::blank) {
      // A blank leads only to states that keep blanks: the spaces after it
      // go at once (right-aligned columns have many).
      i = skip_spaces(s, i + 1, nchar);
    } else {
      if (c == '-') {
        if (next == State::sign)
          number.sign = -1.0;
        else
          number.exponent_sign = -1;
      }
      ++i;
    }
  }
  // A separator ends the number successfully whatever was read.
  *lchar = separated ? i + 1 : i;
  if (!separated && incomplete(state)) {
    *error = true;
    return 0.0;
  }
  return number.value(s, i);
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

}  // namespace satutil::table::detail

namespace detail = satutil::table::detail;

int s_len_trim(std::string s) { return detail::to_int(detail::len_trim(s.data(), s.size())); }
int s_word_count(std::string s) { return detail::to_int(detail::word_count(s.data(), s.size())); }

int s_to_i4(std::string s, int &last, bool &error) {
  std::size_t used = 0;
  const int value = detail::parse_i4(s.data(), s.size(), &used, &error);
  if (!error) last = detail::to_int(used);
  return value;
}

bool s_to_i4vec(std::string s, int n, int *ivec) {
  return detail::parse_i4vec(s.data(), s.size(), n, ivec);
}

double s_to_r8(std::string s, int &lchar, bool &error) {
  std::size_t used = 0;
  const double value = detail::parse_r8(s.data(), s.size(), &used, &error);
  lchar = detail::to_int(used);
  return value;
}

bool s_to_r8vec(std::string s, int n, double *rvec) {
  return detail::parse_r8vec(s.data(), s.size(), n, rvec);
}
