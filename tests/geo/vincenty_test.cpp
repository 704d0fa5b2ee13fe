#include <satutil/geo.h>

#include <gtest/gtest.h>

#include <cmath>

TEST(Vincenty, PublishedDistancesToTheMillimetre) {
  const struct {
    double lat1, lon1, lat2, lon2, metres;
  } cases[] = {
      {0, 0, 1, 0, 110574.3886},  // one degree of meridian at the equator
      {0, 0, 0, 1, 111319.4908},  // one degree of the equator
      // Vincenty's own test line (Flinders Peak to Buninyong).
      {-37.95103341666667, 144.4248678888889, -37.65282113888889, 143.9264955277778, 54972.271},
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(vincenty_distance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 0.0005);
    // Swapped points give the same distance to well under a millimetre.
    EXPECT_NEAR(vincenty_distance(c.lat2, c.lon2, c.lat1, c.lon1), c.metres, 0.0005);
    EXPECT_NEAR(vincenty_distance(c.lat2, c.lon2, c.lat1, c.lon1),
                vincenty_distance(c.lat1, c.lon1, c.lat2, c.lon2), 1e-6);
  }
}

TEST(Vincenty, CoincidentPointsGiveZero) {
  EXPECT_EQ(vincenty_distance(12.5, -45, 12.5, -45), 0.0);
  EXPECT_EQ(vincenty_distance(0, -0.0, 0, 0.0), 0.0);
  // Longitudes that differ as numbers but not once in radians: the iteration
  // used to divide 0 by 0 here and return not-a-number.
  EXPECT_EQ(vincenty_distance(10, 4.9e-324, 10, 1e-323), 0.0);
}

// Where the iteration does not settle (points nearly antipodal) the
// distance is the shortest path, half the meridian for exact antipodes
// (values from GeographicLib).
TEST(Vincenty, NearlyAntipodalPointsGiveTheShortestPath) {
  const struct {
    double lat1, lon1, lat2, lon2, metres;
  } cases[] = {
      {0, 0, 0, 180, 20003931.4586},  // used to give 19903593.39, 100 km short
      {10, 20, -10, -160, 20003931.4586},
      {0, 0, 0.5, 179.7, 19944127.4208},
      {45, 0, -45, 179.999, 20003931.3663},
      {90, 0, -90, 0, 20003931.4586},  // settles: pole to pole
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(vincenty_distance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, 1e-4)
        << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2;
    EXPECT_NEAR(vincenty_distance(c.lat2, c.lon2, c.lat1, c.lon1), c.metres, 1e-4);
  }
}

TEST(Vincenty, NoPointNoDistance) {
  const double inf = INFINITY;
  const struct {
    double lat1, lon1, lat2, lon2;
  } cases[] = {
      {91, 0, 0, 0},      {0, 0, -90.00000000000001, 0},
      {990, 10, 990, 10},  // even "identical"
      {NAN, 0, 1, 1},     {0, NAN, 1, 1},
      {0, 0, NAN, 1},     {0, 0, 1, NAN},
      {0, inf, 1, 1},     {0, 0, 1, -inf},
      {inf, 0, inf, 0},   {-inf, 0, 0, 0},
  };
  for (const auto &c : cases) {
    const double d = vincenty_distance(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_TRUE(std::isnan(d)) << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2
                               << " gave " << d;
  }
  // The ends of the range are points; any finite longitude is one.
  EXPECT_NEAR(vincenty_distance(90, 0, 0, 0), 10001965.7293, 1e-3);
  EXPECT_NEAR(vincenty_distance(-90, 0, 0, 0), 10001965.7293, 1e-3);
  EXPECT_NEAR(vincenty_distance(0, 360, 0, 1), 111319.4908, 1e-3);
  EXPECT_TRUE(std::isfinite(vincenty_distance(0, 1e300, 0, -1e300)));
}
