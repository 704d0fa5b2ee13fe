// Option values: trimming, splitting, typed conversion, the getters and their
// messages, and environment expansion.
#include <satutil/clo.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "clo_fixture.hpp"

using clo_test::CloTest;
using satutil_test::run_captured;

namespace {

// Copies the option's token array into strings, so a mismatch compares text rather than pointers
// and the result does not depend on the option's storage.
std::vector<std::string> tokens(const clo_option *o) {
  return std::vector<std::string>(o->strings, o->strings + o->count);
}

// T must match how the option's type is stored: int serves both CLO_DT_INT and CLO_DT_BOOLEAN,
// while the 64 bit, float and double types each have their own width. The cast cannot detect a
// wrong choice.
template <typename T>
std::vector<T> values(const clo_option *o) {
  const T *v = static_cast<const T *>(o->values);
  // The count alone does not prove there is an array: a string option has tokens and a count, but
  // its values pointer stays null.
  return v == nullptr ? std::vector<T>{} : std::vector<T>(v, v + o->count);
}

}  // namespace

// Trimming only touches the two ends, while splitting works on what is left. For ""x"y" followed
// by a tab and newline, the outer quotes and blanks go, x"y is stored, and the inner quote then
// separates x from y. Brackets, commas and colons split but are not trimmed, so they stay in the
// stored text. A newline is trimmed at the ends but does not split inside.
TEST_F(CloTest, ValuesAreTrimmedOfBlanksAndQuotesAndSplitAtSeparators) {
  struct Case {
    const char *val, *stored;
    std::vector<std::string> tokens;
  } cases[] = {
      {"  \"a b\" ", "a b", {"a", "b"}},
      {"12:30", "12:30", {"12", "30"}},
      {"\"\"x\"y\"\t\n", "x\"y", {"x", "y"}},
      {"[1, 2]( 3 )", "[1, 2]( 3 )", {"1", "2", "3"}},
      {",,a,,", ",,a,,", {"a"}},
      {" , : [ ] ", ", : [ ]", {}},
      {"", "", {}},
      {"line\nbreak", "line\nbreak", {"line\nbreak"}},
  };
  // One option serves all the cases, so each set must fully replace the tokens of the one before;
  // the cases expecting no tokens would show leftovers.
  clo_option *s = clo_addOption(list, "s", CLO_DT_STRING, "dflt", nullptr);
  for (const auto &c : cases) {
    EXPECT_EQ(clo_setOptionString(s, c.val, "here"), 0);
    EXPECT_STREQ(s->valStr, c.stored) << "[" << c.val << "]";
    EXPECT_EQ(tokens(s), c.tokens) << "[" << c.val << "]";
    EXPECT_EQ(s->values, nullptr);
  }
  EXPECT_STREQ(s->defaultVal, "dflt");  // setting never clears the default
  EXPECT_STREQ(s->source, "here");
  // A null source is accepted and recorded as a fixed word, so the field can still be read as a
  // string.
  clo_setOptionString(s, "x", nullptr);
  EXPECT_STREQ(s->source, "undefined");
  // The option's own texts may be set again.
  clo_setOptionString(s, s->valStr, "again");
  // The argument was the option's own stored text, so the setter must finish reading it before it
  // releases or overwrites that buffer.
  EXPECT_STREQ(s->valStr, "x");
  clo_setOptionString(s, "  first second", s->source);
  // Here both arguments belong to the option: the second token becomes the whole value and the
  // source is passed back to itself. Both must survive the replacement of the old tokens.
  clo_setOptionString(s, s->strings[1], s->source);
  EXPECT_STREQ(s->valStr, "second");
  EXPECT_STREQ(s->source, "again");
}

// The text is read at 64 bit width and only then cut to its low 32 bits. So 4294967296, which is
// 2^32, gives 0, and -2147483649 wraps round to 2147483647. The prefix picks the base: 0x1F is
// hexadecimal, 010 is octal 8.
TEST_F(CloTest, IntegersFollowStrtolBaseZeroAndWrapTo32Bits) {
  struct Case {
    const char *val;
    std::vector<int> ints;
  } cases[] = {
      {"0x1F", {31}},
      {"010", {8}},
      {"1, 2,3", {1, 2, 3}},
      {"[1 2 3]", {1, 2, 3}},
      {"0xFFFFFFFF", {-1}},
      {"4294967296", {0}},
      {"-2147483649", {2147483647}},
      {"+5", {5}},
      {"-0x10", {-16}},
      {"0X7fffffff", {2147483647}},
      {"2147483648", {-2147483647 - 1}},
  };
  clo_option *n = clo_addOption(list, "n", CLO_DT_INT, nullptr, nullptr);
  for (const auto &c : cases) {
    clo_setOptionString(n, c.val, "t");
    EXPECT_EQ(values<int>(n), c.ints) << c.val;
  }
  // The values come from the default text with no set call, so defaults go through the same
  // splitting and conversion. Both ends of the 64 bit range must be accepted.
  clo_option *big = clo_addOption(list, "big", CLO_DT_INT64,
                                  "9223372036854775807,-9223372036854775808,0x10", nullptr);
  EXPECT_EQ(values<int64_t>(big), (std::vector<int64_t>{INT64_MAX, INT64_MIN, 16}));
}

// Real texts are judged at double width first. A float option therefore turns 1e39 into infinity,
// since it fits a double, whereas 1e400 is rejected in InvalidValuesEndTheProgram.
TEST_F(CloTest, RealsAndBooleans) {
  clo_option *f = clo_addOption(list, "f", CLO_DT_FLOAT, nullptr, nullptr);
  // 0x1.ffffffp127 lies halfway between FLT_MAX and 2^128: it rounds to the
  // even neighbour, infinity; anything below it rounds to FLT_MAX.
  clo_setOptionString(f, "0.5 1e39 -1e39 0x1.fffffefffffffp127 0x1.ffffffp127 0x1p-2 -inf", "t");
  std::vector<float> fv = values<float>(f);
  // Stops the test here on a wrong size, because the lines below index up to element 6.
  ASSERT_EQ(fv.size(), 7u);
  EXPECT_EQ(fv[0], 0.5f);
  EXPECT_TRUE(std::isinf(fv[1]) && fv[1] > 0);
  EXPECT_TRUE(std::isinf(fv[2]) && fv[2] < 0);
  EXPECT_EQ(fv[3], FLT_MAX);
  EXPECT_TRUE(std::isinf(fv[4]));
  EXPECT_EQ(fv[5], 0.25f);
  EXPECT_TRUE(std::isinf(fv[6]) && fv[6] < 0);
  clo_setOptionString(f, "nan", "t");
  EXPECT_TRUE(std::isnan(clo_getOptionFloat(f)));
  // Unlike the table reader's, a NaN here keeps the sign it was written with.
  clo_setOptionString(f, "-nan", "t");
  // A NaN compares unequal to everything, itself included, so its sign can only be checked through
  // the sign bit.
  EXPECT_TRUE(std::isnan(clo_getOptionFloat(f)) && std::signbit(clo_getOptionFloat(f)));
  // Rounded to single precision, not kept as a double.
  clo_setOptionString(f, "0.1", "t");
  EXPECT_EQ(clo_getOptionFloat(f), 0.1f);

  clo_option *d = clo_addOption(list, "d", CLO_DT_DOUBLE, "1e300,-2.5,0x1p-3", nullptr);
  EXPECT_EQ(values<double>(d), (std::vector<double>{1e300, -2.5, 0.125}));
  // Subnormals are values, though strtod flags them as a range error; so is
  // a text just above half the smallest one, which rounds up to it.
  clo_setOptionString(
      d, "4.9406564584124654e-324 1e-310 -2.2250738585072011e-308 3e-324 0x1.8p-1075", "t");
  // The smallest subnormal is 2^-1074, about 4.94e-324. 3e-324 is more than half of it, and
  // 0x1.8p-1075 is three quarters of it, so both round up. Exactly half, 0x1p-1075, ties to zero
  // and is refused in InvalidValuesEndTheProgram.
  EXPECT_EQ(values<double>(d), (std::vector<double>{0x1p-1074, 1e-310, -2.2250738585072011e-308,
                                                    0x1p-1074, 0x1p-1074}));
  // A float reads the same texts, then rounds: below its range to zero.
  clo_setOptionString(f, "1e-310 1e-40", "t");
  // 1e-310 is non-zero as a double, so it is accepted and becomes 0 only in the narrowing. A text
  // already zero at double width, such as -2e-324, is an error for a float as well.
  EXPECT_EQ(values<float>(f), (std::vector<float>{0.0f, 1e-40f}));

  clo_option *b = clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, nullptr);
  clo_setOptionString(b, "YES On 1 t TRUE y F Off 0 n No false", "t");
  // Boolean words are matched without regard to case, and each token is stored as an int of 1 or
  // 0.
  EXPECT_EQ(values<int>(b), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  // A null value stands for true with a boolean option. For the integer and string types the same
  // call ends the program with a message.
  clo_setOptionString(b, nullptr, "t");
  EXPECT_STREQ(b->valStr, "true");
  EXPECT_EQ(clo_getOptionBool(b), 1);
}

// The whole token must be consumed by the conversion. 08 fails because the leading 0 selects octal
// and 8 is no octal digit; 0x fails because only its 0 is a number. Wrapping to 32 bits does not
// excuse a text outside the signed 64 bit range, such as 99999999999999999999.
TEST_F(CloTest, InvalidValuesEndTheProgram) {
  struct Case {
    clo_dataType type;
    // In a list, the message quotes only the offending token: 1,12a reports 12a.
    const char *val, *message;
  } cases[] = {
      {CLO_DT_INT, "08", "-E- clo_parseOption: Invalid integer value=08 for option key=k\n"},
      {CLO_DT_INT, "1,12a", "-E- clo_parseOption: Invalid integer value=12a for option key=k\n"},
      {CLO_DT_INT, "99999999999999999999",
       "-E- clo_parseOption: Invalid integer value=99999999999999999999 for option key=k\n"},
      {CLO_DT_INT, "-", "-E- clo_parseOption: Invalid integer value=- for option key=k\n"},
      {CLO_DT_INT, "0x", "-E- clo_parseOption: Invalid integer value=0x for option key=k\n"},
      {CLO_DT_INT64, "1.5", "-E- clo_parseOption: Invalid integer value=1.5 for option key=k\n"},
      {CLO_DT_INT64, "0xFFFFFFFFFFFFFFFF",
       "-E- clo_parseOption: Invalid integer value=0xFFFFFFFFFFFFFFFF for option key=k\n"},
      {CLO_DT_FLOAT, "abc", "-E- clo_parseOption: Invalid float value=abc for option key=k\n"},
      {CLO_DT_FLOAT, "1e400", "-E- clo_parseOption: Invalid float value=1e400 for option key=k\n"},
      {CLO_DT_DOUBLE, "1e400",
       "-E- clo_parseOption: Invalid double value=1e400 for option key=k\n"},
      {CLO_DT_DOUBLE, "2.5x", "-E- clo_parseOption: Invalid double value=2.5x for option key=k\n"},
      // Non-zero texts that read as 0: an underflow, not a value.
      {CLO_DT_DOUBLE, "1e-400",
       "-E- clo_parseOption: Invalid double value=1e-400 for option key=k\n"},
      {CLO_DT_DOUBLE, "0x1p-1075",
       "-E- clo_parseOption: Invalid double value=0x1p-1075 for option key=k\n"},
      {CLO_DT_FLOAT, "-2e-324",
       "-E- clo_parseOption: Invalid float value=-2e-324 for option key=k\n"},
      {CLO_DT_BOOLEAN, "maybe",
       "-E- clo_parseOption: Invalid boolean value=maybe for option key=k\n"},
      {CLO_DT_INT, nullptr, "-E- clo_setOptionString: No value given for option key=k\n"},
      {CLO_DT_STRING, nullptr, "-E- clo_setOptionString: No value given for option key=k\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    expectFailure(
        [&] {
          // No default is given, so the only text that can be refused is the one passed to the
          // setter on the next line.
          clo_option *o = clo_addOption(list, "k", c.type, nullptr, nullptr);
          clo_setOptionString(o, c.val, "t");
        },
        c.message);
  }
}

TEST_F(CloTest, SingleValueGetters) {
  clo_option *s = clo_addOption(list, "s", CLO_DT_STRING, nullptr, nullptr);
  clo_option *n = clo_addOption(list, "n", CLO_DT_INT, "5", nullptr);
  clo_option *b = clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, nullptr);
  clo_option *l = clo_addOption(list, "l", CLO_DT_INT64, "-5000000000", nullptr);
  clo_option *f = clo_addOption(list, "f", CLO_DT_FLOAT, "0.5", nullptr);
  clo_option *d = clo_addOption(list, "d", CLO_DT_DOUBLE, "0.25", nullptr);
  clo_option *h = clo_addOption(list, "h2", CLO_DT_HELPSTRING, "line", nullptr);
  EXPECT_EQ(clo_getOptionInt(n), 5);
  // Lookup by key ignores a leading dash and letter case, so -N finds n.
  EXPECT_EQ(clo_getInt(list, "-N"), 5);
  // A default makes the value readable but does not count as setting the option.
  EXPECT_EQ(clo_isOptionSet(n), 0);
  EXPECT_EQ(clo_isSet(list, "n"), 0);
  // Asking whether an unknown key is set gives 0, while the value getters end the program for such
  // a key.
  EXPECT_EQ(clo_isSet(list, "unknown"), 0);
  EXPECT_EQ(clo_getOptionBool(b), 0);  // never set, no default
  // The number does not fit in 32 bits, so a narrowing anywhere on the way would change it.
  EXPECT_EQ(clo_getOptionInt64(l), -5000000000LL);
  EXPECT_EQ(clo_getInt64(list, "l"), -5000000000LL);
  EXPECT_EQ(clo_getFloat(list, "f"), 0.5f);
  EXPECT_EQ(clo_getDouble(list, "d"), 0.25);
  EXPECT_EQ(clo_getOptionFloat(f) + clo_getOptionDouble(d), 0.75);
  EXPECT_STREQ(clo_getOptionString(h), "line");
  EXPECT_STREQ(clo_getRawString(list, "h2"), "line");

  clo_setOptionString(s, "", "t");
  EXPECT_EQ(s->count, 0);
  // An empty text still counts as given: the string getter returns it instead of complaining that
  // the option needs to be set. An integer option set to an empty text does complain, as
  // GetterFailures shows.
  EXPECT_STREQ(clo_getOptionString(s), "");  // a value without tokens
  clo_setOptionString(s, "  \"a b\"", "t");
  // The raw getter returns the trimmed text whole, so it works for a value of two tokens, which
  // clo_getOptionString refuses.
  EXPECT_STREQ(clo_getOptionRawString(s), "a b");
  clo_setOptionString(s, "one", "t");
  EXPECT_STREQ(clo_getString(list, "s"), "one");
  EXPECT_EQ(clo_isSet(list, "s"), 1);
  clo_setOptionString(b, "on", "t");
  EXPECT_EQ(clo_getBool(list, "b"), 1);
}

TEST_F(CloTest, ArrayGetters) {
  clo_addOption(list, "n", CLO_DT_INT, "1,2,3", nullptr);
  // File options are read through the string getters too.
  clo_addOption(list, "s", CLO_DT_IFILE, "a b", nullptr);
  clo_addOption(list, "f", CLO_DT_FLOAT, "1.5", nullptr);
  clo_addOption(list, "d", CLO_DT_DOUBLE, "[2.5,3.5]", nullptr);
  clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, nullptr);
  // Starts at a number no getter should report, so a getter that leaves the count untouched is
  // noticed.
  int count = -1;
  int *ints = clo_getInts(list, "n", &count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(ints[2], 3);
  char **strings = clo_getStrings(list, "s", &count);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(strings[1], "b");
  EXPECT_EQ(clo_getFloats(list, "f", &count)[0], 1.5f);
  EXPECT_EQ(count, 1);
  double *doubles = clo_getDoubles(list, "d", &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(doubles[1], 3.5);
  // Without a value or default, an array getter returns null and a count of 0; only the single
  // value getters for other types treat that as a failure.
  EXPECT_EQ(clo_getBools(list, "b", &count), nullptr);
  EXPECT_EQ(count, 0);
  clo_setString(list, "b", "yes,no", "t");
  int *bools = clo_getOptionBools(clo_findOption(list, "b"), &count);
  ASSERT_EQ(count, 2);
  // Checks both elements and their order at once: yes,no gives 1 * 10 + 0.
  EXPECT_EQ(bools[0] * 10 + bools[1], 10);
}

// The type is checked before anything else: n is an integer option without a value, yet the string
// getter complains about its type, not that it is unset.
TEST_F(CloTest, GetterFailures) {
  clo_option *s = clo_addOption(list, "s", CLO_DT_STRING, nullptr, nullptr);
  clo_option *n = clo_addOption(list, "n", CLO_DT_INT, nullptr, nullptr);
  clo_option *b = clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, nullptr);
  clo_option *l = clo_addOption(list, "l", CLO_DT_INT64, nullptr, nullptr);
  clo_option *f = clo_addOption(list, "f", CLO_DT_FLOAT, nullptr, nullptr);
  clo_option *d = clo_addOption(list, "d", CLO_DT_DOUBLE, nullptr, nullptr);
  clo_option *many = clo_addOption(list, "many", CLO_DT_STRING, "x y", nullptr);
  // Only its address is passed on; the cases check messages and do not read it.
  int count;
  struct Case {
    // In cases with a comma, the left call prepares the option and must succeed, so the message
    // comes from the getter on the right. Messages quote the key as the caller wrote it, which is
    // why -x keeps its dash.
    std::function<void()> call;
    const char *message;
  } cases[] = {
      {[&] { clo_getOptionString(n); },
       "-E- clo_getOptionString: option=n is not a string option\n"},
      {[&] { clo_getOptionString(clo_addPositionOption(list)); },
       "-E- clo_getOptionString: option=pos is not a string option\n"},
      {[&] { clo_getOptionString(s); }, "-E- clo_getOptionString: option=s needs to be set\n"},
      {[&] { clo_getOptionString(many); },
       "-E- clo_getOptionString: option=many needs to be set with only one value\n"},
      {[&] { clo_getOptionBool(s); }, "-E- clo_getOptionBool: option=s is not a boolean option\n"},
      {[&] { clo_setOptionString(b, "1,0", "t"), clo_getOptionBool(b); },
       "-E- clo_getOptionBool: option=b count needs to be 1\n"},
      {[&] { clo_getOptionInt(s); }, "-E- clo_getOptionInt: option=s is not an integer option\n"},
      {[&] { clo_getOptionInt(n); }, "-E- clo_getOptionInt: option=n needs to be set\n"},
      {[&] { clo_setOptionString(n, "", "t"), clo_getOptionInt(n); },
       "-E- clo_getOptionInt: option=n needs to be set\n"},
      {[&] { clo_setOptionString(n, "1, 2,3", "t"), clo_getOptionInt(n); },
       "-E- clo_getOptionInt: option=n count needs to be 1\n"},
      {[&] { clo_getOptionInt64(n); },
       "-E- clo_getOptionInt64: option=n is not a 64 bit integer option\n"},
      {[&] { clo_getOptionInt64(l); }, "-E- clo_getOptionInt64: option=l needs to be set\n"},
      {[&] { clo_setOptionString(l, "1 2", "t"), clo_getOptionInt64(l); },
       "-E- clo_getOptionInt: option=l count needs to be 1\n"},
      {[&] { clo_getOptionFloat(d); }, "-E- clo_getOptionFloat: option=d is not a float option\n"},
      {[&] { clo_getOptionFloat(f); }, "-E- clo_getOptionFloat: option=f needs to be set\n"},
      {[&] { clo_setOptionString(f, "1 2", "t"), clo_getOptionFloat(f); },
       "-E- clo_getOptionFloat: option=f count needs to be 1\n"},
      {[&] { clo_getOptionDouble(f); },
       "-E- clo_getOptionDouble: option=f is not a double option\n"},
      {[&] { clo_getOptionDouble(d); }, "-E- clo_getOptionDouble: option=d needs to be set\n"},
      {[&] { clo_setOptionString(d, "1 2", "t"), clo_getOptionDouble(d); },
       "-E- clo_getOptionDouble: option=d count needs to be 1\n"},
      {[&] { clo_getOptionStrings(n, &count); },
       "-E- clo_getOptionStrings: option=n is not a string option\n"},
      {[&] { clo_getOptionBools(n, &count); },
       "-E- clo_getOptionBools: option=n is not a boolean option\n"},
      {[&] { clo_getOptionInts(l, &count); },
       "-E- clo_getOptionInts: option=l is not an integer option\n"},
      {[&] { clo_getOptionFloats(d, &count); },
       "-E- clo_getOptionFloats: option=d is not a float option\n"},
      {[&] { clo_getOptionDoubles(f, &count); },
       "-E- clo_getOptionDoubles: option=f is not a double option\n"},
      {[&] { clo_getOptionRawString(s); },
       "-E- clo_getOptionRawString: option=s needs to be set\n"},
      {[&] { clo_getPositionString(list, 0); },
       "-E- clo_getPositionString: option 0 not found on command line\n"},
      {[&] { clo_addPositionOption(list), clo_getPositionString(list, -1); },
       "-E- clo_getPositionString: option -1 not found on command line\n"},
      {[&] { clo_getRawString(list, "-x"); }, "-E- clo_getRawString: option=-x not found\n"},
      {[&] { clo_getString(list, "x"); }, "-E- clo_getString: option=x not found\n"},
      {[&] { clo_getBool(list, "x"); }, "-E- clo_getBool: option=x not found\n"},
      {[&] { clo_getInt(list, "x"); }, "-E- clo_getInt: option=x not found\n"},
      {[&] { clo_getInt64(list, "x"); }, "-E- clo_getInt: option=x not found\n"},
      {[&] { clo_getFloat(list, "x"); }, "-E- clo_getFloat: option=x not found\n"},
      {[&] { clo_getDouble(list, "x"); }, "-E- clo_getDouble: option=x not found\n"},
      {[&] { clo_getStrings(list, "x", &count); }, "-E- clo_getStrings: option=x not found\n"},
      {[&] { clo_getBools(list, "x", &count); }, "-E- clo_getBools: option=x not found\n"},
      {[&] { clo_getInts(list, "x", &count); }, "-E- clo_getInts: option=x not found\n"},
      {[&] { clo_getFloats(list, "x", &count); }, "-E- clo_getFloats: option=x not found\n"},
      {[&] { clo_getDoubles(list, "x", &count); }, "-E- clo_getDoubles: option=x not found\n"},
      {[&] { clo_getInts(list, "n", nullptr); }, "-E- clo_getInts: count is NULL\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    expectFailure(c.call, c.message);
  }
}

TEST_F(CloTest, SetStringWithUnknownKeyWarnsAndGoesOn) {
  auto r = run_captured([&] { EXPECT_EQ(clo_setString(list, "nope", "1", "t"), -1); });
  // The call has to come back to its caller; a getter with an unknown key would end the program
  // instead.
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "-E- clo_setString: option=nope not found\n");
  // This test adds no option itself, so the unchanged total shows that a failed set does not
  // create one.
  EXPECT_EQ(clo_getNumOptions(list), 6);
}

TEST_F(CloTest, CallbackRunsAfterEveryValue) {
  // The callback lambda captures nothing, so what it records has to live in statics. They outlast
  // the test body, hence the reset below.
  static int calls;
  static std::string seen;
  calls = 0;
  clo_option *o = clo_addOption(list, "cb", CLO_DT_INT, "1", nullptr);
  // Installed after the default 1 was converted, so that conversion is not counted and two sets
  // give exactly two calls.
  o->callback = [](clo_option *option) {
    ++calls;
    // Reads both the converted value and the source, so the callback must run after both are
    // updated. The second set leaves 8 followed by again.
    seen = std::to_string(static_cast<int *>(option->values)[0]) + option->source;
  };
  clo_setString(list, "cb", "7", "src");
  clo_setOptionString(o, "8", "again");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, "8again");
}

// A name runs over letters, digits and underscores, so $CLO_T_HOME_X asks for a different, unset
// variable. One closing bracket after the name is swallowed even if none was opened or the kinds
// differ. An unset variable leaves its reference as written, brackets included, but one set to an
// empty text expands to nothing. A dollar sign without a name is copied.
TEST(CloEnvExpand, References) {
  setenv("CLO_T_HOME", "/h", 1);
  setenv("CLO_T_EMPTY", "", 1);
  unsetenv("CLO_T_NOPE");
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"${CLO_T_HOME}/data", "/h/data"},
      {"$(CLO_T_HOME)/data", "/h/data"},
      {"$CLO_T_HOME/data", "/h/data"},
      {"$CLO_T_HOME}", "/h"},
      {"$CLO_T_HOME)x", "/hx"},
      {"${CLO_T_HOME)", "/h"},
      {"$CLO_T_NOPE/x", "$CLO_T_NOPE/x"},
      {"${CLO_T_NOPE}/x", "${CLO_T_NOPE}/x"},
      {"$(CLO_T_NOPE", "$(CLO_T_NOPE"},
      {"a$", "a$"},
      {"$-x", "$-x"},
      {"$$CLO_T_HOME", "$/h"},
      {"${}", "${}"},
      {"x${CLO_T_EMPTY}y", "xy"},
      {"$CLO_T_HOME.$CLO_T_HOME", "/h./h"},
      {"$CLO_T_HOME_X", "$CLO_T_HOME_X"},
      {"no reference", "no reference"},
      {"", ""},
  };
  for (const auto &c : cases) {
    char *out = clo_envExpandString(c.in);
    EXPECT_STREQ(out, c.out) << c.in;
    // The result is a heap string owned by the caller, also when nothing was expanded.
    std::free(out);
  }
}

// Fixed name and result buffers used to overflow with long names and values.
TEST(CloEnvExpand, LongNamesAndResultsAreNotCut) {
  std::string name = "CLO_T_" + std::string(700, 'N');
  std::string value(5000, 'v');
  setenv(name.c_str(), value.c_str(), 1);
  // Holds the long name both bare and in braces, followed by plain text. The bare form ends at the
  // > sign. The result is 13004 characters: two values of 5000, 3000 of plain text and four signs.
  std::string in = "<$" + name + "><${" + name + "}>" + std::string(3000, 'x');
  char *out = clo_envExpandString(in.c_str());
  EXPECT_EQ(std::string(out), "<" + value + "><" + value + ">" + std::string(3000, 'x'));
  std::free(out);
  // The path for an unset variable must copy the long name back whole as well.
  std::string unset = "$CLO_T_" + std::string(600, 'Q');
  out = clo_envExpandString(unset.c_str());
  EXPECT_EQ(std::string(out), unset);
  std::free(out);
  // The environment is shared by the whole process, so the large variable is removed again.
  unsetenv(name.c_str());
}
