// The C++ reader's skipped lines when a large table is read on several
// threads: the handler of the calling thread gets them, in line order,
// whichever thread hands the pieces over.
#include <satutil/table.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

TEST(CppTableThreads, SkippedLinesOfASplitReadReachTheCallingThread) {
  satutil_test::ScratchDir scratch;
  std::string text;
  std::vector<int> bad;
  int lines = 0;
  while (text.size() < (3u << 20)) {
    ++lines;
    if (lines % 5000 == 0) {
      text += "1 2\n";
      bad.push_back(lines);
    } else {
      text += std::to_string(lines) + " 0.25 -3e2\n";
    }
  }
  const std::string path = scratch.write("big.txt", text);
  const int before = table_set_threads(4);
  const auto r = satutil_test::run_captured([&] {
    bool good;
    {
      const satutil::Table t = satutil::read_table(path, satutil::SkippedLines::lenient);
      good = t.columns == 3 && t.skipped == bad && t(0, 0) == 1 && t(4999, 0) == 5001 &&
             t.rows == lines - static_cast<int>(bad.size());
    }  // released before the exit, which the leak check follows
    std::exit(good ? 0 : 9);
  });
  table_set_threads(before);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  try {
    table_set_threads(4);
    satutil::read_table(path);
    ADD_FAILURE() << "no error";
  } catch (const satutil::TableError &e) {
    EXPECT_EQ(e.line(), bad.front());
  }
  table_set_threads(before);
}
