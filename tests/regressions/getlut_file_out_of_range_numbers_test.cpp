// getlut_file read its numbers with fscanf "%hd", whose result is undefined
// for a number beyond the 16-bit range.
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "support.hpp"

using satutil_test::ScratchTest;

class GetlutFileOutOfRangeNumbers : public ScratchTest {
 protected:
  void read(const std::string &text) {
    for (int i = 0; i < 256; ++i) a[i] = b[i] = c[i] = 7;
    ASSERT_EQ(getlut_file(scratch.write("lut.txt", text).c_str(), a, b, c), 0);
  }
  int16_t a[256], b[256], c[256];
};

TEST_F(GetlutFileOutOfRangeNumbers, KeepTheirLow16Bits) {
  read("70000 -70000 32767\n-32768 +65535 99999999999999999999\n");
  EXPECT_EQ(a[0], 4464);
  EXPECT_EQ(b[0], -4464);
  EXPECT_EQ(c[0], 32767);
  EXPECT_EQ(a[1], -32768);
  EXPECT_EQ(b[1], -1);
  EXPECT_EQ(c[1], -1);
  EXPECT_EQ(a[2], 7);
}

// What fscanf does with a malformed row stays: the values before the bad
// character are stored, and no later row is read.
TEST_F(GetlutFileOutOfRangeNumbers, MalformedRowStopsTheTableAsFscanfDoes) {
  read("1 2 x\n3 4 5\n");
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 2);
  EXPECT_EQ(c[0], 7);
  EXPECT_EQ(a[1], 7);
  read("1 2 3 4 5 6\n- 8 9\n");
  EXPECT_EQ(c[1], 6);
  EXPECT_EQ(a[2], 7);
}
