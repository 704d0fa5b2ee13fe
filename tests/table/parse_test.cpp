// Number parsing, word counting and the small character and integer
// functions of the table unit.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::run_captured;

namespace {

struct R8Case {
  std::string text;
  double value;
  int lchar;
  bool error;
};

void expect_r8(const R8Case &c, bool exact) {
  int lchar = -99;
  bool error = !c.error;
  const double value = s_to_r8(c.text, lchar, error);
  EXPECT_EQ(error, c.error) << "[" << c.text << "]";
  EXPECT_EQ(lchar, c.lchar) << "[" << c.text << "]";
  if (exact) {
    EXPECT_EQ(value, c.value) << "[" << c.text << "]";
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "[" << c.text << "]";
  } else {
    EXPECT_DOUBLE_EQ(value, c.value) << "[" << c.text << "]";
  }
}

}  // namespace

// Every transition of the real parser's table, by the state it leaves.
// Without an exponent the result is an exact integer over an exact power
// of ten, one correctly rounded division: the literal's own double.
TEST(SToR8, TransitionsWithoutExponent) {
  const R8Case cases[] = {
      // examples
      {"-1.25E+2", -125.0, 8, false},
      {"3,4", 3.0, 2, false},
      {"7 8", 7.0, 2, false},
      {"12abc", 12.0, 2, false},
      {".", 0.0, 1, false},
      {"E", 0.0, 1, true},
      // blanks: stay in 1 and 2, go to 11 from 3, 4, 5, stay in 11
      {" \t 5", 5.0, 4, false},
      {"- \t5", -5.0, 4, false},
      {"5. x", 5.0, 3, false},
      {"1.5 z", 1.5, 4, false},
      {"7 \t 8", 7.0, 4, false},
      // separators: skipped in 1, end the number (consumed) elsewhere
      {",;, 3", 3.0, 5, false},
      {"-,", -0.0, 2, false},
      {"2.;", 2.0, 3, false},
      {"0.25,9", 0.25, 5, false},
      {"7 ,8", 7.0, 3, false},
      // signs and points
      {"+3", 3.0, 2, false},
      {"-.5", -0.5, 3, false},
      {"3.25", 3.25, 4, false},
      {"123.456", 123.456, 7, false},
      {"0.1", 0.1, 3, false},
      // characters not listed for a state end the number, unconsumed
      {"1.2.3", 1.2, 3, false},
      {"+-1", 0.0, 1, true},
      {"--", 0.0, 1, true},
      {"3\r", 3.0, 1, false},
      {"4-", 4.0, 1, false},
      {"x", 0.0, 0, true},
      {std::string("9\0"
                   "1",
                   3),
       9.0, 1, false},
      // nothing to scan: the empty text and trailing blanks only
      {"", 0.0, 0, true},
      {"   ", 0.0, 0, true},
      {",", 0.0, 1, true},
      {"5   ", 5.0, 1, false},
      {"  -  ", 0.0, 3, true},
      // an exponent letter with nothing after it
      {"1e ", 0.0, 2, true},
      {"1e 5", 0.0, 2, true},
      {"1e- 5", 0.0, 3, true},
      {"1e+-2", 0.0, 3, true},
      {"1e", 0.0, 2, true},
      {"1e,", 1.0, 3, false},
      {"1e-;", 1.0, 4, false},
      {"e5x", 0.0, 2, false},
      {"-e5", -0.0, 3, false},
      {"1e.", 1.0, 3, false},
      {"1e0", 1.0, 3, false},
  };
  for (const auto &c : cases) expect_r8(c, true);
}

// Exponents go through pow(), so these are compared to within a few ulps.
TEST(SToR8, TransitionsWithExponent) {
  const R8Case cases[] = {
      {"1.5D-1", 0.15, 6, false},
      {"3e2", 300.0, 3, false},
      {"3.E2", 300.0, 4, false},
      {"3.5d1", 35.0, 5, false},
      {"-2D+3", -2000.0, 5, false},
      {"1e-2", 0.01, 4, false},
      {"1e2 z", 100.0, 4, false},
      {"1e2. z", 100.0, 5, false},
      {"1e2.0 q", 100.0, 6, false},
      {"1e2,5", 100.0, 4, false},
      {"1e2+", 100.0, 3, false},
      {"1e.5", 3.1622776601683795, 4, false},
      {"1e-.5", 0.31622776601683794, 5, false},
      {"1e1.5", 31.622776601683793, 5, false},
      {"1e1.5.", 31.622776601683793, 5, false},
      {"2e1.25;", 2 * 17.782794100389228, 7, false},
      {"1e+100", 1e100, 6, false},
  };
  for (const auto &c : cases) expect_r8(c, false);
}

// The mantissa is 10 m + d and the divisor 10 q in double arithmetic, each
// step rounded; a long digit string must give exactly those bits (and not,
// say, the correctly rounded decimal).
TEST(SToR8, LongMantissasFollowTheDoubleSteps) {
  // The plain reading of those steps: blanks, a sign, digits and one point.
  auto reference = [](const std::string &text) {
    double sign = 1.0, m = 0.0, q = 1.0;
    bool point = false;
    size_t k = 0;
    while (text[k] == ' ') ++k;
    if (text[k] == '-') sign = -1.0, ++k;
    for (; k < text.size(); ++k) {
      const char c = text[k];
      if (c == '.') {
        point = true;
      } else if (c >= '0' && c <= '9') {
        m = 10.0 * m + (c - '0');
        if (point) q = 10.0 * q;
      } else {
        break;
      }
    }
    return (sign * m) / q;
  };
  const struct {
    std::string text;
    int lchar;
  } cases[] = {
      {"0.12345678901234567890123", 25},
      {"98765432109876543210.5", 22},
      {"9007199254740993", 16},
      {"18014398509481985", 17},
      {"1234567890123456789012345678901234567890", 40},
      {"0.00000000000000000000000000001", 31},
      {"3.14159265358979323846264338327950288", 37},
      {"0.1234567890123456789", 21},
      // right-aligned columns and digit runs that end inside a group of eight
      {"                       -12345678.5", 34},
      {"        999.9300005000001  7", 27},
      {"  123456789012.5x", 16},
      {"90071992547409.93", 17},
      {"1234567.1234567;", 16},
  };
  for (const auto &c : cases) {
    int lchar = 0;
    bool error = true;
    const double value = s_to_r8(c.text, lchar, error);
    EXPECT_FALSE(error);
    EXPECT_EQ(lchar, c.lchar) << c.text;
    const double want = reference(c.text);
    EXPECT_EQ(std::memcmp(&value, &want, sizeof value), 0)
        << c.text << ": " << value << " vs " << want;
  }
}

namespace {

// The transition table read literally: one state variable, one character
// at a time, plain double arithmetic. Exponents stay small enough here
// (short texts) for its integers.
R8Case table_reading(const std::string &s) {
  int nchar = static_cast<int>(s.size());
  while (nchar > 0 && s[nchar - 1] == ' ') --nchar;
  int state = 1, lchar = -1, i = 0;
  double sign = 1, m = 0, q = 1;
  long long esign = 1, e = 0, ediv = 1;
  bool separator = false, ended = false;
  do {
    const char c = i < static_cast<int>(s.size()) ? s[i] : '\0';
    lchar = i;
    if (c == ' ' || c == '\t') {
      if (state == 6 || state == 7)
        ended = true;
      else if (state != 1 && state != 2)
        state = 11;
    } else if (c == ',' || c == ';') {
      if (state != 1) separator = ended = true, lchar = i + 1;
    } else if (c == '-' || c == '+') {
      if (state == 1)
        state = 2, sign = c == '-' ? -1 : 1;
      else if (state == 6)
        state = 7, esign = c == '-' ? -1 : 1;
      else
        ended = true;
    } else if (c == '.') {
      if (state <= 3)
        state = 4;
      else if (state >= 6 && state <= 8)
        state = 9;
      else
        ended = true;
    } else if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      if (state <= 5)
        state = 6;
      else
        ended = true;
    } else if (c >= '0' && c <= '9') {
      const int d = c - '0';
      if (state <= 3)
        state = 3, m = 10 * m + d;
      else if (state <= 5)
        state = 5, m = 10 * m + d, q = 10 * q;
      else if (state <= 8)
        state = 8, e = 10 * e + d;
      else if (state <= 10)
        state = 10, e = 10 * e + d, ediv *= 10;
      else
        ended = true;
    } else {
      ended = true;
    }
    if (ended) break;
    ++i;
  } while (i < nchar);
  if (!ended) lchar = nchar;
  if (!separator && (state == 1 || state == 2 || state == 6 || state == 7))
    return {s, 0.0, lchar, true};
  double p = 1;
  if (e != 0)
    p = ediv == 1 ? std::pow(10.0, static_cast<double>(esign * e))
                  : std::pow(10.0, static_cast<double>(esign * e) / static_cast<double>(ediv));
  // A mantissa of zero is zero, whatever the exponent (0 * 10^400 is no NaN).
  if (m == 0) return {s, sign * 0.0, lchar, false};
  const double value = ((sign * p) * m) / q;
  // Where a step leaves the normal doubles the text's own value is read
  // instead (SToR8.EndsOfTheRange...): no bits to compare with here.
  const bool normal = std::isnormal(p) && std::isnormal((sign * p) * m) && std::isnormal(value);
  return {s, normal ? value : std::nan(""), lchar, false};
}

}  // namespace

// Random texts over the parser's alphabet against the literal reading.
TEST(SToR8, AgreesWithTheTableOnRandomTexts) {
  const std::string with_exponents = "0123456789  \t,;+-.eEdDx\r";
  const std::string digits_only =
      "0123456789012345678901234567890123456789012345678901234567899 .-,x";
  unsigned state = 12345;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
  for (int round = 0; round < 40000; ++round) {
    const bool long_text = round % 2 == 1;
    const std::string &alphabet = long_text ? digits_only : with_exponents;
    std::string text(next() % (long_text ? 48 : 14), ' ');
    for (char &c : text) c = alphabet[next() % alphabet.size()];
    const R8Case want = table_reading(text);
    int lchar = -99;
    bool error = false;
    const double value = s_to_r8(text, lchar, error);
    ASSERT_EQ(error, want.error) << "[" << text << "]";
    ASSERT_EQ(lchar, want.lchar) << "[" << text << "]";
    if (!std::isnan(want.value)) {
      ASSERT_EQ(std::memcmp(&value, &want.value, sizeof value), 0)
          << "[" << text << "] " << value << " vs " << want.value;
    }
  }
}

// Exponents far beyond any double stay defined: infinity or zero.
TEST(SToR8, HugeExponentsSaturate) {
  int lchar = 0;
  bool error = true;
  EXPECT_EQ(s_to_r8("1e99999999999999999999999", lchar, error), HUGE_VAL);
  EXPECT_FALSE(error);
  EXPECT_EQ(s_to_r8("1e-99999999999999999999999", lchar, error), 0.0);
  EXPECT_EQ(s_to_r8("1e1.000000000000000000000001", lchar, error), 10.0);
}

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Where the arithmetic overflows, underflows or passes through a subnormal,
// a text reads as its correctly rounded value (the literal's own double);
// a text above DBL_MAX by less than one unit of its last digit, its first
// digit in DBL_MAX's place, reads as DBL_MAX.
TEST(SToR8, EndsOfTheRangeReadCorrectlyRounded) {
  const struct {
    std::string text;
    double value;
  } cases[] = {
      // overflow of m * 10^e while the value is finite
      {"1.2345678901234567e300", 1.2345678901234567e300},
      {"1.234567890123457e+300", 1.234567890123457e+300},
      {"1.7976931348623157e+308", DBL_MAX},
      {"1.000000000000000000e+308", 1e308},
      {"1.79769e+308", 1.79769e+308},
      {"-9.999999999999999e307", -9.999999999999999e307},
      {"1" + std::string(400, '0') + "e-300", 1e100},
      {"0." + std::string(400, '0') + "1e400", 0.1},
      // 2^53 + 1 is halfway: a nonzero digit 800 places on still rounds up
      {"9007199254740993" + std::string(800, '0') + "1e-801", 9007199254740994.0},
      {"9007199254740993" + std::string(801, '0') + "e-801", 9007199254740992.0},
      // DBL_MAX rounded up, as a writer of fewer digits writes it
      {"1.797693134862316e+308", DBL_MAX},
      {"-1.797693134862316e+308", -DBL_MAX},
      {"1.7976931348623158e308", DBL_MAX},
      {"1.8e308", DBL_MAX},
      {"2e308", DBL_MAX},
      {"0.0002e312", DBL_MAX},
      // beyond: a unit or more above, or the first digit in another place
      {"1.7976931348623159e308", HUGE_VAL},
      {"1.7976931348623160e308", HUGE_VAL},
      {"3e308", HUGE_VAL},
      {"-1e309", -HUGE_VAL},
      {"1" + std::string(309, '0'), HUGE_VAL},
      // subnormal powers and results, and underflow
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.4703282292062328e-324", 4.9406564584124654e-324},
      {"2.4703282292062327e-324", 0.0},
      {"1e-310", 1e-310},
      {"-2.2250738585072011e-308", -2.2250738585072011e-308},
      {"2.225073858507201e-308", 2.225073858507201e-308},
      {"123456789e-310", 123456789e-310},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      // a zero mantissa is zero, whatever the exponent
      {"0e400", 0.0},
      {"-0.000e400", -0.0},
      {"D999", 0.0},
  };
  for (const auto &c : cases) {
    int lchar = 0;
    bool error = true;
    const double value = s_to_r8(c.text, lchar, error);
    EXPECT_FALSE(error) << c.text;
    EXPECT_EQ(lchar, static_cast<int>(c.text.size())) << c.text;
    EXPECT_TRUE(same_bits(value, c.value)) << c.text << ": " << value << " vs " << c.value;
  }
  // An exponent with decimals: 10^f rounded once, the rest exact.
  const struct {
    const char *text;
    double value;
  } powers[] = {
      {"0.001e310.5", 3.1622776601683794e307},
      {"-1e-320.5", -3.1622776601683794e-321},
      {"1e-300.25", 5.6234132519034908e-301},
  };
  int lchar = 0;
  bool error = true;
  for (const auto &c : powers)
    EXPECT_NEAR(s_to_r8(c.text, lchar, error), c.value, std::fabs(c.value) * 1e-15 + 1e-323)
        << c.text;
  EXPECT_EQ(s_to_r8("1e308.5", lchar, error), HUGE_VAL);
}

// The writer's 16 digits of any finite double read back finite and within
// 1e-15 of it, through a file; near either end of the range a text reads
// as strtod's (correctly rounded) value wherever the arithmetic leaves the
// normal doubles.
class NumberRange : public satutil_test::ScratchTest {};

TEST_F(NumberRange, WrittenDoublesReadBack) {
  std::mt19937_64 rng(24);
  constexpr int kColumns = 8, kRows = 2000;
  std::vector<double> written;
  while (written.size() < kColumns * kRows) {
    const std::uint64_t bits = rng();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    if (std::isfinite(x)) written.push_back(x);
  }
  const double ends[] = {DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_TRUE_MIN, DBL_TRUE_MIN, 0.0};
  std::copy(std::begin(ends), std::end(ends), written.begin());
  const std::string path = scratch.file("range.txt");
  ASSERT_EQ(table_write_r8(path.c_str(), kColumns, kRows, written.data()), 0);
  int rows = 0;
  double *read = table_read_r8_rows(path.c_str(), kColumns, kRows, &rows);
  ASSERT_EQ(rows, kRows);
  for (int j = 0; j < kRows; ++j) {
    for (int i = 0; i < kColumns; ++i) {
      const double x = written[static_cast<std::size_t>(j) * kColumns + i];
      const double y = read[static_cast<std::size_t>(i) * kRows + j];
      ASSERT_TRUE(std::isfinite(y)) << x;
      ASSERT_LE(std::fabs(y - x), 1e-15 * std::fabs(x)) << x << " read as " << y;
    }
  }
  table_free_r8(read);

  // Both ends, where the arithmetic leaves the normal doubles: from 2^975 up
  // (16 or more digits times the power overflow) and below 2^-1021 (the
  // power is subnormal).
  const char *formats[] = {"%24.16g", "%.17g", "%.16e", "%.25e"};
  for (int k = 0; k < 20000; ++k) {
    const bool top = k % 2 == 0;
    const int exponent =
        top ? 975 + static_cast<int>(rng() % 49) : -1075 + static_cast<int>(rng() % 54);
    const double x = std::ldexp(static_cast<double>(rng() >> 11) / 0x1p54 + 0.5, exponent + 1) *
                     (rng() % 2 ? 1 : -1);
    char text[512];
    std::snprintf(text, sizeof text, formats[rng() % 4], x);
    // The arithmetic's own bits where its steps stay normal (a 16-digit
    // writer drops trailing zeros), else the correctly rounded value; a
    // text that strtod takes past DBL_MAX rounds DBL_MAX up here (x is
    // finite).
    double want = table_reading(text).value;
    if (std::isnan(want)) want = std::strtod(text, nullptr);
    if (std::isinf(want)) want = std::copysign(DBL_MAX, want);
    int lchar = 0;
    bool error = true;
    const double value = s_to_r8(text, lchar, error);
    ASSERT_TRUE(same_bits(value, want)) << text << ": " << value << " vs " << want;
  }
}

TEST(SToI4, Cases) {
  const struct {
    std::string text;
    int value, last;
    bool error;
  } cases[] = {
      {"  -  42x", -42, 7, false},
      {"4 2", 4, 1, false},
      {"\t5", 0, -99, true},
      {"+7", 7, 2, false},
      {"007", 7, 3, false},
      {"-", 0, -99, true},
      {"", 0, -99, true},
      {"- x", 0, -99, true},
      {"x1", 0, -99, true},
      {"12,3", 12, 2, false},
      {std::string("12\0"
                   "3",
                   4),
       12, 2, false},
      // beyond 32 bits: saturated, not wrapped
      {"2147483647", INT_MAX, 10, false},
      {"-2147483648", INT_MIN, 11, false},
      {"2147483648", INT_MAX, 10, false},
      {"-99999999999999999999", INT_MIN, 21, false},
  };
  for (const auto &c : cases) {
    int last = -99;
    bool error = !c.error;
    EXPECT_EQ(s_to_i4(c.text, last, error), c.value) << "[" << c.text << "]";
    EXPECT_EQ(error, c.error) << "[" << c.text << "]";
    EXPECT_EQ(last, c.last) << "[" << c.text << "]";
  }
}

TEST(SToVec, IntegersAreSeparatedBySpacesOnly) {
  int v[3] = {9, 9, 9};
  EXPECT_FALSE(s_to_i4vec(" 1 -2  3 4", 3, v));
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{1, -2, 3}));
  EXPECT_TRUE(s_to_i4vec("1,2", 2, v));
  EXPECT_TRUE(s_to_i4vec("1\t2", 2, v));
  EXPECT_TRUE(s_to_i4vec("5 6", 3, v));
  EXPECT_EQ(v[2], 0);
  EXPECT_FALSE(s_to_i4vec("x", 0, v));
}

TEST(SToVec, RealsTakeAnySeparatorMix) {
  double v[4] = {9, 9, 9, 9};
  EXPECT_FALSE(s_to_r8vec("1, 2 ;3", 3, v));
  EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1, 2, 3}));
  v[3] = 9;
  EXPECT_TRUE(s_to_r8vec("1, 2 ;3", 4, v));
  EXPECT_EQ(v[3], 0.0);
  EXPECT_FALSE(s_to_r8vec("\t1.5\t-2e1,,x", 2, v));
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -20.0);
  EXPECT_TRUE(s_to_r8vec("1,,2", 3, v));  // the second comma is skipped: two values only
}

TEST(Words, LengthAndCount) {
  EXPECT_EQ(s_len_trim("ab  "), 2);
  EXPECT_EQ(s_len_trim("   "), 0);
  EXPECT_EQ(s_len_trim(""), 0);
  EXPECT_EQ(s_len_trim("a\t"), 2);
  EXPECT_EQ(s_len_trim(" a\r "), 3);
  EXPECT_EQ(s_word_count(",a,,b c"), 3);
  EXPECT_EQ(s_word_count(""), 0);
  EXPECT_EQ(s_word_count("1\r\n2\v3\f4\t5 6"), 6);
  EXPECT_EQ(s_word_count("a\xa0"
                         "b"),
            1);  // no byte beyond the six counts as white space
  EXPECT_EQ(s_word_count("1 , 2,3"), 3);
}

TEST(Characters, CapEqualDigit) {
  EXPECT_EQ(ch_cap('a'), 'A');
  EXPECT_EQ(ch_cap('z'), 'Z');
  EXPECT_EQ(ch_cap('A'), 'A');
  EXPECT_EQ(ch_cap('{'), '{');
  EXPECT_EQ(ch_cap('\xe9'), '\xe9');
  EXPECT_TRUE(ch_eqi('q', 'Q'));
  EXPECT_FALSE(ch_eqi('q', 'r'));
  const struct {
    char c;
    int digit;
  } digits[] = {{'0', 0}, {'9', 9}, {' ', 0}, {'a', -1}, {'/', -1}, {':', -1}, {'\xb9', -1}};
  for (const auto &d : digits) EXPECT_EQ(ch_to_digit(d.c), d.digit) << d.c;
}

TEST(Integers, Log10MaxMin) {
  const struct {
    int i, log;
  } cases[] = {{0, 0},       {1, 0},           {9, 0},         {-9, 0},         {10, 1},
               {-99, 1},     {100, 2},         {999999999, 8}, {1000000000, 9}, {INT_MAX, 9},
               {INT_MIN, 9}, {-1000000000, 9}, {-999999999, 8}};
  for (const auto &c : cases) EXPECT_EQ(i4_log_10(c.i), c.log) << c.i;
  EXPECT_EQ(i4_max(-3, 2), 2);
  EXPECT_EQ(i4_min(-3, 2), -3);
}

TEST(Timestamp, DayMonthYearAndTwelveHourClock) {
  auto r = run_captured([] { timestamp(); });
  EXPECT_TRUE(r.returned);
  EXPECT_TRUE(std::regex_match(
      r.out, std::regex("[0-3][0-9] [A-Z][a-z]+ [0-9]{4} [01][0-9]:[0-5][0-9]:[0-6][0-9] [AP]M\n")))
      << r.out;
}
