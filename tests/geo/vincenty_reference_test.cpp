// vincenty_distance against GeographicLib's geodesic inverse, an independent
// method (Karney's series) on the same ellipsoid.
#include <satutil/geo.h>

#include <gtest/gtest.h>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

// The 53 high bits of the generator: the same doubles with every standard
// library, unlike std::uniform_real_distribution.
double uniform(std::mt19937_64 &engine, double low, double high) {
  const double unit = static_cast<double>(engine() >> 11) * 0x1p-53;
  return low + (high - low) * unit;
}

}  // namespace

TEST(VincentyReference, AgreesWithGeographicLibWithinATenthOfAMillimetre) {
  const GeographicLib::Geodesic &wgs84 = GeographicLib::Geodesic::WGS84();
  std::mt19937_64 engine(20261220);
  int compared = 0;
  double worst = 0;
  while (compared < 5000) {
    const double lat1 = uniform(engine, -90, 90), lon1 = uniform(engine, -180, 180);
    const double lat2 = uniform(engine, -90, 90), lon2 = uniform(engine, -180, 180);
    double reference = 0;
    const double arc_degrees = wgs84.Inverse(lat1, lon1, lat2, lon2, reference);
    // Nearer the antipode Vincenty's iteration converges slowly or not at all.
    if (arc_degrees >= 179) continue;
    ++compared;
    const double difference = std::fabs(vincenty_distance(lat1, lon1, lat2, lon2) - reference);
    worst = std::fmax(worst, difference);
    EXPECT_LT(difference, 1e-4) << "from " << lat1 << "," << lon1 << " to " << lat2 << "," << lon2
                                << ": reference " << reference;
  }
  RecordProperty("worst_difference_metres", std::to_string(worst));
}
