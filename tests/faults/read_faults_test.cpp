// Read faults through every reader: files that open but cannot be read (a
// directory: EISDIR; /proc/self/mem at its start: EIO), a read error after
// the first 256 KiB (an interposed read), and reads interrupted by a signal
// (EINTR, interposed and real, on a FIFO). A failed read is reported as a
// failure in each reader's own form, never as a short result; an
// interrupted one is tried again and changes nothing.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "io_faults.hpp"
#include "support.hpp"

using satutil_test::FaultyFile;
using satutil_test::FifoFeed;
using satutil_test::IoFault;
using satutil_test::run_captured;

namespace {

constexpr std::size_t kAfter = std::size_t{256} * 1024;

// 50000 rows of three columns: 300000 bytes, past the 256 KiB of kAfter.
constexpr int kBigRows = 50000;
std::string big_table() {
  std::string text;
  for (int i = 0; i < kBigRows; ++i) text += std::to_string(i % 10) + " 2 3\n";
  return text;
}

// A file that opens but fails to read, and how.
struct Fault {
  const char *name;
  std::string path;
  IoFault reads;  // armed in the child; error 0 for a file that fails by itself
  int rows;       // rows a reader is asked for
};

class ReadFaults : public satutil_test::ScratchTest {
 protected:
  std::vector<Fault> faults() {
    const std::string dir = scratch.file("dir");
    mkdir(dir.c_str(), 0755);
    return {{"a directory", dir, {}, 10},
            {"/proc/self/mem", "/proc/self/mem", {}, 10},
            {"EIO after 256 KiB", scratch.write("big.txt", big_table()), {EIO, kAfter}, kBigRows}};
  }

  // Runs fn in a child with the fault armed; what it prints on stdout.
  static satutil_test::Captured run_faulty(const Fault &fault, const std::function<void()> &fn) {
    return run_captured([&] {
      std::unique_ptr<FaultyFile> armed;
      if (fault.reads.error != 0) armed = std::make_unique<FaultyFile>(fault.path, fault.reads);
      fn();
    });
  }
};

std::string cannot_read(const char *heading, const std::string &path) {
  return std::string("\n") + heading + " - Fatal error!\n  Could not read the input file: \"" +
         path + "\".\n";
}

template <class T>
std::string table_result(T *table, int rows) {
  if (table == nullptr) return "null";
  std::string text = "table";
  char value[32];
  for (int i = 0; i < rows && i < 3; ++i) {
    std::snprintf(value, sizeof value, " %g", static_cast<double>(table[i]));
    text += value;
  }
  delete[] table;
  return text;
}

}  // namespace

// Each C reader: -1 or null after "<READER> - Fatal error!" and "Could not
// read the input file", whatever the fault.
TEST_F(ReadFaults, TableReadersReportTheFailure) {
  struct Reader {
    const char *heading;
    const char *failed;  // the result after the report
    std::function<std::string(const char *, int)> run;
  };
  const Reader readers[] = {
      {"FILE_COLUMN_COUNT", "-1",
       [](const char *p, int) { return std::to_string(table_column_count(p)); }},
      {"FILE_ROW_COUNT", "-1",
       [](const char *p, int) { return std::to_string(table_row_count(p)); }},
      {"R8MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_r8(p, 3, n), n); }},
      {"I4MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_i4(p, 3, n), n); }},
      {"R8MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_r4(p, 3, n), n); }},
      {"R8MAT_DATA_READ", "null rows 0",
       [](const char *p, int n) {
         int rows = -7;
         std::string r = table_result(table_read_r8_rows(p, 3, n, &rows), n);
         return r + " rows " + std::to_string(rows);
       }},
  };
  for (const Fault &fault : faults()) {
    for (const Reader &reader : readers) {
      SCOPED_TRACE(std::string(fault.name) + ", " + reader.heading);
      auto r = run_faulty(
          fault, [&] { std::printf("%s", reader.run(fault.path.c_str(), fault.rows).c_str()); });
      EXPECT_TRUE(r.returned);
      if (reader.heading == std::string("FILE_COLUMN_COUNT") && fault.reads.error != 0) {
        // The column count reads the first line only, long before the fault.
        EXPECT_EQ(r.out, "3");
        EXPECT_EQ(r.err, "");
        continue;
      }
      EXPECT_EQ(r.out, reader.failed);
      EXPECT_EQ(r.err, cannot_read(reader.heading, fault.path));
    }
  }
}

// The combined readers fail in their header read: the counter's report, the
// header's, and null with n = -1.
TEST_F(ReadFaults, CombinedReadersReportTheFailure) {
  for (const Fault &fault : faults()) {
    SCOPED_TRACE(fault.name);
    const bool columns_fail = fault.reads.error == 0;  // the first line cannot be read
    for (const char *type : {"R8", "I4"}) {
      auto r = run_faulty(fault, [&] {
        int m = 0, n = 0;
        std::string result = type[0] == 'R' ? table_result(r8mat_read(fault.path, m, n), 0)
                                            : table_result(i4mat_read(fault.path, m, n), 0);
        std::printf("%s %d %d", result.c_str(), m, n);
      });
      EXPECT_TRUE(r.returned);
      const std::string header = std::string("\n") + type + "MAT_HEADER_READ - Fatal error!\n";
      if (columns_fail) {
        EXPECT_EQ(r.out, "null -1 -1");
        EXPECT_EQ(r.err, cannot_read("FILE_COLUMN_COUNT", fault.path) + header +
                             "  FILE_COLUMN_COUNT failed.\n");
      } else {
        EXPECT_EQ(r.out, "null 3 -1");
        EXPECT_EQ(r.err, cannot_read("FILE_ROW_COUNT", fault.path) + header +
                             "  FILE_ROW_COUNT failed.\n");
      }
    }
  }
}

// A reader asked for fewer rows than the file holds stops before the fault.
TEST_F(ReadFaults, RowsBeforeTheFaultAreReadWhole) {
  const Fault fault = faults()[2];
  auto r = run_faulty(fault, [&] {
    std::printf("%s", table_result(table_read_r8(fault.path.c_str(), 3, 1000), 1000).c_str());
  });
  EXPECT_EQ(r.out, "table 0 1 2");
  EXPECT_EQ(r.err, "");
}

// Interrupted reads, every second call and at most 5 bytes at a time:
// every reader gives exactly what it gives without them.
TEST_F(ReadFaults, InterruptedReadsAreTriedAgain) {
  const std::string path = scratch.write("big.txt", big_table());
  auto read_all = [&] {
    std::string text = std::to_string(table_column_count(path.c_str())) + " " +
                       std::to_string(table_row_count(path.c_str()));
    double *t = table_read_r8(path.c_str(), 3, kBigRows);
    text += " " + std::to_string(std::accumulate(t, t + 3 * kBigRows, 0.0));
    table_free_r8(t);
    int m = 0, n = 0;
    int *i = i4mat_read(path, m, n);
    text +=
        " " + std::to_string(m) + "x" + std::to_string(n) + " " + std::to_string(i[kBigRows - 1]);
    delete[] i;
    return text;
  };
  const std::string plain = read_all();
  EXPECT_EQ(plain, "3 50000 475000.000000 3x50000 9");
  auto r = run_captured([&] {
    FaultyFile armed(path, {0, 0, 2, 5});
    std::printf("%s", read_all().c_str());
    if (armed.interruptions() == 0) std::printf(" (no interruption)");
  });
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, "");
}

// A FIFO whose writer stops twice while the reader waits, and signals it
// each time with a handler installed without SA_RESTART.
TEST_F(ReadFaults, SignalsDuringReadsOfAFifo) {
  const std::string path = scratch.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string content = "1 2 3\n4 5 6\n7 8 9\n";
  const struct {
    const char *name;
    int opens;
    std::function<std::string()> read;
    const char *expected;
  } cases[] = {
      {"table_row_count", 1, [&] { return std::to_string(table_row_count(path.c_str())); }, "3"},
      {"table_read_r8", 1, [&] { return table_result(table_read_r8(path.c_str(), 3, 3), 9); },
       "table 1 4 7"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_captured([&] {
      FifoFeed feed(path, content, c.opens);
      const std::string result = c.read();
      std::printf("%s signals %d", result.c_str(), feed.finish() >= 2 * c.opens ? 1 : 0);
    });
    EXPECT_EQ(r.out, std::string(c.expected) + " signals 1");
    EXPECT_EQ(r.err, "");
  }
}

// Interrupted and short writes of a table writer change nothing.
TEST_F(ReadFaults, InterruptedWritesAreTriedAgain) {
  std::vector<double> values(3000);
  std::iota(values.begin(), values.end(), 0.5);
  const std::string plain = scratch.file("plain.txt"), faulty = scratch.write("faulty.txt", "");
  ASSERT_EQ(table_write_r8(plain.c_str(), 3, 1000, values.data()), 0);
  auto r = run_captured([&] {
    FaultyFile armed(faulty, {}, {0, 0, 2, 100});
    std::printf("%d", table_write_r8(faulty.c_str(), 3, 1000, values.data()));
    if (armed.interruptions() == 0) std::printf(" (no interruption)");
  });
  EXPECT_EQ(r.out, "0");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(satutil_test::read_file(faulty), satutil_test::read_file(plain));
}
