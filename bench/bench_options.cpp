// Options: declaring 1000 options (string, int and double in turn) and
// reading a parameter file of 10000 key=value lines over them with
// clo_readFile, against boost::program_options (an options_description,
// then parse_config_file and store).
//
// Each key occurs ten times in the file. clo keeps the last value; boost
// refuses a second occurrence of a scalar option, so its options are
// vectors, which collect the occurrences instead.
#include <satutil/clo.h>

#include <boost/program_options.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.hpp"

namespace po = boost::program_options;

namespace {

constexpr int kOptions = 1000;
constexpr int kLines = 10000;
constexpr const char *kFile = "options_bench.par";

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

const int registered = [] {
  bench::add("options_declare", "satutil", [](benchmark::State &state) {
    for (auto _ : state) clo_deleteList(clo_declare());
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
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
