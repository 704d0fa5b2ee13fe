// Geodesic distance: vincenty_distance against GeographicLib's
// Geodesic::WGS84().Inverse (distance only), with the differences between
// the two reported, on four sets of pairs: 1e6 random pairs; 1e6 pairs under
// 100 km apart; 1e5 pairs within 1 km of each other's antipode, where
// Vincenty's iteration almost never settles (the library gives up on it
// early and asks GeographicLib); and 1e5 pairs 1 to 100 km from the
// antipode, where many pairs settle only after hundreds of steps, which the
// library must all take to keep their results.
#include <satutil/geo.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr std::size_t kPairs = 1000000, kAntipodalPairs = 100000;
constexpr double kPi = 3.14159265358979323846;

struct Pair {
  double lat1, lon1, lat2, lon2;
};

// Points uniform on the sphere.
void random_point(std::mt19937_64 &rng, double *lat, double *lon) {
  std::uniform_real_distribution<double> z(-1.0, 1.0), l(-180.0, 180.0);
  *lat = std::asin(z(rng)) * 180.0 / kPi;
  *lon = l(rng);
}

std::vector<Pair> random_pairs() {
  std::mt19937_64 rng(1);
  std::vector<Pair> v(kPairs);
  for (Pair &p : v) {
    random_point(rng, &p.lat1, &p.lon1);
    random_point(rng, &p.lat2, &p.lon2);
  }
  return v;
}

// A random start, a random azimuth and a length between two bounds (metres),
// from the start itself or from its antipode.
std::vector<Pair> pairs_within(unsigned seed, std::size_t count, double from, double to,
                               bool around_antipode) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> azimuth(-180.0, 180.0), length(from, to);
  const auto &g = GeographicLib::Geodesic::WGS84();
  std::vector<Pair> v(count);
  for (Pair &p : v) {
    random_point(rng, &p.lat1, &p.lon1);
    const double lat = around_antipode ? -p.lat1 : p.lat1;
    const double lon = around_antipode ? p.lon1 + 180.0 : p.lon1;
    g.Direct(lat, lon, azimuth(rng), length(rng), p.lat2, p.lon2);
  }
  return v;
}

enum Set { kRandom, kShort, kAntipodal, kNearAntipodal, kSets };
const char *const kSetNames[kSets] = {"geo_random", "geo_short", "geo_antipodal",
                                      "geo_near_antipodal"};

const std::vector<Pair> &pairs(Set set) {
  static const std::vector<Pair> all[kSets] = {
      random_pairs(), pairs_within(2, kPairs, 1.0, 100000.0, false),
      pairs_within(3, kAntipodalPairs, 0.0, 1000.0, true),
      pairs_within(4, kAntipodalPairs, 1000.0, 100000.0, true)};
  return all[set];
}

double vincenty(const Pair &p) { return vincenty_distance(p.lat1, p.lon1, p.lat2, p.lon2); }
double geographiclib(const Pair &p) {
  double s12;
  GeographicLib::Geodesic::WGS84().Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
  return s12;
}

// Angle in degrees between the first point and the antipode of the second,
// on the sphere: small near the antipodes, where the iteration of Vincenty's
// method does not settle.
double from_antipode(const Pair &p) {
  const double r = kPi / 180.0;
  const double la1 = p.lat1 * r, lo1 = p.lon1 * r, la2 = -p.lat2 * r, lo2 = (p.lon2 + 180.0) * r;
  const double c =
      std::sin(la1) * std::sin(la2) + std::cos(la1) * std::cos(la2) * std::cos(lo1 - lo2);
  return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}

void accuracy(benchmark::State &state, const std::vector<Pair> &v) {
  std::vector<double> diff(v.size());
  double away = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    diff[i] = std::fabs(vincenty(v[i]) - geographiclib(v[i])) * 1e3;  // millimetres
    if (from_antipode(v[i]) > 1.0) away = std::max(away, diff[i]);
  }
  std::sort(diff.begin(), diff.end());
  state.counters["max_diff_mm"] = diff.back();
  state.counters["p99.9_diff_mm"] = diff[static_cast<std::size_t>(0.999 * (diff.size() - 1))];
  state.counters["max_diff_mm_beyond_1deg_of_antipode"] = away;
}

template <double (*Distance)(const Pair &)>
void run(benchmark::State &state, Set set, bool report) {
  const auto &v = pairs(set);
  for (auto _ : state) {
    double sum = 0;
    for (const Pair &p : v) sum += Distance(p);
    benchmark::DoNotOptimize(sum);
  }
  // Nanoseconds per pair, after the figures below.
  const benchmark::Counter per_pair(
      static_cast<double>(v.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  if (!report) {
    state.counters["ns_per_pair"] = per_pair;
    return;
  }
  // The comparison costs more than a run: made once per case, reported by
  // every repetition.
  static benchmark::UserCounters figures[kSets];
  auto &f = figures[set];
  if (f.empty()) {
    accuracy(state, v);
    f = state.counters;
  }
  for (const auto &[k, c] : f) state.counters[k] = c;
  state.counters["ns_per_pair"] = per_pair;
}

const int registered = [] {
  for (int i = 0; i < kSets; ++i) {
    const Set set = static_cast<Set>(i);
    bench::add(kSetNames[set], "satutil",
               [set](benchmark::State &s) { run<vincenty>(s, set, true); });
    bench::add(kSetNames[set], "geographiclib",
               [set](benchmark::State &s) { run<geographiclib>(s, set, false); });
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
