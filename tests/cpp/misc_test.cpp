// The smaller C++ forms: owned N-d arrays, points and resolutions, and the
// error types.
#include <satutil/arrays.hpp>
#include <satutil/error.hpp>
#include <satutil/geo.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support.hpp"

namespace {

TEST(CppArrays, IndexingReachesTheOneContiguousBlock) {
  satutil::Array<float, 3> cube(2, 3, 4);
  EXPECT_EQ(cube.size(), 24u);
  EXPECT_EQ(cube.extent(1), 3u);
  // Each element is set to its own offset in the block, so the values read below are worked-out
  // offsets: [1][2][3] is 1*12 + 2*4 + 3 = 23.
  for (size_t i = 0; i < cube.size(); ++i) cube.data()[i] = static_cast<float>(i);
  EXPECT_EQ(cube[1][2][3], 23.0f);
  EXPECT_EQ(cube[1][0][1], 13.0f);
  satutil::Array<float, 3> moved = std::move(cube);
  // Indexing must still reach the same block after the move: 0*12 + 1*4 + 0 = 4.
  EXPECT_EQ(moved[0][1][0], 4.0f);
  satutil::Array<double, 2> plane(3, 2);
  plane[2][1] = 7.5;
  // With two columns per row, [2][1] is element 2*2 + 1 = 5.
  EXPECT_EQ(plane.data()[5], 7.5);
  satutil::Array<float, 5> five(1, 1, 1, 2, 2);
  five[0][0][0][1][1] = 3.0f;
  EXPECT_EQ(five.data()[3], 3.0f);
  // A request whose byte count cannot be had is std::bad_alloc (the C
  // allocator's line is on stderr).
  const auto r = satutil_test::run_captured([] {
    try {
      // The element count, SIZE_MAX / 4 times 8, does not even fit in size_t. Status 3 can only
      // come from the handler, so it proves the exception was thrown.
      satutil::Array<double, 2> huge(SIZE_MAX / 4, 8);
    } catch (const std::bad_alloc &) {
      std::exit(3);
    }
  });
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("-E- "), std::string::npos);
}

TEST(CppGeo, DistanceAndResolutionsAsTheCFunctions) {
  const satutil::Point a{0, 0};
  const satutil::Point b{0, 1};
  EXPECT_EQ(satutil::distance(a, b), vincenty_distance(0, 0, 0, 1));
  EXPECT_EQ(satutil::parse_resolution("qkm"), str2resolution("qkm"));
  try {
    satutil::parse_resolution("12 furlongs");
    FAIL() << "no error";
  } catch (const satutil::Error &e) {
    EXPECT_STREQ(e.what(), "satutil: \"12 furlongs\" is not a resolution\n");
  }
}

TEST(CppErrors, ReturnModeIsOnOnlyDuringTheCallAndStoredErrorsBecomeTypes) {
  satutil_set_error_mode(SATUTIL_ERRORS_EXIT);
  {
    satutil::detail::ReturnMode mode;
    // Setting the mode returns the previous one, so setting the mode already in force reads it
    // without a change. The same trick after the block shows that the guard put exit mode back.
    EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_RETURN), SATUTIL_ERRORS_RETURN);
    // In return mode the failure comes back as a null pointer with its message stored; in exit
    // mode it would end the test program.
    EXPECT_EQ(allocateMemory(SIZE_MAX / 4, "everything"), nullptr);
    try {
      // A stored message takes precedence over the fallback text, which must not appear in the
      // exception.
      satutil::detail::check("fallback\n");
      FAIL() << "no error";
    } catch (const satutil::Error &e) {
      EXPECT_STREQ(e.what(),
                   "-E- allocateMemory line 11 : error allocating memory for everything.\n");
      EXPECT_EQ(e.status(), 1);
    }
    EXPECT_EQ(satutil_last_error(), nullptr);  // taken by the exception
  }
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_EXIT);
}

}  // namespace
