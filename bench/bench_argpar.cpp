// The argument parser: a parameter file of 10000 entries delivered through a
// root record with two component children. No anchor: the figure (ns per
// entry) is kept to catch regressions.
#include <satutil/argpar.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr int kEntries = 10000;
constexpr int kRowsPerRecord = 20;
constexpr const char *kFile = "argpar_bench.par";

// Row names "<record>_opt<i>": a root and two children of 20 rows each, the
// entries naming them in turn, so that deliveries reach every group.
struct Rows {
  std::vector<std::string> names;
  std::vector<argpar_option> rows;

  // All names are stored before the first c_str is taken, since a push_back that moves the strings
  // would invalidate pointers to short ones. A copied Rows would still point to the names of its
  // source.
  explicit Rows(const char *record) {
    for (int i = 0; i < kRowsPerRecord; ++i)
      names.push_back(std::string(record) + "_opt" + std::to_string(i));
    for (int i = 0; i < kRowsPerRecord; ++i) {
      // Row 3 is a string, row 4 an integer, row 5 a double; write_file_once must write its values
      // in the same pattern.
      const int flags = i % 3 == 1 ? ARGPAR_OPT_INT : i % 3 == 2 ? ARGPAR_OPT_DBL : 0;
      rows.push_back({names[i].c_str(), 1000 + i, nullptr, flags, "an option", 0});
    }
    rows.push_back({nullptr, 0, nullptr, 0, nullptr, 0});
  }
};

long delivered = 0;

// Keys from 1000 up are the rows' own, so other calls of the parser are not counted.
int count_options(int key, char *, argpar_state *) {
  if (key >= 1000) ++delivered;
  return key == ARGPAR_KEY_ARG ? ARGPAR_ERR_UNKNOWN : 0;
}

const char *const kRecords[] = {"root", "first", "second"};

// The framework may call the benchmark body several times; the flag keeps the file from being
// written again.
void write_file_once() {
  static bool written = false;
  if (written) return;
  std::FILE *f = std::fopen(kFile, "w");
  std::fprintf(f, "# %d entries over three records\n", kEntries);
  for (int e = 0; e < kEntries; ++e) {
    // Entry 4 goes to record 1, row 1, as "first_opt1=4". The pattern repeats after 3 * 20 = 60
    // entries, so rows are set many times over.
    const int record = e % 3, row = (e / 3) % kRowsPerRecord;
    const char *name = kRecords[record];
    switch (row % 3) {
      case 0: std::fprintf(f, "%s_opt%d = \"/data/level2/granule_%d.nc\"\n", name, row, e); break;
      case 1: std::fprintf(f, "%s_opt%d=%d\n", name, row, e); break;
      default: std::fprintf(f, "%s_opt%d=%.6f\n", name, row, e * 0.25); break;
    }
  }
  std::fclose(f);
  written = true;
}

// The initialiser runs before main, so the case is registered by the time the framework looks for
// it.
const int registered = [] {
  bench::add("argpar_parse_file", "satutil", [](benchmark::State &state) {
    write_file_once();
    static Rows root_rows("root"), first_rows("first"), second_rows("second");
    argpar first{
        first_rows.rows.data(), count_options, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
    argpar second{
        second_rows.rows.data(), count_options, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
    const argpar_child children[] = {
        {&first, 0, nullptr, 0}, {&second, 0, nullptr, 0}, {nullptr, 0, nullptr, 0}};
    argpar root{
        root_rows.rows.data(), count_options, nullptr, nullptr, children, nullptr, 0, nullptr};
    for (auto _ : state) {
      delivered = 0;
      const int rc = argpar_parse_file(&root, kFile, ARGPAR_NO_EXIT, nullptr);
      argpar_clean(&root);
      if (rc != 0 || delivered != kEntries) state.SkipWithError("entries not delivered");
    }
    // Inverting the rate gives seconds per entry: 100 iterations in 0.2 s are 1000000 entries, or
    // 200 ns each.
    state.counters["seconds_per_entry"] = benchmark::Counter(
        kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  });
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
