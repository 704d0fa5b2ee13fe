// Table files: counting, reading, writing, and the reports of each.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

using satutil_test::read_file;
using satutil_test::run_captured;
using satutil_test::ScratchTest;

namespace {

// Takes over an array the library returned and copies it out, so a test can compare whole tables.
// The unique_ptr<T[]> releases the array with delete[] on the way out, even if the copy throws. A
// null array gives an empty vector, so callers check the size before they index. The caller must
// pass a count no larger than what was allocated.
template <class T>
std::vector<T> take(T *a, size_t count) {
  std::unique_ptr<T[]> owner(a);
  return a == nullptr ? std::vector<T>{} : std::vector<T>(a, a + count);
}

// The stderr of fn, which must return.
std::string errors_of(const std::function<void()> &fn) {
  // Callbacks check their own results and leave through std::exit with a code when one is wrong.
  // That ends the callback early, so the wrong result shows up as a failed check of returned.
  auto r = run_captured(fn);
  EXPECT_TRUE(r.returned);
  // Reports belong on stderr alone; anything on stdout fails the test as well.
  EXPECT_EQ(r.out, "");
  return r.err;
}

}  // namespace

// Gives the file tests their scratch member, through which they write input files and form paths.
class TableFiles : public ScratchTest {};

// The thread count: set, capped, and back to the environment's or the CPUs'.
TEST(TableThreads, CountSetCappedAndDefault) {
  // The default is measured against the CPUs this process may run on, not those installed, so the
  // test also holds under a restricted affinity mask.
  cpu_set_t cpus;
  ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
  const int cores = std::min(CPU_COUNT(&cpus), TABLE_MAX_THREADS);
  // A positive set wins over the environment (3 against "7" gives 3). Zero or a negative number
  // hands the choice to the variable, which is capped too: "999" gives TABLE_MAX_THREADS. A
  // variable that is zero, empty or has trailing text ("4x") counts as not given, and the CPU
  // count applies.
  const struct {
    int set;
    const char *env;  // null: unset
    int threads;
  } cases[] = {
      {3, "7", 3},
      {1, nullptr, 1},
      {1000, nullptr, TABLE_MAX_THREADS},
      {0, "7", 7},
      {-1, "999", TABLE_MAX_THREADS},
      {0, nullptr, cores},
      {0, "0", cores},
      {0, "4x", cores},
      {0, "", cores},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.set) + " " + (c.env ? c.env : "unset"));
    // The environment is put in place before table_set_threads runs, because its return value
    // already has to reflect the variable.
    if (c.env != nullptr)
      setenv("SATUTIL_TABLE_THREADS", c.env, 1);
    else
      unsetenv("SATUTIL_TABLE_THREADS");
    EXPECT_EQ(table_set_threads(c.set), c.threads);
    EXPECT_EQ(table_threads(), c.threads);
  }
  // Leaves no variable and no explicit count behind, so that tests run later in this process start
  // from the default.
  unsetenv("SATUTIL_TABLE_THREADS");
  table_set_threads(0);
}

// One fixture for the line rules: comments only where the very first byte
// says so, blanks are spaces only, the last line counts without its line
// feed, and each parser takes its own separators.
TEST_F(TableFiles, LineRules) {
  // Of the eleven lines, three are comments and two are blank, which leaves six data lines. The
  // indented "#" line counts because its first byte is a space, and the lone carriage return
  // counts because it is not a space. Neither can be read as numbers, so the counts and the stored
  // rows differ on purpose.
  const std::string path = scratch.write("rules.txt",
                                         "# comment\n"
                                         "! comment\n"
                                         "/ comment\n"
                                         "   \n"
                                         "\n"
                                         "1 2 3\n"
                                         "   # not a comment\n"
                                         "4,5,6\n"
                                         "\r\n"
                                         "7\t8\t9\n"
                                         "10 11 12");
  EXPECT_EQ(file_column_count(path), 3);
  EXPECT_EQ(file_row_count(path), 6);
  // Asks for all six counted rows although only four can be read. The good rows are packed to the
  // front and the rest of each column stays zero: with n = 6, column 0 is 1 4 7 10 0 0 and column
  // 1 starts at index 6.
  EXPECT_EQ(take(r8mat_data_read(path, 3, 6), 18),
            (std::vector<double>{1, 4, 7, 10, 0, 0, 2, 5, 8, 11, 0, 0, 3, 6, 9, 12, 0, 0}));
  // With n = 4 the readable rows fill the table exactly, so no zeros follow them.
  EXPECT_EQ(take(r4mat_data_read(path, 3, 4), 12),
            (std::vector<float>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}));
  // Integers take spaces only: "4,5,6" and the tabbed line are skipped.
  EXPECT_EQ(take(i4mat_data_read(path, 3, 3), 9), (std::vector<int>{1, 10, 0, 2, 11, 0, 3, 12, 0}));
  // Rows after the n-th stored one are not read; extra values are ignored.
  EXPECT_EQ(take(r8mat_data_read(path, 2, 1), 2), (std::vector<double>{1, 2}));
}

TEST_F(TableFiles, CountsOfSpecialFirstLines) {
  // The column count comes from the first data line, whatever it holds: "   # word" has two words,
  // so 2. Tabs and commas separate words, and "1 , 2,3" still has three. A lone carriage return is
  // a row, which makes the CRLF case 3 rows. A lone tab is a data line without words, hence 0
  // columns but 2 rows. A final line feed adds no row.
  const struct {
    const char *content;
    int columns, rows;
  } cases[] = {
      {"   # word\n1 2\n", 2, 2},
      {"x y z\n1 2 3\n4 5 6\n", 3, 3},
      {"1,2,3\n", 3, 1},
      {"1 , 2,3\n", 3, 1},
      {"1\t2\t3\n", 3, 1},
      {"1 2\r\n3 4\r\n\r\n", 2, 3},
      {"5 6", 2, 1},
      {"5", 1, 1},
      {"\t\n1 2\n", 0, 2},
  };
  for (const auto &c : cases) {
    const std::string path = scratch.write("t.txt", c.content);
    EXPECT_EQ(file_column_count(path), c.columns) << c.content;
    EXPECT_EQ(table_row_count(path.c_str()), c.rows) << c.content;
  }
}

TEST_F(TableFiles, HeaderLinesAndCarriageReturnsReadNormally) {
  std::string path = scratch.write("h.txt", "x y z\n1 2 3\n4 5 6\n");
  int m = 0, n = 0;
  // The text line supplies the 3 columns and is then skipped as unreadable, so n comes back as 2
  // although the row counter finds 3 data lines. The values lie column by column: 1 4, then 2 5,
  // then 3 6.
  EXPECT_EQ(take(r8mat_read(path, m, n), 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(m, 3);
  EXPECT_EQ(n, 2);
  path = scratch.write("crlf.txt", "1 2\r\n3 4\r\n\r\n");
  // The closing carriage return line is counted as a row but yields no numbers, so n is 2, not 3.
  // The carriage returns after "2" and "4" just end those numbers.
  EXPECT_EQ(take(i4mat_read(path, m, n), 4), (std::vector<int>{1, 3, 2, 4}));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(take(r8mat_data_read(path, 2, 2), 4), (std::vector<double>{1, 3, 2, 4}));
  // The first line yields a good 1 before it fails at x. Nothing of it may be kept: the single row
  // stored must be the whole second line.
  path = scratch.write("skip.txt", "1 x 3\n1 2 3\n");
  EXPECT_EQ(take(r8mat_data_read(path, 2, 1), 2), (std::vector<double>{1, 2}));
}

// Lines that straddle the reader's blocks and a line longer than a block.
TEST_F(TableFiles, LongFilesAndLongLines) {
  std::string content;
  const int rows = 60000;
  // Line j holds j and -(2j + 0.5), for example "3 -6.5". The lines grow longer as j does, so
  // their ends fall at varying offsets within a block.
  for (int j = 0; j < rows; ++j)
    content += std::to_string(j) + " -" + std::to_string(2 * j) + ".5\n";
  // The last row now ends at the end of the file instead of at a line feed.
  content.pop_back();  // and no final line feed
  const std::string path = scratch.write("long.txt", content);
  ASSERT_EQ(table_row_count(path.c_str()), rows);
  const auto t = take(table_read_r8(path.c_str(), 2, rows), 2 * rows);
  // take gives an empty vector for a failed read, so this stops the test before the loop indexes
  // it.
  ASSERT_EQ(t.size(), 2u * rows);
  for (int j = 0; j < rows; ++j) {
    ASSERT_EQ(t[j], j);
    // The second column starts after all rows of the first, at index rows. Exact comparison is
    // fair because halves of this size are represented exactly in a double.
    ASSERT_EQ(t[rows + j], -(2 * j + 0.5));
  }
  std::string wide;
  const int columns = 200000;
  // Each value takes two bytes, a digit and a space, so one line is 400000 bytes long and ends in
  // a space that must not count as another column.
  for (int i = 0; i < columns; ++i) wide += std::to_string(i % 10) + " ";
  const std::string wide_path = scratch.write("wide.txt", "# wide\n" + wide + "\n" + wide + "\n");
  EXPECT_EQ(table_column_count(wide_path.c_str()), columns);
  const auto w = take(table_read_i4(wide_path.c_str(), columns, 2), 2 * columns);
  ASSERT_EQ(w.size(), 2u * columns);
  for (int i = 0; i < columns; ++i) {
    // With n = 2 each column takes two neighbouring cells: w[2i] is from the first line and w[2i +
    // 1] from the second, and both lines are the same.
    ASSERT_EQ(w[2 * i], i % 10);
    ASSERT_EQ(w[2 * i + 1], i % 10);
  }
}

TEST_F(TableFiles, NoDataLineIsAWarning) {
  // Comments and blanks, comments without a final line feed, and an empty file must all behave
  // alike.
  for (const char *content : {"# a\n\n   \n! b\n", "# a\n# b", ""}) {
    const std::string path = scratch.write("empty.txt", content);
    // The starting values are ones the check below rejects, so a result that was never assigned
    // cannot pass.
    int columns = 0, rows = -5;
    EXPECT_EQ(errors_of([&] {
                columns = file_column_count(path);
                rows = file_row_count(path);
                // Without data the column count is -1 and the row count 0. The expected text holds
                // a single warning, from the column counter, so the row counter must stay quiet.
                if (columns != -1 || rows != 0) std::exit(3);
              }),
              "\nFILE_COLUMN_COUNT - Warning!\n  The file does not seem to contain any data.\n");
  }
}

TEST_F(TableFiles, ReportsOfAFileThatCannotBeOpened) {
  // The path is formed but nothing is written there, so each open below fails.
  const std::string path = scratch.file("missing.txt");
  const std::string q = "\"" + path + "\"\n";
  const std::string columns =
      "\nFILE_COLUMN_COUNT - Fatal error!\n  Could not open the file:\n  " + q;
  EXPECT_EQ(errors_of([&] {
              if (file_column_count(path) != -1) std::exit(3);
            }),
            columns);
  // Here the row count is -1, which tells a file that cannot be opened from one without data
  // lines, where it is 0.
  EXPECT_EQ(errors_of([&] {
              if (table_row_count(path.c_str()) != -1) std::exit(3);
            }),
            "\nFILE_ROW_COUNT - Fatal error!\n  Could not open the input file: " + q);
  EXPECT_EQ(errors_of([&] {
              if (table_read_r8(path.c_str(), 2, 2) != nullptr) std::exit(3);
            }),
            "\nR8MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  // The float reader reports under the R8MAT heading, as the double reader does; a caller cannot
  // tell the two apart by the text.
  EXPECT_EQ(errors_of([&] {
              if (table_read_r4(path.c_str(), 2, 2) != nullptr) std::exit(3);
            }),
            "\nR8MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  EXPECT_EQ(errors_of([&] {
              if (table_read_i4(path.c_str(), 2, 2) != nullptr) std::exit(3);
            }),
            "\nI4MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  // The combined read: the counter's report, the header's, then the data read's.
  EXPECT_EQ(errors_of([&] {
              // Three reports in this order mean that a failed header read does not stop the
              // combined read: it still tries the data, and that open fails too. Both sizes must
              // end at -1.
              int m = 0, n = 0;
              if (r8mat_read(path, m, n) != nullptr || m != -1 || n != -1) std::exit(3);
            }),
            columns + "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n" +
                "\nR8MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  EXPECT_EQ(errors_of([&] {
              int m = 0, n = 0;
              if (i4mat_read(path, m, n) != nullptr || m != -1 || n != -1) std::exit(3);
            }),
            columns + "\nI4MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n" +
                "\nI4MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  // The C forms of the combined read report as it does.
  EXPECT_EQ(errors_of([&] {
              // The sizes are optional in the C form: the float call passes null for both and must
              // still report and return null. Its distinct exit code tells which call went wrong.
              int m = 0, n = 0;
              if (table_read_r8_all(path.c_str(), &m, &n) != nullptr || m != -1 || n != -1)
                std::exit(3);
              if (table_read_r4_all(path.c_str(), nullptr, nullptr) != nullptr) std::exit(4);
            }),
            columns + "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n" +
                "\nR8MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q +
                columns + "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n" +
                "\nR8MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
  EXPECT_EQ(errors_of([&] {
              int m = 0, n = 0;
              if (table_read_i4_all(path.c_str(), &m, &n) != nullptr || m != -1 || n != -1)
                std::exit(3);
            }),
            columns + "\nI4MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n" +
                "\nI4MAT_DATA_READ - Fatal error!\n  Could not open the input file: " + q);
}

TEST_F(TableFiles, HeaderReadReports) {
  // A first data line of a lone tab has no field.
  const std::string tab = scratch.write("tab.txt", "\t\n1 2\n");
  EXPECT_EQ(errors_of([&] {
              // Both sizes start at a wrong value, so the test sees them written. A column count
              // of 0 fails the header read just as -1 does, but m keeps the 0 while n becomes -1.
              int m = 9, n = 9;
              r8mat_header_read(tab, m, n);
              if (m != 0 || n != -1) std::exit(3);
              // Sizes that make no table give null, quietly.
              if (r8mat_data_read(tab, m, n) != nullptr) std::exit(4);
            }),
            "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n");

  // A file that holds a data line for the column count and none for the row
  // count: a pipe whose writer sends one line, then opens and closes it
  // with nothing to say until the header read is over.
  const std::string fifo = scratch.file("pipe");
  // A regular file would give both counters the same content. A pipe is used up by the first one:
  // the column counter gets "1 2", and the row counter, which opens the path again, finds the end
  // of file at once.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(errors_of([&] {
              // Shared between the two threads, hence atomic. It may be set only after the header
              // read has returned: opening a pipe for reading blocks until a writer opens it, so a
              // writer that stopped early would leave the row counter waiting.
              std::atomic<bool> done{false};
              std::thread writer([&] {
                // This open blocks until the column counter opens the reading end, so the line
                // cannot be sent too early.
                int fd = open(fifo.c_str(), O_WRONLY);
                if (write(fd, "1 2\n", 4) != 4) std::exit(5);
                close(fd);
                while (!done) {
                  // With O_NONBLOCK the open fails at once while no reader is there, so the loop
                  // can go on checking done. When a reader is waiting, the open and close let it
                  // through with nothing to read.
                  int idle = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                  if (idle >= 0) close(idle);
                  usleep(1000);
                }
              });
              int m = 0, n = 9;
              i4mat_header_read(fifo, m, n);
              done = true;
              // The thread uses locals of this callback and must be joined before they go out of
              // scope, and before any exit below.
              writer.join();
              if (m != 2 || n != 0) std::exit(3);
            }),
            "\nI4MAT_HEADER_READ - Fatal error!\n  FILE_ROW_COUNT failed.\n");
}

// Every data line a reader skips is reported once, and the readers that
// tell how many rows they stored lay the table out for those rows only.
TEST_F(TableFiles, SkippedLinesAreReportedAndLeaveNoRow) {
  const struct {
    const char *name;
    const char *content;
    std::vector<int> skipped;    // line numbers, from 1
    std::vector<double> values;  // the rows stored, column by column
  } cases[] = {
      {"between good lines",
       "1 2 3\n10.1 20.1 oops\n4 5 6\n10.2 20.2\n# note\n7 8 9\n10 11 12\n1 2,x\n13 14 15\n",
       {2, 4, 8},
       {1, 4, 7, 10, 13, 2, 5, 8, 11, 14, 3, 6, 9, 12, 15}},
      {"at the end", "1 2 3\n4 5 6\n7 8 oops\n\n10 11", {3, 5}, {1, 4, 2, 5, 3, 6}},
      {"a text heading line", "x y z\n\n1 2 3\n4 5 6\n", {1}, {1, 4, 2, 5, 3, 6}},
      {"nothing readable", "x y z\n", {1}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch.write("t.txt", c.content);
    // Builds the text one pass over the file must give: one warning per skipped line, in file
    // order, under the heading of the reader used.
    auto warnings = [&](const char *heading) {
      std::string text;
      for (int line : c.skipped)
        text += std::string("\n") + heading + " - Warning!\n  Line " + std::to_string(line) +
                " of \"" + path + "\" does not hold 3 values; it is skipped.\n";
      return text;
    };
    // Rows that can be read, against the data lines counted. In the first case 15 values make 5
    // rows stored, while lines is 8 because the three bad lines count as well.
    const int stored = static_cast<int>(c.values.size() / 3);
    const int lines = table_row_count(path.c_str());
    EXPECT_EQ(errors_of([&] {
                int m = 0, n = 0;
                // The n returned is the number of rows stored, and the columns are spaced by it.
                // When nothing is readable, m is still 3 from the text line and n is 0.
                const auto t = take(r8mat_read(path, m, n), c.values.size());
                if (m != 3 || n != stored || t != c.values) std::exit(3);
              }),
              warnings("R8MAT_DATA_READ"));
    EXPECT_EQ(
        errors_of([&] {
          int m = 0, n = 0;
          const auto t = take(i4mat_read(path, m, n), c.values.size());
          if (m != 3 || n != stored || t != std::vector<int>(c.values.begin(), c.values.end()))
            std::exit(3);
        }),
        warnings("I4MAT_DATA_READ"));
    EXPECT_EQ(
        errors_of([&] {
          int m = 0, n = 0;
          // The three C readers run in one callback, so their warnings must follow one another in
          // call order. The values are small whole numbers, exact in float, double and int, so one
          // expected list serves all three.
          const auto t = take(table_read_r8_all(path.c_str(), &m, &n), c.values.size());
          if (m != 3 || n != stored || t != c.values) std::exit(3);
          const auto f = take(table_read_r4_all(path.c_str(), &m, &n), c.values.size());
          if (m != 3 || n != stored || !std::equal(f.begin(), f.end(), c.values.begin()))
            std::exit(4);
          const auto i = take(table_read_i4_all(path.c_str(), &m, &n), c.values.size());
          if (m != 3 || n != stored || !std::equal(i.begin(), i.end(), c.values.begin()))
            std::exit(5);
        }),
        warnings("R8MAT_DATA_READ") + warnings("R8MAT_DATA_READ") + warnings("I4MAT_DATA_READ"));
    EXPECT_EQ(
        errors_of([&] {
          int rows = -1;
          // Here lines is only the room offered. The rows stored come back through the pointer,
          // and the table is spaced by that number, so it begins with the expected values without
          // gaps.
          const auto t = take(table_read_r8_rows(path.c_str(), 3, lines, &rows), c.values.size());
          if (rows != stored || !std::equal(c.values.begin(), c.values.end(), t.begin()))
            std::exit(3);
          const auto f = take(table_read_r4_rows(path.c_str(), 3, lines, &rows), c.values.size());
          if (rows != stored || !std::equal(c.values.begin(), c.values.end(), f.begin()))
            std::exit(4);
          const auto i = take(table_read_i4_rows(path.c_str(), 3, lines, &rows), c.values.size());
          if (rows != stored || !std::equal(c.values.begin(), c.values.end(), i.begin()))
            std::exit(5);
        }),
        warnings("R8MAT_DATA_READ") + warnings("R8MAT_DATA_READ") + warnings("I4MAT_DATA_READ"));
    // The reader that keeps the caller's n still fills the rest with zeros,
    // but no longer in silence.
    EXPECT_EQ(errors_of([&] {
                // Spaced by lines, not by stored. In the case "at the end" lines is 4 and stored
                // 2, so column 0 is 1 4 0 0 and column 1 begins at index 4, where the compact
                // layout has it at index 2.
                const auto t = take(table_read_r8(path.c_str(), 3, lines), 3 * lines);
                for (int i = 0; i < 3; ++i)
                  for (int j = 0; j < lines; ++j)
                    if (t[i * lines + j] != (j < stored ? c.values[i * stored + j] : 0))
                      std::exit(3);
              }),
              warnings("R8MAT_DATA_READ"));
  }
  // A reader that stops at n rows does not read, nor report, what follows.
  const std::string path = scratch.write("t.txt", "1 2 3\n4 5 6\nbad\n");
  EXPECT_EQ(errors_of([&] {
              int rows = -1;
              if (take(table_read_r8_rows(path.c_str(), 3, 2, &rows), 6).size() != 6 || rows != 2)
                std::exit(3);
              // rows still holds 2 from the call before, so this shows that a refused size also
              // resets it to 0.
              if (table_read_r8_rows(path.c_str(), 0, 2, &rows) != nullptr || rows != 0)
                std::exit(4);
              // The row count may be left out by passing null; the table is still the caller's to
              // free.
              table_free_r8(table_read_r8_rows(path.c_str(), 3, 2, nullptr));
            }),
            "");
}

TEST_F(TableFiles, SizesThatMakeNoTableGiveNull) {
  const std::string path = scratch.write("t.txt", "1 2\n");
  EXPECT_EQ(errors_of([&] {
              // The file exists and can be read, so the sizes alone are refused, without a report.
              // 65536 by 65536 is 2^32 elements, which would wrap to 0 in 32-bit arithmetic and
              // pass for an empty table.
              if (table_read_r8(path.c_str(), 0, 1) || table_read_r8(path.c_str(), -1, -1) ||
                  table_read_i4(path.c_str(), 2, -1) || table_read_r4(path.c_str(), 65536, 65536))
                std::exit(3);
            }),
            "");
  // Null is kept for failure, so an empty table needs a pointer of its own, which is freed like
  // any other.
  double *none = table_read_r8(path.c_str(), 2, 0);  // no rows is a table of nothing
  EXPECT_NE(none, nullptr);
  table_free_r8(none);
  table_free_r8(nullptr);
  table_free_i4(nullptr);
  table_free_r4(nullptr);
}

TEST_F(TableFiles, FloatsRoundToNearestAndOverflowToInfinity) {
  // The last two texts lie on either side of the point where rounding changes from FLT_MAX to
  // infinity; 1e39 and -1e300 are well past it, though both are ordinary doubles.
  const std::string path = scratch.write("f.txt", "0.1 1e39 -1e300 3.40282356e38 3.4028236e38\n");
  const auto f = take(table_read_r4(path.c_str(), 5, 1), 5);
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], 0.1f);
  EXPECT_EQ(f[1], HUGE_VALF);
  EXPECT_EQ(f[2], -HUGE_VALF);
  // Half an ulp past FLT_MAX (3.4028235678e38) is where infinity begins.
  EXPECT_EQ(f[3], 3.40282347e38f);
  EXPECT_EQ(f[4], HUGE_VALF);
  // A zero mantissa is zero whatever the exponent: no NaN of 0 * infinity.
  const std::string zero_path = scratch.write("zero.txt", "0e400 -0e400\n");
  const auto zeros = take(table_read_r4(zero_path.c_str(), 2, 1), 2);
  ASSERT_EQ(zeros.size(), 2u);
  // Since -0.0 == 0.0 holds, the sign of each zero has to be checked separately.
  EXPECT_TRUE(zeros[0] == 0.0f && !std::signbit(zeros[0]));
  EXPECT_TRUE(zeros[1] == 0.0f && std::signbit(zeros[1]));
}

TEST_F(TableFiles, WriterLayout) {
  const std::string path = scratch.file("w.txt");
  const double one_line[] = {1.0, 2.0};
  // Each real takes 26 characters, two spaces and a field of 24, so a single digit is preceded by
  // 25 spaces.
  r8mat_write(path, 2, 1, one_line);
  EXPECT_EQ(read_file(path), std::string(25, ' ') + "1" + std::string(25, ' ') + "2\n");
  // The writer puts m consecutive values on each line, so 0.1 and 1e+100 share the first. Sixteen
  // significant digits are written, as 1/3 shows.
  const double values[] = {0.1, 1.0e100, -2.5, 1.0 / 3.0};
  r8mat_write(path, 2, 2, values);
  EXPECT_EQ(read_file(path),
            "                       0.1                    1e+100\n"
            "                      -2.5        0.3333333333333333\n");
  // Integers take two spaces and a field of 10. INT_MIN needs 11 characters and widens its line
  // instead of being cut, and the two spaces still keep it apart from a neighbour.
  const int ints[] = {-5, 1234567890, INT_MIN};
  i4mat_write(path, 1, 3, ints);
  EXPECT_EQ(read_file(path), "          -5\n  1234567890\n  -2147483648\n");
  // No columns still means one line per row, here two empty ones. No rows, below, leaves an empty
  // file, so the earlier content must have been cleared.
  i4mat_write(path, 0, 2, ints);
  EXPECT_EQ(read_file(path), "\n\n");
  r8mat_write(path, 3, 0, values);
  EXPECT_EQ(read_file(path), "");
}

TEST_F(TableFiles, WriterReportsAnOutputThatCannotBeOpened) {
  // A directory cannot be opened for writing, whatever rights the test runs with.
  const std::string dir = scratch.path();
  const double d[] = {1};
  const int i[] = {1};
  EXPECT_EQ(errors_of([&] { r8mat_write(dir, 1, 1, d); }),
            "\nR8MAT_WRITE - Fatal error!\n  Could not open the output file.\n");
  EXPECT_EQ(errors_of([&] { i4mat_write(dir, 1, 1, i); }),
            "\nI4MAT_WRITE - Fatal error!\n  Could not open the output file.\n");
}

// A full disk: a small table waits in stdio's buffer and fails at the close,
// a large one in the writes. Both layers report it; the C writers also say
// so in their result, and write exactly what the others write when it works.
TEST_F(TableFiles, WritersReportOutputThatDidNotReachTheFile) {
  // Sized for the larger table below, 3 by 10000; the 3 by 1 table uses the first three values.
  const std::vector<double> d(30000, 0.5);
  const std::vector<int> i(30000, 7);
  const std::string r8_report =
      "\nR8MAT_WRITE - Fatal error!\n  Could not write the output file.\n";
  const std::string i4_report =
      "\nI4MAT_WRITE - Fatal error!\n  Could not write the output file.\n";
  // One row of reals is 79 bytes, three fields of 26 and a line feed, while 10000 rows are 790000.
  // Either way exactly one report is expected, however many writes fail.
  for (int n : {1, 10000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(errors_of([&] { r8mat_write("/dev/full", 3, n, d.data()); }), r8_report);
    EXPECT_EQ(errors_of([&] { i4mat_write("/dev/full", 3, n, i.data()); }), i4_report);
    EXPECT_EQ(errors_of([&] {
                if (table_write_r8("/dev/full", 3, n, d.data()) != -1) std::exit(3);
                if (table_write_i4("/dev/full", 3, n, i.data()) != -1) std::exit(4);
              }),
              r8_report + i4_report);
  }
  // Nothing to write is nothing lost.
  EXPECT_EQ(errors_of([&] {
              // Zero rows must not touch the data, so null is allowed here, and the result is
              // success even on a full device.
              if (table_write_r8("/dev/full", 3, 0, nullptr) != 0) std::exit(3);
            }),
            "");
  const std::string dir = scratch.path();
  EXPECT_EQ(errors_of([&] {
              if (table_write_i4(dir.c_str(), 1, 1, i.data()) != -1) std::exit(3);
            }),
            "\nI4MAT_WRITE - Fatal error!\n  Could not open the output file.\n");

  const std::string a = scratch.file("a.txt"), b = scratch.file("b.txt");
  const double values[] = {0.1, 1.0e100, -2.5, 1.0 / 3.0};
  // The same values go through both writers, and the files are compared byte for byte.
  r8mat_write(a, 2, 2, values);
  EXPECT_EQ(table_write_r8(b.c_str(), 2, 2, values), 0);
  EXPECT_EQ(read_file(b), read_file(a));
  const int ints[] = {-5, 1234567890, INT_MIN};
  i4mat_write(a, 1, 3, ints);
  EXPECT_EQ(table_write_i4(b.c_str(), 1, 3, ints), 0);
  EXPECT_EQ(read_file(b), read_file(a));
}

// Written line by line (index j*m + i), read back column by column
// (index i*n + j): the same values, transposed in memory.
TEST_F(TableFiles, RoundTripThroughBothLayouts) {
  const int m = 3, n = 4;
  // Four lines of three values, with a mix of signs, a zero and very different magnitudes.
  const double values[m * n] = {0.5,    -1.25,  1e-5, 123456.789, 0.1,    -7,
                                2.5e10, 1e-300, 42,   0,          -0.001, 9.75};
  const std::string path = scratch.file("round.txt");
  r8mat_write(path, m, n, values);
  int rm = 0, rn = 0;
  const auto t = take(r8mat_read(path, rm, rn), m * n);
  // The sizes are checked first, since the loops below index by them.
  ASSERT_EQ(rm, m);
  ASSERT_EQ(rn, n);
  ASSERT_EQ(t.size(), static_cast<size_t>(m * n));
  // The value at i = 0, j = 1 is values[3], 123456.789, and comes back as t[1]. The comparison
  // allows a few units in the last place, because sixteen digits do not always identify a double.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) EXPECT_DOUBLE_EQ(t[i * n + j], values[j * m + i]) << i << "," << j;

  // Integers must come back exactly, including both ends of the range.
  const int ints[m * n] = {1, -2, 3, 40, 500, -6000, 70000, 0, INT_MAX, INT_MIN, 11, 12};
  i4mat_write(path, m, n, ints);
  const auto back = take(i4mat_read(path, rm, rn), m * n);
  ASSERT_EQ(back.size(), static_cast<size_t>(m * n));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) EXPECT_EQ(back[i * n + j], ints[j * m + i]);
}
