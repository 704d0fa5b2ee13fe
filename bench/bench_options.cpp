// Options: declaring 1000 options (string, int and double in turn), reading
// a parameter file of 10000 key=value lines over them with clo_readFile, and
// reading every value back with the typed getters by key, against the
// plainest option list of the same design (baseline_options.hpp) and
// boost::program_options (an options_description, then parse_config_file and
// store, and variables_map look-ups).
//
// Each key occurs ten times in the file. clo keeps the last value; boost
// refuses a second occurrence of a scalar option, so its options are
// vectors, which collect the occurrences instead.
#include <satutil/clo.h>

#include <boost/program_options.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "baseline_options.hpp"
#include "bench_common.hpp"

namespace po = boost::program_options;

namespace {

constexpr int kOptions = 1000;
constexpr int kLines = 10000;
constexpr const char *kFile = "options_bench.par";
constexpr int kNewKeys = 1000000;
constexpr const char *kNewKeysFile = "options_new_keys.par";

std::string key(int i) { return "option" + std::to_string(i); }

void write_file_once() {
  static bool written = false;
  if (written) return;
  std::FILE *f = std::fopen(kFile, "w");
  for (int line = 0; line < kLines; ++line) {
    const int i = line % kOptions;
    switch (i % 3) {
      case 0: std::fprintf(f, "%s=/data/level1/granule_%d.nc\n", key(i).c_str(), line); break;
      case 1: std::fprintf(f, "%s=%d\n", key(i).c_str(), line); break;
      default: std::fprintf(f, "%s=%.6f\n", key(i).c_str(), line * 0.125); break;
    }
  }
  std::fclose(f);
  written = true;
}

const std::vector<std::string> &keys() {
  static const std::vector<std::string> k = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kOptions; ++i) v.push_back(key(i));
    return v;
  }();
  return k;
}

clo_list *clo_declare() {
  clo_list *list = clo_createList();
  const auto &k = keys();
  for (int i = 0; i < kOptions; ++i) {
    switch (i % 3) {
      case 0: clo_addOption(list, k[i].c_str(), CLO_DT_STRING, "none", "an input granule"); break;
      case 1: clo_addOption(list, k[i].c_str(), CLO_DT_INT, "0", "a count"); break;
      default: clo_addOption(list, k[i].c_str(), CLO_DT_DOUBLE, "0.0", "a threshold"); break;
    }
  }
  return list;
}

baseline::List *baseline_declare() {
  baseline::List *list = baseline::createList();
  const auto &k = keys();
  for (int i = 0; i < kOptions; ++i) {
    switch (i % 3) {
      case 0:
        baseline::addOption(list, k[i].c_str(), baseline::STRING, "none", "an input granule");
        break;
      case 1: baseline::addOption(list, k[i].c_str(), baseline::INT, "0", "a count"); break;
      default:
        baseline::addOption(list, k[i].c_str(), baseline::DOUBLE, "0.0", "a threshold");
        break;
    }
  }
  return list;
}

po::options_description boost_declare() {
  po::options_description desc("options");
  auto add = desc.add_options();
  const auto &k = keys();
  for (int i = 0; i < kOptions; ++i) {
    switch (i % 3) {
      case 0:
        add(k[i].c_str(), po::value<std::vector<std::string>>()->default_value({"none"}, "none"),
            "an input granule");
        break;
      case 1:
        add(k[i].c_str(), po::value<std::vector<int>>()->default_value({0}, "0"), "a count");
        break;
      default:
        add(k[i].c_str(), po::value<std::vector<double>>()->default_value({0.0}, "0.0"),
            "a threshold");
        break;
    }
  }
  return desc;
}

// ---- growth ----
//
// How a read grows with the lines of the file (over the 1000 options), with
// the options the file names (100000 lines over N options, each named as
// often as the others) and with keys that each add an option. Each file is
// written once, on first use, and left for the next run as the others are.

// Writes `lines` lines naming `options` options in turn, as write_file_once.
std::string growth_file(int lines, int options) {
  static std::set<std::string> written;
  const std::string path =
      "options_growth_" + std::to_string(lines) + "_" + std::to_string(options) + ".par";
  if (written.count(path) != 0) return path;
  std::FILE *f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return path;
  for (int line = 0; line < lines; ++line) {
    const int i = line % options;
    switch (i % 3) {
      case 0: std::fprintf(f, "%s=/data/level1/granule_%d.nc\n", key(i).c_str(), line); break;
      case 1: std::fprintf(f, "%s=%d\n", key(i).c_str(), line); break;
      default: std::fprintf(f, "%s=%.6f\n", key(i).c_str(), line * 0.125); break;
    }
  }
  if (std::fclose(f) == 0) written.insert(path);
  return path;
}

clo_list *clo_declare_n(int options) {
  clo_list *list = clo_createList();
  for (int i = 0; i < options; ++i) {
    const std::string k = key(i);
    switch (i % 3) {
      case 0: clo_addOption(list, k.c_str(), CLO_DT_STRING, "none", "an input granule"); break;
      case 1: clo_addOption(list, k.c_str(), CLO_DT_INT, "0", "a count"); break;
      default: clo_addOption(list, k.c_str(), CLO_DT_DOUBLE, "0.0", "a threshold"); break;
    }
  }
  return list;
}

// The declaration is not timed.
void register_read_growth(const std::string &case_name, int lines, int options) {
  bench::add(case_name, "satutil", [lines, options](benchmark::State &state) {
    const std::string path = growth_file(lines, options);
    clo_list *list = clo_declare_n(options);
    for (auto _ : state) clo_readFile(list, path.c_str());
    int last = 0;  // option1's last line
    for (int line = 1; line < lines; line += options) last = line;
    if (clo_getInt(list, "option1") != last) state.SkipWithError("wrong value read");
    clo_deleteList(list);
    // Untimed: the heap a declared and read list holds, per option.
    clo_list *measured = nullptr;
    const auto f = bench_alloc::measure([&] {
      measured = clo_declare_n(options);
      clo_readFile(measured, path.c_str());
    });
    clo_deleteList(measured);
    state.counters["heap_bytes_per_option"] =
        static_cast<double>(f.peak) / static_cast<double>(options);
  });
}

// A file of n lines with keys no option declares, read with extra options
// on into a fresh list.
double read_new_keys(benchmark::State &state, int n) {
  static std::set<int> written;
  const std::string path = "options_new_keys_" + std::to_string(n) + ".par";
  if (written.count(n) == 0) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
      state.SkipWithError("could not write the file");
      return 0;
    }
    for (int i = 0; i < n; ++i) std::fprintf(f, "new_key_%d=%d\n", i, i);
    if (std::fclose(f) == 0) written.insert(n);
  }
  clo_setEnableExtraOptions(1);
  clo_list *list = clo_createList();
  const double seconds = bench::seconds([&] { clo_readFile(list, path.c_str()); });
  // Once per size, untimed: the heap the list holds at its peak, per key.
  static std::map<int, double> heap;
  if (heap.count(n) == 0) {
    const auto f = bench_alloc::measure([&] {
      clo_list *measured = clo_createList();
      clo_readFile(measured, path.c_str());
      clo_deleteList(measured);
    });
    heap[n] = static_cast<double>(f.peak) / n;
  }
  clo_setEnableExtraOptions(0);
  state.counters["heap_bytes_per_option"] = heap[n];
  const std::string last = "new_key_" + std::to_string(n - 1);
  if (std::string(clo_getString(list, last.c_str())) != std::to_string(n - 1))
    state.SkipWithError("wrong value read");
  clo_deleteList(list);
  return seconds;
}

const int registered = [] {
  bench::add("options_declare", "satutil", [](benchmark::State &state) {
    for (auto _ : state) clo_deleteList(clo_declare());
  });
  bench::add("options_declare", "baseline", [](benchmark::State &state) {
    for (auto _ : state) baseline::deleteList(baseline_declare());
  });
  bench::add("options_declare", "boost_program_options", [](benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(boost_declare());
  });
  bench::add("options_read", "satutil", [](benchmark::State &state) {
    write_file_once();
    clo_list *list = clo_declare();
    for (auto _ : state) clo_readFile(list, kFile);
    if (clo_getInt(list, "option1") != 9001) state.SkipWithError("wrong value read");
    clo_deleteList(list);
  });
  bench::add("options_read", "baseline", [](benchmark::State &state) {
    write_file_once();
    baseline::List *list = baseline_declare();
    for (auto _ : state) baseline::readFile(list, kFile);
    if (baseline::getInt(list, "option1") != 9001) state.SkipWithError("wrong value read");
    baseline::deleteList(list);
  });
  bench::add("options_read", "boost_program_options", [](benchmark::State &state) {
    write_file_once();
    const po::options_description desc = boost_declare();
    for (auto _ : state) {
      po::variables_map vm;
      po::store(po::parse_config_file<char>(kFile, desc), vm);
      po::notify(vm);
      benchmark::DoNotOptimize(vm);
    }
  });
  // A parameter file of a million keys that no option declares, with extra
  // options on: each line adds an option. The list's array must grow
  // geometrically for this to stay linear (at 32 slots per step it took
  // 16 s).
  bench::add_manual("options_read_new_keys", "satutil", [](benchmark::State &state) {
    static const bool written = [] {
      std::FILE *f = std::fopen(kNewKeysFile, "w");
      for (int i = 0; i < kNewKeys; ++i) std::fprintf(f, "new_key_%d=%d\n", i, i);
      return std::fclose(f) == 0;
    }();
    if (!written) state.SkipWithError("could not write the file");
    clo_setEnableExtraOptions(1);
    clo_list *list = clo_createList();
    const double seconds = bench::seconds([&] { clo_readFile(list, kNewKeysFile); });
    clo_setEnableExtraOptions(0);
    if (std::string(clo_getString(list, "new_key_999999")) != "999999")
      state.SkipWithError("wrong value read");
    clo_deleteList(list);
    return seconds;
  });
  // Every option's value by key, once each, through the getter of its type.
  bench::add("options_get", "satutil", [](benchmark::State &state) {
    write_file_once();
    clo_list *list = clo_declare();
    clo_readFile(list, kFile);
    const auto &k = keys();
    for (auto _ : state) {
      double sum = 0;
      for (int i = 0; i < kOptions; ++i) {
        const char *key = k[i].c_str();
        switch (i % 3) {
          case 0: sum += static_cast<unsigned char>(clo_getString(list, key)[0]); break;
          case 1: sum += clo_getInt(list, key); break;
          default: sum += clo_getDouble(list, key); break;
        }
      }
      benchmark::DoNotOptimize(sum);
    }
    clo_deleteList(list);
  });
  bench::add("options_get", "baseline", [](benchmark::State &state) {
    write_file_once();
    baseline::List *list = baseline_declare();
    baseline::readFile(list, kFile);
    const auto &k = keys();
    for (auto _ : state) {
      double sum = 0;
      for (int i = 0; i < kOptions; ++i) {
        const char *key = k[i].c_str();
        switch (i % 3) {
          case 0: sum += static_cast<unsigned char>(baseline::getString(list, key)[0]); break;
          case 1: sum += baseline::getInt(list, key); break;
          default: sum += baseline::getDouble(list, key); break;
        }
      }
      benchmark::DoNotOptimize(sum);
    }
    baseline::deleteList(list);
  });
  // boost's values are the vectors of every occurrence: the last is the
  // value the others keep.
  bench::add("options_get", "boost_program_options", [](benchmark::State &state) {
    write_file_once();
    const po::options_description desc = boost_declare();
    po::variables_map vm;
    po::store(po::parse_config_file<char>(kFile, desc), vm);
    po::notify(vm);
    const auto &k = keys();
    for (auto _ : state) {
      double sum = 0;
      for (int i = 0; i < kOptions; ++i) {
        const auto &value = vm[k[i]];
        switch (i % 3) {
          case 0:
            sum += static_cast<unsigned char>(value.as<std::vector<std::string>>().back()[0]);
            break;
          case 1: sum += value.as<std::vector<int>>().back(); break;
          default: sum += value.as<std::vector<double>>().back(); break;
        }
      }
      benchmark::DoNotOptimize(sum);
    }
  });
  // Growth (the million new keys is the case above).
  for (int lines : {1000, 10000, 100000, 1000000})
    register_read_growth("options_read_lines/" + std::to_string(lines), lines, kOptions);
  for (int options : {100, 1000, 10000, 100000})
    register_read_growth("options_read_keys/" + std::to_string(options), 100000, options);
  for (int n : {1000, 10000, 100000})
    bench::add_manual("options_read_new_keys/" + std::to_string(n), "satutil",
                      [n](benchmark::State &state) { return read_new_keys(state, n); });
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
