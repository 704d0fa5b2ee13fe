// List helpers: token arrays, trimmed tokens, int and double arrays with
// their missing-value marks and terminators.
#include <satutil/argpar.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Relies on the null pointer that ends the array, and copies the tokens so that they can be
// compared after the array is freed.
std::vector<std::string> tokens(char **array) {
  std::vector<std::string> out;
  for (char **t = array; *t != nullptr; ++t) out.emplace_back(*t);
  return out;
}

TEST(ArgparLists, SplitAndTrim) {
  using V = std::vector<std::string>;
  // Delimiters next to each other give an empty token, and an empty text gives one empty token
  // rather than none.
  struct Case {
    const char *text, *delims;
    V plain, trimmed;
  } cases[] = {
      {"a,b", ",", V{"a", "b"}, V{"a", "b"}},
      {"a,,b", ",", V{"a", "", "b"}, V{"a", "", "b"}},
      {"one", ",", V{"one"}, V{"one"}},
      {"", ",", V{""}, V{""}},
      {" x ;\ty, ", ",;", V{" x ", "\ty", " "}, V{"x", "y", ""}},
      {"1,2,3,4,5,6,7,8,9,10", ",", V{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       V{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},  // grows past 8 slots
  };
  for (const auto &c : cases) {
    // Splitting writes into the text, so each of the two functions gets its own copy.
    std::string a = c.text, b = c.text;
    char **p = argpar_split_str(a.data(), c.delims);
    char **t = argpar_split_trim(b.data(), c.delims);
    ASSERT_TRUE(p && t);
    EXPECT_EQ(tokens(p), c.plain) << c.text;
    EXPECT_EQ(tokens(t), c.trimmed) << c.text;
    EXPECT_EQ(p[0], a.data());  // tokens live in the text
    // Frees the array alone; the tokens belong to the strings a and b.
    free(p);
    free(t);
  }
  // A null text gives an array with just the end mark, not a null result.
  char **none = argpar_split_str(nullptr, ",");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none[0], nullptr);
  free(none);
}

// A blank token becomes INT_MAX and INT_MIN ends the array. Numbers follow the C prefixes, so
// "010" is 8 and "0x10" is 16. One bad token makes the whole result null.
TEST(ArgparLists, Integers) {
  struct Case {
    const char *text;
    std::vector<int> values;  // empty: null result
  } cases[] = {
      {"1, ,0x10", {1, INT_MAX, 16, INT_MIN}},
      {"010,-3", {8, -3, INT_MIN}},
      {"1,x", {}},
      {"2.5", {}},
      {"99999999999", {}},  // does not fit an int
      {"-2147483648", {}},  // would read as the terminator
      {"2147483647", {INT_MAX, INT_MIN}},
  };
  for (const auto &c : cases) {
    std::string s = c.text;
    int *v = argpar_split_int(s.data(), ",");
    if (c.values.empty()) {
      EXPECT_EQ(v, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(v, nullptr) << c.text;
    // The expected values include the terminator, so the range reads exactly one element past the
    // last number.
    EXPECT_EQ(std::vector<int>(v, v + c.values.size()), c.values) << c.text;
    free(v);
  }
  int *only = argpar_split_int(nullptr, ",");
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only[0], INT_MIN);
  free(only);
}

// Here a blank token becomes positive infinity and a NaN ends the array.
TEST(ArgparLists, Doubles) {
  std::string s = "2.5";
  double *v = argpar_split_dbl(s.data(), ",");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], 2.5);
  EXPECT_TRUE(std::isnan(v[1]));
  free(v);
  std::string t = "-1e3,, 0x1p4 ";
  v = argpar_split_dbl(t.data(), ",");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0], -1000.0);
  EXPECT_TRUE(std::isinf(v[1]) && v[1] > 0);
  EXPECT_EQ(v[2], 16.0);
  EXPECT_TRUE(std::isnan(v[3]));
  free(v);
  // "nan" would read as the terminator and "1e999" overflows to infinity, the mark of a missing
  // value, so both are refused like plain garbage.
  for (const char *bad : {"1,abc", "nan", "1e999"}) {
    std::string b = bad;
    EXPECT_EQ(argpar_split_dbl(b.data(), ","), nullptr) << bad;
  }
  double *only = argpar_split_dbl(nullptr, ",");
  ASSERT_NE(only, nullptr);
  EXPECT_TRUE(std::isnan(only[0]));
  free(only);
}

TEST(ArgparLists, Version) { EXPECT_STREQ(argpar_version(), "argpar 2.1.1, API 2.1.0"); }

}  // namespace
