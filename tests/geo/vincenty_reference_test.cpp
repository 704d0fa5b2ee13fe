// vincenty_distance against GeographicLib's geodesic inverse, an independent
// method (Karney's series) on the same ellipsoid, and against Vincenty's
// iteration as published, run to its limit of 1000 steps: where that settles
// its distance must come back to the bit, whatever the shortcut that gives up
// early on pairs that will not settle.
#include <satutil/geo.h>

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

namespace {

struct Pair {
  double lat1, lon1, lat2, lon2;
};

// The 53 high bits of the generator: the same doubles with every standard
// library, unlike std::uniform_real_distribution.
double uniform(std::mt19937_64 &engine, double low, double high) {
  const double unit = static_cast<double>(engine() >> 11) * 0x1p-53;
  return low + (high - low) * unit;
}

// Vincenty's inverse method step by step as published (the WGS 84 values
// and the k1 form of A and B), without any early exit. Returns whether lambda
// settled; *metres is the distance of the last iteration either way.
bool published_vincenty(const Pair &p, double *metres) {
  const double f = 0.0033528106647474805, b = 6356752.314245179;
  const double pi = 3.14159265358979323846;
  const double u1 = std::atan(0.9966471893352525 * std::tan(p.lat1 * pi / 180.0));
  const double u2 = std::atan(0.9966471893352525 * std::tan(p.lat2 * pi / 180.0));
  const double l = p.lon2 * pi / 180.0 - p.lon1 * pi / 180.0;
  double lambda = l, cos_2sm = 0, sin_s = 0, cos_s = 0, s = 0, cos_sq_a = 0;
  bool settled = false;
  for (int i = 0; i < 1000 && !settled; ++i) {
    const double p1 = std::cos(u2) * std::sin(lambda);
    const double q = std::cos(u1) * std::sin(u2) - std::sin(u1) * std::cos(u2) * std::cos(lambda);
    sin_s = std::sqrt(p1 * p1 + q * q);
    cos_s = std::sin(u1) * std::sin(u2) + std::cos(u1) * std::cos(u2) * std::cos(lambda);
    s = std::atan2(sin_s, cos_s);
    const double sin_a = std::cos(u1) * std::cos(u2) * std::sin(lambda) / sin_s;
    cos_sq_a = 1 - sin_a * sin_a;
    double next;
    if (cos_sq_a != 0) {
      cos_2sm = cos_s - 2 * std::sin(u1) * std::sin(u2) / cos_sq_a;
      const double c = 0.00020955066654671753 * cos_sq_a * (4 + f * (4 - 3 * cos_sq_a));
      next = l + (1 - c) * f * sin_a *
                     (s + c * sin_s * (cos_2sm + c * cos_s * (-1 + 2 * cos_2sm * cos_2sm)));
    } else {
      next = l + f * sin_a * s;
    }
    settled = std::fabs(next - lambda) <= 1e-12;
    if (!settled) lambda = next;
  }
  const double u_sq = cos_sq_a * 272331606107.5547 / 40408299984661.445;
  const double k1 = (std::sqrt(1 + u_sq) - 1) / (std::sqrt(1 + u_sq) + 1);
  const double k1_sq = k1 * k1;
  const double a = (1 + k1_sq / 4) / (1 - k1), bb = k1 * (1 - 3 * k1_sq / 8);
  const double delta =
      bb * sin_s *
      (cos_2sm + bb / 4 *
                     (cos_s * (-1 + 2 * cos_2sm * cos_2sm) -
                      bb / 6 * cos_2sm * (-3 + 4 * sin_s * sin_s) * (-3 + 4 * cos_2sm * cos_2sm)));
  *metres = b * a * (s - delta);
  return settled;
}

const GeographicLib::Geodesic &wgs84() { return GeographicLib::Geodesic::WGS84(); }

// A latitude reflected back into [-90, 90].
double fold(double lat) { return lat > 90 ? 180 - lat : lat < -90 ? -180 - lat : lat; }

struct PairClass {
  const char *name;
  int count;
  std::function<Pair(std::mt19937_64 &)> draw;
};

const PairClass kClasses[] = {
    {"random over the globe", 2000,
     [](std::mt19937_64 &e) {
       return Pair{uniform(e, -90, 90), uniform(e, -180, 180), uniform(e, -90, 90),
                   uniform(e, -180, 180)};
     }},
    {"within 1 degree of the antipode", 2000,
     [](std::mt19937_64 &e) {
       const double lat1 = uniform(e, -90, 90), lon1 = uniform(e, -180, 180);
       return Pair{lat1, lon1, fold(-lat1 + uniform(e, -1, 1)), lon1 + 180 + uniform(e, -1, 1)};
     }},
    // Where the iteration settles slowly, after up to 1000 steps, or only
    // just fails to: the band where giving up early could go wrong.
    {"1 to 100 km from the antipode", 1500,
     [](std::mt19937_64 &e) {
       Pair p{uniform(e, -90, 90), uniform(e, -180, 180), 0, 0};
       wgs84().Direct(-p.lat1, p.lon1 + 180, uniform(e, -180, 180),
                      std::pow(10.0, uniform(e, 3, 5)), p.lat2, p.lon2);
       return p;
     }},
    {"on the equator near 180 degrees of longitude", 1000,
     [](std::mt19937_64 &e) {
       const double lon1 = uniform(e, -180, 180);
       const double off = uniform(e, 0, 1) < 0.3 ? 1e-4 : 0;  // some just off the equator
       return Pair{uniform(e, -off, off), lon1, uniform(e, -off, off), lon1 + uniform(e, 179, 181)};
     }},
    {"near the poles", 1000,
     [](std::mt19937_64 &e) {
       const double sign = uniform(e, 0, 1) < 0.5 ? -1 : 1;
       const double lat1 = uniform(e, 0, 1) < 0.1 ? 90 : uniform(e, 89, 90);
       return Pair{lat1, uniform(e, -180, 180), sign * uniform(e, 89, 90), uniform(e, -180, 180)};
     }},
};

}  // namespace

TEST(VincentyReference, WithinATenthOfAMillimetreAndSettledResultsToTheBit) {
  std::mt19937_64 engine(20261221);
  for (const PairClass &c : kClasses) {
    SCOPED_TRACE(c.name);
    double worst = 0;
    int settled = 0;
    for (int i = 0; i < c.count; ++i) {
      const Pair p = c.draw(engine);
      double reference = 0, published = 0;
      wgs84().Inverse(p.lat1, p.lon1, p.lat2, p.lon2, reference);
      const double d = vincenty_distance(p.lat1, p.lon1, p.lat2, p.lon2);
      const double difference = std::fabs(d - reference);
      worst = std::fmax(worst, difference);
      EXPECT_LT(difference, 1e-4) << "from " << p.lat1 << "," << p.lon1 << " to " << p.lat2 << ","
                                  << p.lon2 << ": reference " << reference;
      if (published_vincenty(p, &published)) {
        ++settled;
        EXPECT_EQ(d, published) << "settled, from " << p.lat1 << "," << p.lon1 << " to " << p.lat2
                                << "," << p.lon2;
      }
    }
    RecordProperty(std::string(c.name) + ": worst difference, metres", std::to_string(worst));
    RecordProperty(std::string(c.name) + ": settled", std::to_string(settled));
  }
}
