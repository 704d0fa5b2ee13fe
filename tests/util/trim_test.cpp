/*
 * Exercises the C-style text and memory helpers of satutil through GoogleTest. The trimming, case
 * and integer checks call the helpers directly and compare results as C strings, pointers or
 * flags. Buffers returned by the duplicating trim and by the allocator belong to the caller, so
 * the tests release them with free. The allocation failure ends in an exit status, so it goes
 * through run_captured instead of a direct call.
 */
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support.hpp"

using satutil_test::run_captured;

TEST(TrimBlanks, Cases) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"   ", ""},        {"\tx y\n", "x y"},        {"", ""},         {"abc", "abc"},
      {"  lead", "lead"}, {"trail \r\v\f", "trail"}, {" a b ", "a b"},
  };
  for (const auto &c : cases) {
    std::string buf = c.in;
    trimBlanks(buf.data());
    // Compared through c_str() because trimming in place cannot change the std::string's own size;
    // "\tx y\n" must read as "x y", keeping the inner blank.
    EXPECT_STREQ(buf.c_str(), c.out) << "input [" << c.in << "]";
    char *dup = trimBlanksDup(c.in);
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, c.out);
    free(dup);
  }
  trimBlanks(nullptr);
}

TEST(TrimBlanks, DupOfNullEmptyAndBlankGivesSeparateEmptyTexts) {
  char *a = trimBlanksDup(nullptr);
  char *b = trimBlanksDup("");
  char *c = trimBlanksDup("    ");
  ASSERT_TRUE(a && b && c);
  EXPECT_STREQ(a, "");
  EXPECT_STREQ(b, "");
  EXPECT_STREQ(c, "");
  // Each call must return its own block even for empty results, since the caller frees every one.
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  free(a);
  free(b);
  free(c);
}

// Bytes above 127 must reach isspace as unsigned char (a negative char is
// undefined behaviour); in the C locale they are not white space.
TEST(TrimBlanks, HighBytesAreNotBlankInCLocale) {
  std::setlocale(LC_CTYPE, "C");
  std::string buf = "\xa0x\xff";
  trimBlanks(buf.data());
  EXPECT_EQ(buf, "\xa0x\xff");
  std::string upper = "\xe9z";
  EXPECT_STREQ(upcase(upper.data()), "\xe9Z");
}

TEST(CaseConversion, InPlaceAndSamePointer) {
  char text[] = "Abc-DEF";
  // EXPECT_EQ on char pointers compares addresses, which proves the argument itself is returned;
  // EXPECT_STREQ then checks the contents.
  EXPECT_EQ(lowcase(text), text);
  EXPECT_STREQ(text, "abc-def");
  EXPECT_EQ(upcase(text), text);
  EXPECT_STREQ(text, "ABC-DEF");
}

TEST(IsValidInt, Cases) {
  struct Case {
    const char *text;
    int valid;
  } cases[] = {{"42", 1},
               {"-7", 1},
               {"+0010", 1},
               {"", 0},
               {"-", 0},
               {"+", 0},
               {"4.2", 0},
               {"1e3", 0},
               {" 1", 0},
               {"12a", 0},
               {"1 ", 0},
               {"+-1", 0},
               {"99999999999999999999", 1}};
  // Only the form counts, not the range: the twenty-digit number is valid although it overflows a
  // 64-bit integer.
  for (const auto &c : cases) EXPECT_EQ(isValidInt(c.text), c.valid) << "[" << c.text << "]";
}

TEST(AllocateMemory, ZeroFilled) {
  auto *p = static_cast<unsigned char *>(allocateMemory(64, "block"));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  free(p);
}

TEST(AllocateMemory, FailureMessageOnStdoutAndStatus1) {
  // No allocator can supply SIZE_MAX bytes, so the failure path is certain to run.
  auto r = run_captured([] { allocateMemory(SIZE_MAX, "the moon"); });
  EXPECT_CAPTURED_EXIT(r, 1, "-E- allocateMemory line 11 : error allocating memory for the moon.\n",
                       "");
}
