// Table files: column count, row count and read of a 200000 x 10 table
// written by r8mat_write, against readers that make the same three passes
// with fgets and strtod, and with fgets and fast_float::from_chars.
//
// The table is left in table_bench.txt (in the working directory) for
// bench/table_numpy.py, which times numpy and pandas on the same file.
#include <satutil/table.h>

#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 200000;
constexpr const char *kFile = "table_bench.txt";

// Values as a processing tool writes them: mixed magnitudes and signs, all
// 16 significant digits.
const std::vector<double> &source_values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(52);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 8);
    std::vector<double> out(static_cast<std::size_t>(kColumns) * kRows);
    for (double &x : out) x = mantissa(rng) * std::pow(10.0, exponent(rng));
    return out;
  }();
  return v;
}

// The table is written once (a file of the right size from an earlier run
// is kept) and synced, so that no write-back of its pages runs while the
// readers are timed; it is then read from the page cache.
void write_table_once() {
  static bool written = false;
  if (written) return;
  struct stat st;
  constexpr off_t kSize = off_t{kRows} * (kColumns * 26 + 1);
  if (stat(kFile, &st) != 0 || st.st_size != kSize)
    r8mat_write(kFile, kColumns, kRows, source_values().data());
  const int fd = open(kFile, O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  written = true;
}

// ---- the value the table unit's arithmetic gives ----
// Written out literally for the forms r8mat_write produces (sign, digits,
// point, digits, exponent): mantissa m = 10 m + d and divisor q = 10 q in
// doubles, result ((sign * 10^e) * m) / q. Used to check the library's read
// bit for bit.
double reference_value(const char *s, const char **end) {
  while (*s == ' ') ++s;
  double sign = 1, m = 0, q = 1;
  if (*s == '-' || *s == '+') sign = *s++ == '-' ? -1 : 1;
  for (; *s >= '0' && *s <= '9'; ++s) m = 10 * m + (*s - '0');
  if (*s == '.')
    for (++s; *s >= '0' && *s <= '9'; ++s) {
      m = 10 * m + (*s - '0');
      q = 10 * q;
    }
  int esign = 1, e = 0;
  if (*s == 'e' || *s == 'E') {
    ++s;
    if (*s == '-' || *s == '+') esign = *s++ == '-' ? -1 : 1;
    for (; *s >= '0' && *s <= '9'; ++s) e = 10 * e + (*s - '0');
  }
  *end = s;
  const double p = e == 0 ? 1.0 : std::pow(10.0, static_cast<double>(esign * e));
  return ((sign * p) * m) / q;
}

// ---- the anchors: three passes with fgets ----

bool is_data_line(const char *line) {
  if (line[0] == '#' || line[0] == '!' || line[0] == '/') return false;
  std::size_t len = std::strcspn(line, "\n");
  while (len > 0 && line[len - 1] == ' ') --len;
  return len > 0;
}

struct FgetsReader {
  char line[4096];

  int columns(const char *path) {
    std::FILE *f = std::fopen(path, "r");
    int count = -1;
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (!is_data_line(line)) continue;
      count = 0;
      bool gap = true;
      for (const char *p = line; *p; ++p) {
        if (std::strchr(" \t\n\v\f\r,", *p) != nullptr) {
          gap = true;
        } else if (gap) {
          ++count;
          gap = false;
        }
      }
      break;
    }
    std::fclose(f);
    return count;
  }
  int rows(const char *path) {
    std::FILE *f = std::fopen(path, "r");
    int count = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) count += is_data_line(line);
    std::fclose(f);
    return count;
  }
  template <class Parse>
  double *read(const char *path, int m, int n, Parse parse) {
    std::FILE *f = std::fopen(path, "r");
    auto *table = new double[static_cast<std::size_t>(m) * n];
    std::vector<double> row(static_cast<std::size_t>(m));
    int j = 0;
    while (j < n && std::fgets(line, sizeof line, f) != nullptr) {
      if (!is_data_line(line)) continue;
      const char *p = line;
      const char *stop = line + std::strlen(line);
      bool ok = true;
      for (int i = 0; i < m && ok; ++i) ok = parse(p, stop, &row[static_cast<std::size_t>(i)]);
      if (!ok) continue;
      for (int i = 0; i < m; ++i)
        table[static_cast<std::size_t>(i) * n + j] = row[static_cast<std::size_t>(i)];
      ++j;
    }
    std::fclose(f);
    return table;
  }
};

bool parse_strtod(const char *&p, const char *, double *out) {
  char *end;
  *out = std::strtod(p, &end);
  if (end == p) return false;
  p = end;
  return true;
}

bool parse_fast_float(const char *&p, const char *stop, double *out) {
  while (p < stop && (*p == ' ' || *p == '\t')) ++p;
  auto r = fast_float::from_chars(p, stop, *out);
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

// ---- cases ----

struct Satutil {
  static constexpr const char *name = "satutil";
  int columns() { return table_column_count(kFile); }
  int rows() { return table_row_count(kFile); }
  double *read(int m, int n) { return table_read_r8(kFile, m, n); }
  static void release(double *t) { table_free_r8(t); }
};
struct Strtod {
  static constexpr const char *name = "fgets_strtod";
  FgetsReader r;
  int columns() { return r.columns(kFile); }
  int rows() { return r.rows(kFile); }
  double *read(int m, int n) { return r.read(kFile, m, n, parse_strtod); }
  static void release(double *t) { delete[] t; }
};
struct FastFloat {
  static constexpr const char *name = "fgets_fast_float";
  FgetsReader r;
  int columns() { return r.columns(kFile); }
  int rows() { return r.rows(kFile); }
  double *read(int m, int n) { return r.read(kFile, m, n, parse_fast_float); }
  static void release(double *t) { delete[] t; }
};

// The library's values against the reference arithmetic, and against
// strtod's correctly rounded ones (informative only).
void check_values(benchmark::State &state, const double *table) {
  std::FILE *f = std::fopen(kFile, "r");
  char line[4096];
  long differ = 0, differ_strtod = 0;
  for (int j = 0; j < kRows && std::fgets(line, sizeof line, f) != nullptr; ++j) {
    const char *p = line;
    for (int i = 0; i < kColumns; ++i) {
      const char *start = p;
      const double want = reference_value(p, &p);
      const double got = table[static_cast<std::size_t>(i) * kRows + j];
      differ += std::memcmp(&want, &got, sizeof want) != 0;
      differ_strtod += std::strtod(start, nullptr) != got;
    }
  }
  std::fclose(f);
  state.counters["values_not_bit_identical"] = static_cast<double>(differ);
  state.counters["values_differing_from_strtod"] = static_cast<double>(differ_strtod);
  if (differ != 0) state.SkipWithError("values differ from the table unit's arithmetic");
}

template <class Impl>
void register_impl() {
  bench::add("table_columns", Impl::name, [](benchmark::State &state) {
    write_table_once();
    Impl impl;
    for (auto _ : state)
      if (impl.columns() != kColumns) state.SkipWithError("wrong column count");
  });
  bench::add("table_rows", Impl::name, [](benchmark::State &state) {
    write_table_once();
    Impl impl;
    for (auto _ : state)
      if (impl.rows() != kRows) state.SkipWithError("wrong row count");
  });
  bench::add("table_read", Impl::name, [](benchmark::State &state) {
    write_table_once();
    Impl impl;
    for (auto _ : state) {
      double *t = impl.read(kColumns, kRows);
      benchmark::DoNotOptimize(t);
      Impl::release(t);
    }
    // Once, untimed: heap beyond the table at the peak of a read.
    double *t = nullptr;
    auto fig = bench_alloc::measure([&] { t = impl.read(kColumns, kRows); });
    const double table_bytes = sizeof(double) * kColumns * double(kRows);
    state.counters["peak_heap_over_table_MB"] = (static_cast<double>(fig.peak) - table_bytes) / 1e6;
    if (std::strcmp(Impl::name, "satutil") == 0) check_values(state, t);
    Impl::release(t);
  });
  // All three passes, as a C caller makes them: the figure numpy and pandas
  // are held against.
  bench::add("table_total", Impl::name, [](benchmark::State &state) {
    write_table_once();
    Impl impl;
    for (auto _ : state) {
      const int m = impl.columns(), n = impl.rows();
      double *t = impl.read(m, n);
      benchmark::DoNotOptimize(t);
      Impl::release(t);
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(static_cast<double>(kRows) * (kColumns * 26 + 1) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate);
  });
}

const int registered = [] {
  register_impl<Satutil>();
  register_impl<Strtod>();
  register_impl<FastFloat>();
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
