/*
 * Checks three string helpers against fixed cases. zs_strparts splits a text into separately
 * allocated parts that the caller frees, zs_strip trims a buffer in place, and zs_substr returns a
 * pointer into the text it searches, or null.
 */
#include <satutil/paths.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(ZsStrparts, Cases) {
  const struct {
    const char *text, *delimiter;
    // At the limit the rest is dropped, not joined to the last part: "a,b,c" with 2 gives "a" and
    // "b".
    int32_t max_parts;
    std::vector<std::string> parts;
  } cases[] = {
      {"a,b,c", ",", 10, {"a", "b", "c"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"a,b,c", ",", 1, {"a"}},
      {",a", ",", 10, {"", "a"}},
      {"a,,b", ",", 10, {"a", "", "b"}},
      {"a,", ",", 10, {"a", ""}},
      {"a,", ",", 1, {"a"}},
      {"", ",", 10, {""}},
      {"a::b", "::", 10, {"a", "b"}},
      {"a:b::c:", "::", 10, {"a:b", "c:"}},
      {"abc", "", 10, {"abc"}},  // an empty delimiter splits nothing
      {"abc", ",", 0, {}},
      {"abc", ",", -3, {}},
  };
  for (const auto &c : cases) {
    char *parts[10] = {};
    const int32_t n = zs_strparts(c.text, c.delimiter, c.max_parts, parts);
    std::vector<std::string> got;
    for (int32_t i = 0; i < n; ++i) {
      got.emplace_back(parts[i]);
      std::free(parts[i]);
    }
    EXPECT_EQ(got, c.parts) << "[" << c.text << "] at [" << c.delimiter << "] max " << c.max_parts;
    // No case makes more than three parts, so the array of ten has a slot after the last one.
    EXPECT_EQ(parts[n > 0 ? n : 0], nullptr) << "wrote past the parts made";
  }
}

TEST(ZsStrip, Cases) {
  const struct {
    const char *text, *expected;
  } cases[] = {
      {"   ", ""}, {"", ""}, {" \t\na b\t\n ", "a b"}, {"x\r", "x\r"}, {"\vx", "\vx"}, {"x", "x"},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(zs_strip(text.data()), 0);
    // text keeps its old size when trimmed in place, so the comparison goes by the terminator.
    EXPECT_STREQ(text.c_str(), c.expected) << "[" << c.text << "]";
  }
}

TEST(ZsSubstr, Cases) {
  const char *text = "abcabc";
  EXPECT_EQ(zs_substr(text, "bc"), text + 1);
  EXPECT_EQ(zs_substr(text, "abc"), text);
  EXPECT_EQ(zs_substr(text, "abcabc"), text);
  EXPECT_EQ(zs_substr(text, ""), text);
  EXPECT_EQ(zs_substr(text, "abcabcd"), nullptr);
  EXPECT_EQ(zs_substr(text, "cb"), nullptr);
  // In an empty text even the empty string is not found.
  EXPECT_EQ(zs_substr("", ""), nullptr);
  EXPECT_EQ(zs_substr("", "a"), nullptr);
}
