// satutil::read_table and write_table: the row-major layout, strict and
// lenient handling of lines without a value per column, and failures.
#include <satutil/table.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::ScratchTest;

namespace {

class CppTableTest : public ScratchTest {};

const char *const kTable =
    "# lat lon\n"
    "1 2 3\n"
    "\n"
    "4 5 x\n"
    "7,8;9\n";

TEST_F(CppTableTest, StrictNamesTheFirstBadLineAndLenientListsThem) {
  const std::string path = scratch.write("t.txt", kTable);
  try {
    satutil::read_table(path);
    FAIL() << "no error";
  } catch (const satutil::TableError &e) {
    EXPECT_EQ(e.line(), 4);
    EXPECT_EQ(std::string(e.what()),
              "satutil::read_table: line 4 of \"" + path + "\" does not hold 3 values\n");
  }
  const auto r = satutil_test::run_captured([&] {
    bool good;
    {
      const satutil::Table t = satutil::read_table(path, satutil::SkippedLines::lenient);
      good = t.rows == 2 && t.columns == 3 && t(0, 2) == 3 && t(1, 0) == 7 && t(1, 2) == 9 &&
             t.skipped == std::vector<int>{4};
    }  // released before the exit, which the leak check follows
    std::exit(good ? 0 : 9);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // the lines are the caller's, not warnings on stderr
  // Outside the C++ reader the C reader warns as always.
  const auto c = satutil_test::run_captured([&] {
    int rows = 0;
    table_free_r8(table_read_r8_rows(path.c_str(), 3, 3, &rows));
  });
  EXPECT_NE(c.err.find("Line 4 of"), std::string::npos);
}

TEST_F(CppTableTest, WrittenTablesReadBackAndFailuresAreErrors) {
  satutil::Table t;
  t.rows = 2;
  t.columns = 2;
  t.values = {0.1, -2.5e300, 3, 1.0 / 3};
  const std::string path = scratch.file("w.txt");
  satutil::write_table(path, t);
  char first[64];
  std::snprintf(first, sizeof first, "  %24.16g  %24.16g\n", 0.1, -2.5e300);
  EXPECT_EQ(satutil_test::read_file(path).substr(0, 53), first);
  const satutil::Table back = satutil::read_table(path);
  EXPECT_EQ(back.values[0], 0.1);
  EXPECT_EQ(back(1, 1), 1.0 / 3);
  t.values.pop_back();
  EXPECT_THROW(satutil::write_table(path, t), satutil::Error);
  const auto r = satutil_test::run_captured([&] {
    try {
      satutil::read_table(scratch.file("missing.txt"));
    } catch (const satutil::Error &e) {
      std::fputs(e.what(), stdout);
      std::exit(4);
    }
  });
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "satutil::read_table: could not read the table \"" +
                       scratch.file("missing.txt") + "\"\n");
}

}  // namespace
