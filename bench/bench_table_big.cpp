// Big table files on several threads: a table of SATUTIL_BENCH_TABLE_ROWS
// rows (default 2000000) of 10 doubles, each written with 16 significant
// digits ("%.16g") and separated by single spaces (388 MB at 2e6 rows), read
// with the thread counts of SATUTIL_BENCH_THREADS (default "1,8"), in the
// page cache.
//
// Cases, per thread count T:
//   table_big/T/satutil        table_read_r8_all: one call, shape unknown
//   table_big_calls/T/satutil  table_column_count, table_row_count and
//                              table_read_r8_rows: the three calls of a C
//                              caller
// bench/table_duckdb.mjs and bench/table_numpy.py time DuckDB and numpy on
// the same file (named by SATUTIL_BENCH_TABLE_FILE, default
// table_big.txt in the working directory; written when missing or of
// another row count). Counters: MB_per_s, and bytes_per_value_at_peak, the
// heap at the peak of one untimed read divided by the values read. Every
// read is checked, once and untimed, to be bit for bit the read on one
// thread.
#include <satutil/table.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr int kColumns = 10;

long rows_wanted() {
  const char *text = std::getenv("SATUTIL_BENCH_TABLE_ROWS");
  return text != nullptr ? std::atol(text) : 2000000;
}

std::string file_name() {
  const char *text = std::getenv("SATUTIL_BENCH_TABLE_FILE");
  return text != nullptr ? text : "table_big.txt";
}

std::vector<int> thread_counts() {
  const char *text = std::getenv("SATUTIL_BENCH_THREADS");
  std::stringstream list(text != nullptr ? text : "1,8");
  std::vector<int> counts;
  for (std::string item; std::getline(list, item, ',');)
    if (!item.empty()) counts.push_back(std::atoi(item.c_str()));
  return counts;
}

// The values of bench_table (mixed magnitudes and signs), written as
// "%.16g" with single spaces, so that a reader that splits at one space
// (DuckDB's) reads the same file. The row count sits in a file beside it.
void write_table_once() {
  static bool written = false;
  if (written) return;
  written = true;
  const std::string path = file_name(), stamp = path + ".rows";
  const long rows = rows_wanted();
  long stamped = -1;
  if (std::FILE *f = std::fopen(stamp.c_str(), "r")) {
    if (std::fscanf(f, "%ld", &stamped) != 1) stamped = -1;
    std::fclose(f);
  }
  struct stat st;
  if (stamped == rows && stat(path.c_str(), &st) == 0) return;
  std::FILE *out = std::fopen(path.c_str(), "w");
  if (out == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::mt19937_64 rng(52);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-6, 8);
  std::vector<char> line(kColumns * 32);
  for (long j = 0; j < rows; ++j) {
    char *p = line.data();
    for (int i = 0; i < kColumns; ++i) {
      if (i > 0) *p++ = ' ';
      const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
      p = std::to_chars(p, line.data() + line.size(), v, std::chars_format::general, 16).ptr;
    }
    *p++ = '\n';
    std::fwrite(line.data(), 1, static_cast<std::size_t>(p - line.data()), out);
  }
  if (std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  if (std::FILE *f = std::fopen(stamp.c_str(), "w")) {
    std::fprintf(f, "%ld\n", rows);
    std::fclose(f);
  }
  // Synced, so that no write-back runs while the readers are timed.
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

double file_mb() {
  struct stat st;
  return stat(file_name().c_str(), &st) == 0 ? static_cast<double>(st.st_size) / 1e6 : 0.0;
}

struct Table {
  double *values = nullptr;
  int m = 0, n = 0;
};

Table read_all() {
  Table t;
  t.values = table_read_r8_all(file_name().c_str(), &t.m, &t.n);
  return t;
}

Table read_calls() {
  const std::string path = file_name();
  Table t;
  t.m = table_column_count(path.c_str());
  const int lines = table_row_count(path.c_str());
  t.values = table_read_r8_rows(path.c_str(), t.m, lines, &t.n);
  return t;
}

// The read on one thread, once: what every other read must give.
const std::vector<double> &reference() {
  static const std::vector<double> values = [] {
    table_set_threads(1);
    Table t = read_all();
    std::vector<double> v(t.values, t.values + static_cast<std::size_t>(t.m) * t.n);
    table_free_r8(t.values);
    return v;
  }();
  return values;
}

template <Table (*Read)()>
void run(benchmark::State &state, int threads) {
  write_table_once();
  table_set_threads(threads);
  long values = 0;
  for (auto _ : state) {
    Table t = Read();
    if (t.values == nullptr || t.m != kColumns) state.SkipWithError("read failed");
    values = static_cast<long>(t.m) * t.n;
    table_free_r8(t.values);
  }
  state.counters["MB_per_s"] =
      benchmark::Counter(file_mb(), benchmark::Counter::kIsIterationInvariantRate);
  // Once, untimed: the heap at the peak of a read, and the values.
  Table t;
  auto fig = bench_alloc::measure([&] { t = Read(); });
  state.counters["bytes_per_value_at_peak"] =
      static_cast<double>(fig.peak) / static_cast<double>(values);
  const std::vector<double> &want = reference();
  table_set_threads(threads);
  if (t.values == nullptr || static_cast<std::size_t>(t.m) * t.n != want.size() ||
      std::memcmp(t.values, want.data(), want.size() * sizeof(double)) != 0)
    state.SkipWithError("the values differ from the read on one thread");
  table_free_r8(t.values);
}

const int registered = [] {
  for (int threads : thread_counts()) {
    const std::string t = std::to_string(threads);
    bench::add(
        "table_big/" + t, "satutil",
        [threads](benchmark::State &state) { run<read_all>(state, threads); }, 0.01);
    bench::add(
        "table_big_calls/" + t, "satutil",
        [threads](benchmark::State &state) { run<read_calls>(state, threads); }, 0.01);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
