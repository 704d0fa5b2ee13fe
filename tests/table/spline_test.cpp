// Cubic-spline and linear interpolation.
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::run_captured;

#if defined(__SANITIZE_ADDRESS__)
#define SATUTIL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SATUTIL_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef SATUTIL_TEST_UNDER_ASAN
#define SATUTIL_TEST_UNDER_ASAN 0
#endif

namespace {

// The line of src/table/nr_spline.cpp holding `text`.
int line_of(const std::string &text) {
  std::ifstream in(std::string(SATUTIL_TEST_DATA_DIR) + "/../../src/table/nr_spline.cpp");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (line.find(text) != std::string::npos) return number;
  ADD_FAILURE() << text << " not found";
  return -1;
}

float at(const std::vector<float> &x, const std::vector<float> &y, const std::vector<float> &y2,
         float t) {
  float v = NAN;
  splint(x.data(), y.data(), y2.data(), static_cast<int>(x.size()), t, &v);
  return v;
}

}  // namespace

TEST(Spline, TwoNaturalPointsGiveTheStraightLine) {
  const std::vector<float> x = {0, 1}, y = {1, 3};
  std::vector<float> y2(2, 9.0f);
  spline(x.data(), y.data(), 2, 1.0e30f, 1.0e30f, y2.data());
  EXPECT_EQ(y2, (std::vector<float>{0, 0}));
  EXPECT_FLOAT_EQ(at(x, y, y2, 0.25f), 1.5f);
  EXPECT_FLOAT_EQ(at(x, y, y2, 2.0f), 5.0f);  // extrapolated along the last interval
}

TEST(Spline, NaturalCubicThroughFourPoints) {
  const std::vector<float> x = {0, 1, 2, 3}, y = {0, 1, 8, 27};
  std::vector<float> y2(4);
  spline(x.data(), y.data(), 4, 1.0e30f, 1.0e30f, y2.data());
  EXPECT_FLOAT_EQ(y2[0], 0.0f);
  EXPECT_FLOAT_EQ(y2[1], 4.8f);
  EXPECT_FLOAT_EQ(y2[2], 16.8f);
  EXPECT_FLOAT_EQ(y2[3], 0.0f);
  EXPECT_NEAR(at(x, y, y2, 1.5f), 3.15f, 1e-5);
  EXPECT_EQ(at(x, y, y2, 1.0f), 1.0f);
  EXPECT_EQ(at(x, y, y2, 3.0f), 27.0f);  // the last abscissa brackets into the last interval
  EXPECT_EQ(at(x, y, y2, 0.0f), 0.0f);
}

// Zero slopes at both ends of (0, 0), (1, 1): the cubic 3t^2 - 2t^3, whose
// second derivative is 6 - 12t (worked by hand through the sweep).
TEST(Spline, FixedEndSlopes) {
  const std::vector<float> x = {0, 1}, y = {0, 1};
  std::vector<float> y2(2);
  spline(x.data(), y.data(), 2, 0.0f, 0.0f, y2.data());
  EXPECT_FLOAT_EQ(y2[0], 6.0f);
  EXPECT_FLOAT_EQ(y2[1], -6.0f);
  EXPECT_FLOAT_EQ(at(x, y, y2, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(at(x, y, y2, 0.25f), 3 * 0.0625f - 2 * 0.015625f);
  // A slope just below the natural threshold still fixes the end.
  spline(x.data(), y.data(), 2, 9.8e29f, 1.0e30f, y2.data());
  EXPECT_LT(y2[0], -1e29f);
}

TEST(Spline, ShortTables) {
  const float x[] = {2}, y[] = {5};
  float y2[] = {7};
  spline(x, y, 1, 0, 0, y2);
  EXPECT_EQ(y2[0], 0.0f);
  spline(x, y, 0, 0, 0, y2);  // nothing to write
}

TEST(Splint, ZeroLengthIntervalEndsTheProgram) {
  const std::string message = "-E- nr_spline.cpp line " +
                              std::to_string(line_of("\"Bad xa input to function splint()")) +
                              ": Bad xa input to function splint()\n";
  const float x[] = {1, 1}, y[] = {0, 1}, y2[] = {0, 0};
  for (float t : {0.0f, 1.0f, 5.0f}) {
    auto r = run_captured([&] {
      float v;
      splint(x, y, y2, 2, t, &v);
    });
    EXPECT_CAPTURED_EXIT(r, 1, "", message);
  }
  auto r = run_captured([&] {
    float v;
    splint(x, y, y2, 1, 1.0f, &v);
  });
  EXPECT_CAPTURED_EXIT(r, 1, "", message);
}

// Knots must strictly increase. Repeated ones used to make every second
// derivative NaN (and splint NaN without a word), decreasing ones silently
// wrong values.
TEST(Spline, KnotsThatDoNotStrictlyIncreaseEndTheProgram) {
  const std::string message = "-E- nr_spline.cpp line " +
                              std::to_string(line_of("\"Bad xa input to function spline()")) +
                              ": Bad xa input to function spline()\n";
  const std::vector<std::vector<float>> bad = {
      {0, 1, 1, 2, 3},   // a repeat inside
      {0, 0},            // the only interval empty
      {0, 1, 2, 3, 3},   // a repeat at the end
      {3, 2, 1, 0},      // decreasing
      {0, 2, 1, 3},      // one step back
      {0, NAN, 2},       // not a number
      {-0.0f, 0.0f, 1},  // equal as numbers
  };
  for (const auto &x : bad) {
    const std::vector<float> y(x.size(), 1.0f);
    std::vector<float> y2(x.size(), 7.0f);
    auto r = run_captured(
        [&] { spline(x.data(), y.data(), static_cast<int>(x.size()), 1.0e30f, 0.0f, y2.data()); });
    SCOPED_TRACE(::testing::PrintToString(x));
    EXPECT_CAPTURED_EXIT(r, 1, "", message);
  }
  // Knots as close as floats go are a table.
  const float x[] = {1.0f, std::nextafter(1.0f, 2.0f), 2.0f}, y[] = {0, 0, 1};
  float y2[3];
  spline(x, y, 3, 1.0e30f, 1.0e30f, y2);
  EXPECT_TRUE(std::isfinite(y2[1]));
}

// The scratch vector cannot be had under a small address-space limit. The
// sanitizers need their own large reservations, so the test runs without.
TEST(Spline, ScratchAllocationFailureEndsTheProgram) {
#if SATUTIL_TEST_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  const std::string message = "-E- nr_spline.cpp line " + std::to_string(line_of("std::malloc")) +
                              ": Memory allocation failure.\n";
  auto r = run_captured([] {
    const rlimit limit = {1u << 30, 1u << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(4);
    float x[2] = {0, 1}, y[2] = {0, 1}, y2[2];
    spline(x, y, 1 << 29, 1e30f, 1e30f, y2);  // fails before touching the arrays
  });
  EXPECT_CAPTURED_EXIT(r, 1, "", message);
#endif
}

TEST(Linterp, Cases) {
  const float xa[] = {1, 2}, ya[] = {10, 20};
  EXPECT_EQ(linterp(xa, ya, 2, 0.0f), 0.0f);
  EXPECT_EQ(linterp(xa, ya, 2, 3.0f), 30.0f);
  EXPECT_EQ(linterp(xa, ya, 2, 1.5f), 15.0f);
  EXPECT_EQ(linterp(xa, ya, 2, 2.0f), 20.0f);
  EXPECT_EQ(linterp(xa, ya, 1, 99.0f), 10.0f);
  EXPECT_TRUE(std::isnan(linterp(xa, ya, 0, 1.0f)));
  // An abscissa of the table gives its ordinate exactly.
  const float x3[] = {0.1f, 0.7f, 1.3f}, y3[] = {0.3f, 1.0f / 3.0f, 2.9f};
  EXPECT_EQ(linterp(x3, y3, 3, 0.7f), 1.0f / 3.0f);
}

TEST(Lspline, CarriesTheSearchIndex) {
  const float xa[] = {1, 2}, ya[] = {10, 20};
  const float q[] = {0.5f, 1.5f, 2.5f};
  float out[3];
  lspline(xa, ya, 2, q, out, 3);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{5, 15, 25}));

  // 0.5 after 1.5: the search starts at index 2, so 0.5 is extrapolated
  // along the interval from 1 to 2, where linterp uses the first one.
  const float xb[] = {0, 1, 2}, yb[] = {0, 10, 0};
  const float back[] = {1.5f, 0.5f};
  lspline(xb, yb, 3, back, out, 2);
  EXPECT_EQ(out[0], 5.0f);
  EXPECT_EQ(out[1], 15.0f);
  EXPECT_EQ(linterp(xb, yb, 3, 0.5f), 5.0f);

  // An exact hit keeps the index it found; the next point searches on from there.
  const float hit1[] = {1.0f, 0.5f}, hit2[] = {2.0f, 0.5f};
  lspline(xb, yb, 3, hit1, out, 2);
  EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{10, 5}));
  lspline(xb, yb, 3, hit2, out, 2);
  EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{0, 15}));

  float few[2] = {7, 7};
  lspline(xa, ya, 1, q, few, 2);
  EXPECT_EQ(std::vector<float>(few, few + 2), (std::vector<float>{10, 10}));
  lspline(xa, ya, 0, q, few, 2);
  EXPECT_TRUE(std::isnan(few[0]) && std::isnan(few[1]));
  lspline(xa, ya, 2, q, few, 0);
}
