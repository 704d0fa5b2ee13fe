// Matrix printers and test-matrix builders.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <climits>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::run_captured;

namespace {

// Returns what fn wrote to stdout, and fails the test if fn does not return or writes anything to
// stderr.
std::string printed(const std::function<void()> &fn) {
  auto r = run_captured(fn);
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.err, "");
  return r.out;
}

// Owns and frees the builder's array and returns a copy of it. A null result becomes an empty
// vector, so null checks that must tell it from an empty table are made on the raw pointer.
template <class T>
std::vector<T> take(T *a, size_t count) {
  std::unique_ptr<T[]> owner(a);
  return a == nullptr ? std::vector<T>{} : std::vector<T>(a, a + count);
}

}  // namespace

TEST(Print, RealOneByOne) {
  // The smallest table shows the fixed parts: an empty line before the title and another after it,
  // the column numbers, then the rows, each line of entries ending in two spaces.
  const double a[] = {1.0};
  EXPECT_EQ(printed([&] { r8mat_print(1, 1, a, "A"); }),
            "\nA\n"
            "\n"
            "  Col:          1       \n"
            "  Row\n"
            "  ---\n"
            "    1             1  \n");
}

TEST(Print, IntegerBlocksOfTen) {
  std::vector<int> a(24);
  // Column j holds j above -j, at (j - 1) * 2 and the cell after it, so a misplaced entry shows at
  // once.
  for (int j = 1; j <= 12; ++j) {
    a[(j - 1) * 2] = j;
    a[(j - 1) * 2 + 1] = -j;
  }
  // Twelve columns come out as a block of ten and one of two, each with its own headings and both
  // rows. The range is given as first row, first column, last row, last column.
  EXPECT_EQ(
      printed([&] { i4mat_print_some(2, 12, a.data(), 1, 1, 2, 12, "T"); }),
      "\nT\n"
      "\n"
      "  Col:      1       2       3       4       5       6       7       8       9      10  \n"
      "  Row\n"
      "  ---\n"
      "    1       1       2       3       4       5       6       7       8       9      10  \n"
      "    2      -1      -2      -3      -4      -5      -6      -7      -8      -9     -10  \n"
      "\n"
      "  Col:     11      12  \n"
      "  Row\n"
      "  ---\n"
      "    1      11      12  \n"
      "    2     -11     -12  \n");
}

// Rows are clamped to 1..m and columns to 1..n; a blank title prints nothing.
TEST(Print, RangesAreClamped) {
  // Stored by columns, so the first row reads 1 3.
  const int a[] = {1, 2, 3, 4};
  const std::string want =
      "\n"
      "  Col:      1       2  \n"
      "  Row\n"
      "  ---\n"
      "    1       1       3  \n"
      "    2       2       4  \n";
  // Rows -5 to 9 and columns up to 9 shrink to the 2 by 2 table. A title of spaces alone is blank
  // too.
  EXPECT_EQ(printed([&] { i4mat_print_some(2, 2, a, -5, 1, 9, 9, "   "); }), want);
  EXPECT_EQ(printed([&] { i4mat_print_some(2, 2, a, 1, -3, 2, 2, ""); }), want);
  EXPECT_EQ(printed([&] { i4mat_print(2, 2, a, ""); }), want);
}

// Entries use the stream's current floating-point format.
TEST(Print, RealsFollowTheStreamFormat) {
  // Columns 2 to 6 are picked from a single row, and the headings keep the table's own numbers.
  // With the default six digits 1234567 appears as 1.23457e+06.
  const double a[] = {3.14159, 1234567.0, -0.5, 2.0, 1e-10, 6.0};
  EXPECT_EQ(printed([&] { r8mat_print_some(1, 6, a, 1, 2, 1, 6, ""); }),
            "\n"
            "  Col:          2             3             4             5             6       \n"
            "  Row\n"
            "  ---\n"
            "    1   1.23457e+06          -0.5             2         1e-10             6  \n");
  EXPECT_EQ(printed([&] {
              // The format is set on std::cout inside the callback, just before the printer writes
              // to the same stream; 3.14159 then appears as 3.14.
              std::cout << std::fixed << std::setprecision(2);
              r8mat_print(1, 1, a, "");
            }),
            "\n"
            "  Col:          1       \n"
            "  Row\n"
            "  ---\n"
            "    1          3.14  \n");
}

TEST(Print, TransposeShowsRowsAcross) {
  // Each pair is one column of the table, and becomes one printed line.
  const double a[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(printed([&] { r8mat_transpose_print(2, 3, a, "M"); }),
            "\nM\n"
            "\n"
            "  Row:       1             2       \n"
            "  Col\n"
            "    1              1             2\n"
            "    2              3             4\n"
            "    3              5             6\n");
  // Six rows make two blocks of rows.
  EXPECT_EQ(printed([&] { r8mat_transpose_print(6, 1, a, ""); }),
            "\n"
            "  Row:       1             2             3             4             5       \n"
            "  Col\n"
            "    1              1             2             3             4             5\n"
            "\n"
            "  Row:       6       \n"
            "  Col\n"
            "    1              6\n");
  // Rows 2 to 1 are an empty range, so no block follows the title.
  EXPECT_EQ(printed([&] { r8mat_transpose_print_some(2, 3, a, 2, 1, 1, 3, "Only the title"); }),
            "\nOnly the title\n");
}

TEST(Builders, Indicator) {
  // Each entry is its row number times a power of ten above n, plus its column number. With n = 3
  // the factor is 10, so row 2, column 1 is 21.
  EXPECT_EQ(take(i4mat_indicator(2, 3), 6), (std::vector<int>{11, 21, 12, 22, 13, 23}));
  // n = 10 needs three digits: fac = 100.
  const auto r = take(r8mat_indicator(2, 10), 20);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[0], 101.0);
  EXPECT_EQ(r[1], 201.0);
  // The last entry is row 2, column 10: 2 * 100 + 10.
  EXPECT_EQ(r[19], 210.0);
  // A size of zero gives an empty array that still has to be deleted; a negative size gives null.
  int *empty = i4mat_indicator(0, 3);
  EXPECT_NE(empty, nullptr);
  delete[] empty;
  EXPECT_EQ(i4mat_indicator(-1, 3), nullptr);
  EXPECT_EQ(r8mat_indicator(65536, 65536), nullptr);  // 2^32 elements do not fit
}

TEST(Builders, BorderAddAndCut) {
  const int a[] = {1, 2, 3, 4};  // 2 by 2, column-major
  // The result has two more rows and columns than the input. In column order it starts with a
  // column of zeros, then 0 1 2 0.
  const auto bordered = take(i4mat_border_add(2, 2, a), 16);
  EXPECT_EQ(bordered, (std::vector<int>{0, 0, 0, 0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
  EXPECT_EQ(take(i4mat_border_cut(4, 4, bordered.data()), 4), (std::vector<int>{1, 2, 3, 4}));
  const int nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Only the centre remains, index 4 in column order.
  EXPECT_EQ(take(i4mat_border_cut(3, 3, nine), 1), (std::vector<int>{5}));
  const int ten[10] = {};
  // Two rows leave no interior once the border is gone, and the result is null.
  EXPECT_EQ(i4mat_border_cut(2, 5, ten), nullptr);
  EXPECT_EQ(i4mat_border_add(-1, 2, a), nullptr);
}

TEST(Builders, UniformFollowsTheMinimalStandardSequence) {
  const double c = 4.656612875e-10;
  // Each step multiplies the seed by 16807 modulo 2^31 - 1, and the entry is the new seed times c,
  // filled column by column. From 1 the first seed is 16807, and the fourth is what the caller
  // gets back to continue from.
  int seed = 1;
  EXPECT_EQ(take(r8mat_uniform_01(2, 2, &seed), 4),
            (std::vector<double>{16807 * c, 282475249 * c, 1622650073 * c, 984943658 * c}));
  EXPECT_EQ(seed, 984943658);
  // The modulus is added to a negative result: 2147483647 - 16807 = 2147466840.
  seed = -1;  // -16807, brought back into range
  EXPECT_EQ(take(r8mat_uniform_01(1, 1, &seed), 1), (std::vector<double>{2147466840 * c}));
  EXPECT_EQ(seed, 2147466840);
  seed = 5;
  // A table without entries draws nothing, so the seed stays as it was.
  delete[] r8mat_uniform_01(0, 3, &seed);
  EXPECT_EQ(seed, 5);
  // 70000 * 70000 is 4.9e9, more than an int can count.
  EXPECT_EQ(r8mat_uniform_01(70000, 70000, &seed), nullptr);
}

TEST(Builders, UniformWithZeroSeedEndsTheProgram) {
  // Calls run_captured directly because printed expects a return. A zero seed would stay zero
  // under multiplication, so it ends the program with status 1 and a report on stderr.
  auto r = run_captured([] {
    int seed = 0;
    r8mat_uniform_01(2, 2, &seed);
  });
  EXPECT_CAPTURED_EXIT(r, 1, "", "\nR8MAT_UNIFORM_01 - Fatal error!\n  Input value of SEED = 0.\n");
}
