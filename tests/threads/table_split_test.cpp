// Table reads of large files on several threads give what one thread gives:
// the same table bit for bit, the same counts, and the same reports in the
// same order, on generated tables that hold every kind of line the rules
// know (comments, blanks, lines that look blank and are not, lines that do
// not parse, every separator, carriage returns, lines longer than a piece,
// a last line without its line feed).
//
// The program links with -Wl,--wrap=pread and -Wl,--wrap=malloc, so that a
// failing read, and the library's own blocks running out, can be made on
// request.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::ScratchTest;

// Reads fail with EIO while this is set.
std::atomic<bool> g_fail_reads{false};
extern "C" ssize_t __real_pread(int fd, void *buf, size_t count, off_t offset);
extern "C" ssize_t __wrap_pread(int fd, void *buf, size_t count, off_t offset) {
  if (g_fail_reads.load()) {
    errno = EIO;
    return -1;
  }
  return __real_pread(fd, buf, count, offset);
}

// While armed, the library's malloc call number g_fail_at (from 0) fails.
std::atomic<bool> g_armed{false};
std::atomic<long> g_mallocs{0}, g_fail_at{-1};
extern "C" void *__real_malloc(size_t size);
extern "C" void *__wrap_malloc(size_t size) {
  if (g_armed.load() && g_mallocs.fetch_add(1) == g_fail_at.load()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_malloc(size);
}

namespace {

// What stderr receives while fn runs, taken in this process (a forked child
// may not start threads under ThreadSanitizer).
std::string stderr_of(const std::function<void()> &fn) {
  std::fflush(stderr);
  FILE *capture = std::tmpfile();
  const int saved = dup(2);
  dup2(fileno(capture), 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(capture);
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, capture)) > 0;)
    text.append(buffer, got);
  std::fclose(capture);
  return text;
}

// A table of about `bytes` bytes with m values a data line, made from seed.
std::string generate(unsigned seed, int m, size_t bytes, bool final_feed) {
  std::mt19937 rng(seed);
  auto next = [&] { return static_cast<unsigned>(rng()); };
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  const char *const separators[] = {" ", "  ", "\t", ",", ";", ", ", " ; ", "\t,"};
  const char *const comments[] = {"# comment", "!", "/ 1 2 3", "#"};
  const char *const odd[] = {"",      "   ", "\t",  "\r",        "   # not a comment",
                             "1 2 x", "abc", "1,,", "- 1 2 3 4", "1e 2 3 4 5 6 7 8"};
  auto number = [&](bool integer) {
    char text[40];
    if (integer) {
      std::snprintf(text, sizeof text, "%d", static_cast<int>(rng() % 200001) - 100000);
    } else {
      switch (pick(5)) {
        case 0:
          std::snprintf(text, sizeof text, "%.17g", (rng() / 4294967296.0 - 0.5) * 1e6);
          break;
        case 1: std::snprintf(text, sizeof text, "%.6e", (rng() / 4294967296.0) * 1e-3); break;
        case 2: std::snprintf(text, sizeof text, "%u.5D-%u", next() % 1000, next() % 20); break;
        case 3: std::snprintf(text, sizeof text, ".%u", next() % 100000); break;
        default: std::snprintf(text, sizeof text, "-%u.", next() % 100); break;
      }
    }
    return std::string(text);
  };
  // The first data line gives the column count.
  std::string out = "# a table\n";
  for (int i = 0; i < m; ++i) out += number(true) + " ";
  out += "\n";
  while (out.size() < bytes) {
    // A few lines a file are longer than a piece.
    const size_t kind = pick(8000) == 0 ? 99 : pick(99);
    std::string line;
    if (kind < 55) {  // doubles, any separators, sometimes leading ones
      if (pick(4) == 0) line += separators[pick(8)];
      for (int i = 0; i < m; ++i) {
        if (i > 0) line += separators[pick(8)];
        line += number(false);
      }
    } else if (kind < 80) {  // integers separated by spaces: every reader takes them
      for (int i = 0; i < m; ++i)
        line += (i > 0 ? std::string(1 + pick(3), ' ') : "") + number(true);
      if (pick(5) == 0) line += " trailing words";
    } else if (kind < 88) {
      line = comments[pick(4)];
    } else if (kind < 97) {
      line = odd[pick(10)];
    } else if (kind < 99) {  // fewer values than a row holds
      for (int i = 0; i + 1 < m; ++i) line += number(true) + " ";
    } else {  // longer than a piece: a long tail, or a long comment
      const bool comment = pick(2) == 0;
      if (comment) line = "#";
      for (int i = 0; i < m; ++i) line += number(true) + " ";
      line += std::string(70000 + pick(200000), pick(2) ? ' ' : 'x');
    }
    if (pick(10) == 0) line += "\r";
    out += line;
    out += "\n";
  }
  if (!final_feed) out += "1 2 3 4 5 6 7 8 9 10 11 12";
  return out;
}

// Everything a caller can get from one file, with the reports.
struct Outcome {
  int columns = 0, rows = 0, stored = 0, all_m = 0, all_n = 0;
  std::vector<double> r8, r8_half, r8_all;
  std::vector<int> i4, i4_all;
  std::vector<float> r4;
  std::string reports;

  bool operator==(const Outcome &o) const {
    auto same = [](const auto &a, const auto &b) {
      return a.size() == b.size() &&
             (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    return columns == o.columns && rows == o.rows && stored == o.stored && all_m == o.all_m &&
           all_n == o.all_n && same(r8, o.r8) && same(r8_half, o.r8_half) &&
           same(r8_all, o.r8_all) && same(i4, o.i4) && same(i4_all, o.i4_all) && same(r4, o.r4) &&
           reports == o.reports;
  }
};

template <class T>
std::vector<T> own(T *table, long long count) {
  std::vector<T> v;
  if (table != nullptr) v.assign(table, table + (count > 0 ? count : 0));
  delete[] table;
  return v;
}

Outcome outcome_of(const std::string &path) {
  Outcome o;
  const char *file = path.c_str();
  o.reports = stderr_of([&] {
    o.columns = table_column_count(file);
    o.rows = table_row_count(file);
    const int m = o.columns;
    const long long size = static_cast<long long>(m) * o.rows;
    o.r8 = own(table_read_r8(file, m, o.rows), size);
    // Stops half way: the lines after the last row wanted are not reported.
    o.r8_half = own(table_read_r8_rows(file, m, o.rows / 2, &o.stored),
                    static_cast<long long>(m) * o.stored);
    o.i4 = own(table_read_i4(file, m, o.rows), size);
    o.r4 = own(table_read_r4(file, m, o.rows), size);
    double *all = table_read_r8_all(file, &o.all_m, &o.all_n);
    o.r8_all = own(all, static_cast<long long>(o.all_m) * o.all_n);
    int m2 = 0, n2 = 0;
    o.i4_all = own(table_read_i4_all(file, &m2, &n2), static_cast<long long>(m2) * n2);
  });
  return o;
}

class TableSplit : public ScratchTest {
 protected:
  void TearDown() override { table_set_threads(0); }
};

TEST_F(TableSplit, ThreadsGiveWhatOneThreadGives) {
  struct Case {
    unsigned seed;
    int m;
    size_t bytes;
    bool final_feed;
  };
  const Case cases[] = {{1, 4, 1200000, true}, {2, 8, 1500000, false}, {3, 1, 1100000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const std::string path = scratch.write("t" + std::to_string(c.seed) + ".txt",
                                           generate(c.seed, c.m, c.bytes, c.final_feed));
    table_set_threads(1);
    const Outcome one = outcome_of(path);
    ASSERT_EQ(one.columns, c.m);
    ASSERT_GT(one.rows, 10000);
    ASSERT_GT(one.stored, 0);
    ASSERT_NE(one.reports.find("does not hold"), std::string::npos);
    for (int threads : {2, 7}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      table_set_threads(threads);
      EXPECT_TRUE(outcome_of(path) == one);
    }
  }
}

// A file that ends inside a long last line, a file of nothing but comments,
// and a file whose single line is longer than every piece.
TEST_F(TableSplit, EdgesOfTheFileAsOnOneThread) {
  const std::string contents[] = {
      std::string(1100000, '#') + "\n" + "1 2\n",
      std::string(1 << 20, '\n') + "# x\n" + std::string(300000, ' '),
      "1 2 " + std::string(1100000, ' ') + "\n",
      "1 2\n" + std::string(1100000, ' ') + "3 4",
  };
  int k = 0;
  for (const std::string &content : contents) {
    SCOPED_TRACE("file " + std::to_string(k));
    const std::string path = scratch.write("edge" + std::to_string(k++) + ".txt", content);
    table_set_threads(1);
    const Outcome one = outcome_of(path);
    table_set_threads(5);
    EXPECT_TRUE(outcome_of(path) == one);
  }
}

// Each block the threads take for themselves fails in turn: the read gives
// null after the reports of the lines before and its own, leaks nothing and
// leaves no thread waiting for a piece that will not come.
TEST_F(TableSplit, EveryBlockThatRunsOutIsReported) {
  const std::string path = scratch.write("big.txt", generate(9, 3, 1200000, true));
  table_set_threads(4);
  const int n = table_row_count(path.c_str());
  int rows = 0;
  std::string clean_reports;
  double *clean = nullptr;
  clean_reports = stderr_of([&] { clean = table_read_r8_rows(path.c_str(), 3, n, &rows); });
  ASSERT_NE(clean, nullptr);
  const std::string tail =
      "\nR8MAT_DATA_READ - Fatal error!\n"
      "  Not enough memory to read the input file: \"" +
      path + "\".\n";
  long failures = 0;
  for (long k = 0;; ++k) {
    g_mallocs = 0;
    g_fail_at = k;
    g_armed = true;
    int got_rows = -1;
    double *t = nullptr;
    const std::string reports =
        stderr_of([&] { t = table_read_r8_rows(path.c_str(), 3, n, &got_rows); });
    g_armed = false;
    // No block failed, or one that a thread could do without (its
    // scratch row: the others take its pieces): the whole read.
    if (t != nullptr) {
      EXPECT_EQ(got_rows, rows) << "block " << k;
      EXPECT_EQ(std::memcmp(t, clean, sizeof(double) * 3 * static_cast<size_t>(rows)), 0);
      EXPECT_EQ(reports, clean_reports) << "block " << k;
      table_free_r8(t);
      if (g_mallocs.load() <= k) break;
      continue;
    }
    ++failures;
    EXPECT_EQ(got_rows, 0);
    ASSERT_GE(reports.size(), tail.size());
    EXPECT_EQ(reports.substr(reports.size() - tail.size()), tail) << "block " << k;
    EXPECT_EQ(clean_reports.compare(0, reports.size() - tail.size(), reports, 0,
                                    reports.size() - tail.size()),
              0)
        << "block " << k;
  }
  EXPECT_GT(failures, 3);
  table_free_r8(clean);
}

TEST_F(TableSplit, FailedReadReported) {
  const std::string path = scratch.write("big.txt", generate(7, 3, 1300000, true));
  table_set_threads(4);
  const int m = table_column_count(path.c_str()), n = table_row_count(path.c_str());
  ASSERT_EQ(m, 3);
  g_fail_reads = true;
  int rows = -2, count = 0;
  double *table = nullptr;
  const std::string reports = stderr_of([&] {
    count = table_row_count(path.c_str());
    table = table_read_r8_rows(path.c_str(), m, n, &rows);
  });
  g_fail_reads = false;
  EXPECT_EQ(count, -1);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(reports, "\nFILE_ROW_COUNT - Fatal error!\n  Could not read the input file: \"" + path +
                         "\".\n" + "\nR8MAT_DATA_READ - Fatal error!\n" +
                         "  Could not read the input file: \"" + path + "\".\n");
}

}  // namespace
