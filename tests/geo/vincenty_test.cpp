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

TEST(Vincenty, AntipodalPointsStillEnd) {
  // The iteration never settles; the last one's distance is returned, about
  // half the equator, after at most 1000 rounds.
  const double d = vincenty_distance(0, 0, 0.5, 179.7);
  EXPECT_TRUE(std::isfinite(d));
  EXPECT_GT(d, 19.9e6);
  EXPECT_LT(d, 20.1e6);
  EXPECT_TRUE(std::isnan(vincenty_distance(NAN, 0, 1, 1)));
}
