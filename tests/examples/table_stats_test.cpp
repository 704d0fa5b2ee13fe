// The C++ example program as users run it: its output table, its messages
// and exit statuses for help, bad options, bad lines and a short table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::Captured;
using satutil_test::ScratchTest;

namespace {

Captured run_stats(const std::vector<std::string> &args) {
  return satutil_test::run_program(TABLE_STATS, args);
}

// Builds an expected output line in the format the program must use, so the files can be compared
// as text. A field is two blanks and 24 characters, and a double printed with 16 digits does not
// need more than 24, so 40 bytes are enough.
std::string line(std::vector<double> values) {
  std::string text;
  char field[40];
  for (double v : values) {
    std::snprintf(field, sizeof field, "  %24.16g", v);
    text += field;
  }
  return text + "\n";
}

class TableStatsTest : public ScratchTest {};

TEST_F(TableStatsTest, WritesOneLinePerColumn) {
  const std::string in = scratch.write("t.txt", "# x y\n1 10\n2 20\n3 60\n");
  const std::string out = scratch.file("stats.txt");
  const Captured r = run_stats({"ifile=" + in, "ofile=" + out, "log_level=info"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "table_stats: [info] 3 rows of 2 columns from " + in + "\n");
  // Each line holds the column number, row count, minimum, maximum, mean and standard deviation.
  // The deviation divides by the count less one: for 10, 20, 60 the mean is 30, the squares add up
  // to 400 + 100 + 900 = 1400, and the root of 1400 / 2 is 26.4575.
  EXPECT_EQ(satutil_test::read_file(out),
            line({1, 3, 1, 3, 2, 1}) + line({2, 3, 10, 60, 30, 26.45751311064591}));
}

TEST_F(TableStatsTest, BadInputGetsAClearMessageAndStatus) {
  const std::string bad = scratch.write("bad.txt", "1 2\n3\n4 5\n");
  const std::string par = scratch.write("p.par", "ifile=" + bad + "\n\nmin_rows=0\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{}, 1, "-E- satutil::Options: option key=ifile is required\n"},
      {{"par=" + par},
       1,
       "-E- satutil::Options: value=0 for option key=min_rows is outside [1, 1000000000] "
       "(source=" +
           par + ", line 3)\n"},
      {{"ifile=" + bad, "log_level=loud"},
       1,
       "-E- satutil::Options: value=loud for option key=log_level is not one of debug, info, "
       "notice, warning, error (source=command line)\n"},
      {{"ifile=" + bad},
       1,
       "table_stats: satutil::read_table: line 2 of \"" + bad + "\" does not hold 2 values\n"},
      {{"ifile=" + bad, "lenient=1", "min_rows=3", "ofile=" + scratch.file("o")},
       1,
       "table_stats: [warning] line 2 left out\n"
       "table_stats: [error] " +
           bad + " holds 2 rows, fewer than min_rows=3\n"},
  };
  for (const Case &c : cases) {
    const Captured r = run_stats(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    // Failures are reported on stderr alone, so output piped elsewhere stays empty.
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(TableStatsTest, HelpAndVersionPrintAndEndWithStatusZero) {
  const Captured v = run_stats({"-version"});
  EXPECT_EQ(v.status, 0);
  // The check stops at the opening bracket, so the text after it may vary.
  EXPECT_EQ(v.out.rfind("satutil-table-stats 1.0 (", 0), 0u) << v.out;
  const Captured h = run_stats({"-help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("   ifile (ifile)"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("   min_rows (int) (default=1)"), std::string::npos) << h.out;
  EXPECT_EQ(h.err, "");
}

}  // namespace
