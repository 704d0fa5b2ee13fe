// Geodesic distance: vincenty_distance against GeographicLib's
// Geodesic::WGS84().Inverse (distance only), on 1e6 random pairs and on 1e6
// pairs under 100 km apart, with the differences between the two reported.
#include <satutil/geo.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr std::size_t kPairs = 1000000;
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

// A random start, a random azimuth and a length below 100 km.
std::vector<Pair> short_pairs() {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> azimuth(-180.0, 180.0), length(1.0, 100000.0);
  const auto &g = GeographicLib::Geodesic::WGS84();
  std::vector<Pair> v(kPairs);
  for (Pair &p : v) {
    random_point(rng, &p.lat1, &p.lon1);
    g.Direct(p.lat1, p.lon1, azimuth(rng), length(rng), p.lat2, p.lon2);
  }
  return v;
}

const std::vector<Pair> &pairs(bool short_ones) {
  static const std::vector<Pair> r = random_pairs(), s = short_pairs();
  return short_ones ? s : r;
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
void run(benchmark::State &state, bool short_ones, bool report) {
  const auto &v = pairs(short_ones);
  for (auto _ : state) {
    double sum = 0;
    for (const Pair &p : v) sum += Distance(p);
    benchmark::DoNotOptimize(sum);
  }
  if (!report) return;
  // The comparison costs more than a run: made once per case, reported by
  // every repetition.
  static benchmark::UserCounters figures[2];
  auto &f = figures[short_ones];
  if (f.empty()) {
    accuracy(state, v);
    f = state.counters;
  }
  for (const auto &[k, c] : f) state.counters[k] = c;
}

const int registered = [] {
  for (bool short_ones : {false, true}) {
    const char *c = short_ones ? "geo_short" : "geo_random";
    bench::add(c, "satutil",
               [short_ones](benchmark::State &s) { run<vincenty>(s, short_ones, true); });
    bench::add(c, "geographiclib",
               [short_ones](benchmark::State &s) { run<geographiclib>(s, short_ones, false); });
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
