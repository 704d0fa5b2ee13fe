#include <satutil/arrays.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "arrays/allocate_nd.hpp"
#include "block_log.hpp"
#include "support.hpp"

using satutil_test::run_captured;

namespace {

// The line of src/arrays/<unit> that makes the request in `name`'s body (the
// first line naming the request site at or after the definition): the line
// the failure message must carry.
int line_of(const std::string &unit, const std::string &name) {
  std::ifstream in(std::string(SATUTIL_TEST_DATA_DIR) + "/../../src/arrays/" + unit);
  std::string text;
  bool inside = false;
  for (int line = 1; std::getline(in, text); ++line) {
    if (text.find("*" + name + "(") != std::string::npos) inside = true;
    if (inside && text.find("SATUTIL_ARRAYS_SITE") != std::string::npos) return line;
  }
  ADD_FAILURE() << name << " not found in " << unit;
  return -1;
}

}  // namespace

TEST(Allocate2d, RowsPointIntoOneBlock) {
  double **a = allocate2d_double(3, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[1], a[0] + 4);
  EXPECT_EQ(a[2], a[0] + 8);
  for (int k = 0; k < 12; ++k) a[0][k] = 0.0;
  a[2][3] = 7.5;
  EXPECT_EQ(a[0][11], 7.5);
  free2d_double(a);
}

TEST(Allocate3d, TablesPointIntoTheLevelBelow) {
  short ***a = allocate3d_short(2, 3, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[1], a[0] + 3);
  EXPECT_EQ(a[1][2], a[0][0] + 20);
  a[1][2][3] = 42;
  EXPECT_EQ(a[0][0][23], 42);
  free3d_short(a);
}

// Every subscript reaches its row-major offset of the block.
TEST(AllocateNd, EverySubscriptIsTheRowMajorOffset) {
  float *****a5 = allocate5d_float(2, 3, 1, 4, 5);
  ASSERT_NE(a5, nullptr);
  const float *base5 = a5[0][0][0][0];
  for (size_t i = 0; i < 2; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 1; ++k)
        for (size_t l = 0; l < 4; ++l)
          for (size_t m = 0; m < 5; ++m)
            ASSERT_EQ(&a5[i][j][k][l][m], base5 + (((i * 3 + j) * 1 + k) * 4 + l) * 5 + m);
  free5d_float(a5);

  int ****a4 = allocate4d_int(3, 2, 4, 3);
  ASSERT_NE(a4, nullptr);
  const int *base4 = a4[0][0][0];
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 2; ++j)
      for (size_t k = 0; k < 4; ++k)
        for (size_t l = 0; l < 3; ++l)
          ASSERT_EQ(&a4[i][j][k][l], base4 + ((i * 2 + j) * 4 + k) * 3 + l);
  free4d_int(a4);

  double ***a3 = allocate3d_double(4, 1, 3);
  ASSERT_NE(a3, nullptr);
  for (size_t i = 0; i < 4; ++i)
    for (size_t k = 0; k < 3; ++k) ASSERT_EQ(&a3[i][0][k], a3[0][0] + i * 3 + k);
  free3d_double(a3);
}

TEST(Allocate5d, SingleElement) {
  float *****a = allocate5d_float(1, 1, 1, 1, 1);
  ASSERT_NE(a, nullptr);
  a[0][0][0][0][0] = 3.0f;
  EXPECT_EQ(*a[0][0][0][0], 3.0f);
  free5d_float(a);
}

// Zero sizes give the system allocator's zero-byte block for the elements;
// every pointer table keeps one entry, so the free functions can follow entry
// 0 down and release exactly the blocks that were obtained.
TEST(AllocateNd, ZeroSizesAreReleasedCleanly) {
  constexpr size_t P = sizeof(void *);
  struct Case {
    const char *what;
    std::function<void *()> allocate;
    std::function<void(void *)> release;
    std::vector<size_t> requests;  // byte counts, in the order of the requests
    size_t outer;                  // the request whose block the caller gets
  } cases[] = {
      {"3d 0x3x4",
       [] { return allocate3d_float(0, 3, 4); },
       [](void *a) { free3d_float(static_cast<float ***>(a)); },
       {0, P, P},
       2},
      {"3d 2x0x4",
       [] { return allocate3d_float(2, 0, 4); },
       [](void *a) { free3d_float(static_cast<float ***>(a)); },
       {0, P, 2 * P},
       2},
      {"3d 2x3x0",
       [] { return allocate3d_float(2, 3, 0); },
       [](void *a) { free3d_float(static_cast<float ***>(a)); },
       {0, 6 * P, 2 * P},
       2},
      // 2-D: the row table is requested first.
      {"2d 0x0",
       [] { return allocate2d_char(0, 0); },
       [](void *a) { free2d_char(static_cast<char **>(a)); },
       {P, 0},
       0},
      {"5d 3x0x2x0x1",
       [] { return allocate5d_float(3, 0, 2, 0, 1); },
       [](void *a) { free5d_float(static_cast<float *****>(a)); },
       {0, P, P, P, 3 * P},
       4},
  };
  for (const auto &c : cases) {
    satutil_test::BlockLog log;
    void *a = c.allocate();
    EXPECT_EQ(log.requested(), c.requests) << c.what;
    const std::vector<void *> obtained = log.obtained();
    ASSERT_EQ(obtained.size(), c.requests.size()) << c.what;
    EXPECT_EQ(a, obtained[c.outer]) << c.what;
    ASSERT_NE(a, nullptr) << c.what;  // the system allocator gives zero-byte blocks here
    c.release(a);
    std::vector<void *> released = log.released(), expected = obtained;
    std::sort(released.begin(), released.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(released, expected) << c.what;
  }
}

// The rows and then the row table, each once; a null table releases nothing.
TEST(Free2dAll, ReleasesRowsObtainedOneByOne) {
  auto **rows = static_cast<float **>(std::malloc(3 * sizeof(float *)));
  ASSERT_NE(rows, nullptr);
  for (int r = 0; r < 3; ++r) rows[r] = static_cast<float *>(std::malloc((r + 1) * sizeof(float)));
  const std::vector<void *> expected = {rows[0], rows[1], rows[2], rows};
  {
    satutil_test::BlockLog log;
    free2d_all_float(rows, 3);
    EXPECT_EQ(log.released(), expected);
  }
  satutil_test::BlockLog log;
  free2d_all_double(nullptr, 0);
  EXPECT_EQ(log.released(), std::vector<void *>{});
}

// Requests whose byte count does not fit in size_t are refused with the
// message of the block concerned; whatever was obtained before is released
// (the leak checker of the sanitizer build sees a block left behind).
TEST(AllocateNd, OversizedRequestsReportTheBlockAndReturnNull) {
  const size_t huge = SIZE_MAX / 4;
  struct Case {
    const char *unit, *function, *what;
    std::function<bool()> call;  // true when the allocator returned null
  } cases[] = {
      {"allocate2d.cpp", "allocate2d_float", "Memory allocation failed",
       [&] { return allocate2d_float(huge, 1) == nullptr; }},
      {"allocate2d.cpp", "allocate2d_double", "Memory allocation failed",
       [&] { return allocate2d_double(2, huge) == nullptr; }},
      {"allocate2d.cpp", "allocate2d_uchar", "Memory allocation failed",
       [&] { return allocate2d_uchar(SIZE_MAX, 2) == nullptr; }},
      {"allocate3d.cpp", "allocate3d_int", "Memory allocation of data block failed",
       [&] { return allocate3d_int(huge, 2, 3) == nullptr; }},
      {"allocate3d.cpp", "allocate3d_float", "Memory allocation of y array failed",
       [&] { return allocate3d_float(huge, 2, 0) == nullptr; }},
      {"allocate3d.cpp", "allocate3d_short", "Memory allocation of z array failed",
       [&] { return allocate3d_short(huge, 0, 5) == nullptr; }},
      {"allocate4d.cpp", "allocate4d_double", "Memory allocation of r array failed",
       [&] { return allocate4d_double(huge, 0, 1, 1) == nullptr; }},
      {"allocate4d.cpp", "allocate4d_float", "Memory allocation of z array failed",
       [&] { return allocate4d_float(huge, 2, 0, 1) == nullptr; }},
      {"allocate5d.cpp", "allocate5d_float", "Memory allocation of q array failed",
       [&] { return allocate5d_float(huge, 0, 1, 1, 1) == nullptr; }},
      {"allocate5d.cpp", "allocate5d_float", "Memory allocation of r array failed",
       [&] { return allocate5d_float(huge, 2, 0, 1, 1) == nullptr; }},
  };
  for (const auto &c : cases) {
    auto r = run_captured([&] {
      if (!c.call()) std::exit(3);
    });
    EXPECT_TRUE(r.returned) << c.function;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "-E- " + std::string(c.unit) + " line " +
                         std::to_string(line_of(c.unit, c.function)) + ": " + c.what + ".\n");
  }
  // Once more in this process, where the leak checker looks at exit.
  for (const auto &c : cases) EXPECT_TRUE(c.call());
}

namespace {

// Fails request number fail_at (0-based) and keeps count of live blocks.
struct FailingAllocator {
  static inline int requests = 0, fail_at = -1, live = 0;
  static inline std::vector<size_t> sizes;
  static void *obtain(size_t bytes) noexcept {
    sizes.push_back(bytes);
    if (requests++ == fail_at) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  static void release(void *p) noexcept {
    if (p == nullptr) return;
    --live;
    std::free(p);
  }
  static void reset(int fail) {
    requests = 0;
    fail_at = fail;
    live = 0;
    sizes.clear();
  }
};

template <class T, size_t D>
std::string fail_each_request(const size_t (&dims)[D]) {
  std::string log;
  for (int k = 0; k < static_cast<int>(D); ++k) {
    auto r = run_captured([&] {
      FailingAllocator::reset(k);
      auto a = satutil::arrays::detail::allocate_nd<T, FailingAllocator>(dims, "unit.cpp", 7);
      if (a != nullptr || FailingAllocator::live != 0 || FailingAllocator::requests != k + 1)
        std::exit(3);
    });
    EXPECT_TRUE(r.returned) << "dimension " << D << ", request " << k;
    log += r.err;
  }
  FailingAllocator::reset(-1);
  auto a = satutil::arrays::detail::allocate_nd<T, FailingAllocator>(dims, "unit.cpp", 7);
  EXPECT_NE(a, nullptr);
  satutil::arrays::detail::release_nd<D, FailingAllocator>(a);
  EXPECT_EQ(FailingAllocator::live, 0);
  return log;
}

}  // namespace

// Each request in turn fails: one message naming it, nothing left allocated,
// no later request made.
TEST(AllocateNd, FailureAtEachRequestReleasesWhatWasObtained) {
  EXPECT_EQ(fail_each_request<double>({3, 4}),
            "-E- unit.cpp line 7: Memory allocation failed.\n"
            "-E- unit.cpp line 7: Memory allocation failed.\n");
  FailingAllocator::reset(-1);
  {
    auto a = satutil::arrays::detail::allocate_nd<double, FailingAllocator>({3, 4}, "unit.cpp", 7);
    satutil::arrays::detail::release_nd<2, FailingAllocator>(a);
  }
  // 2-D: the row table comes first, the element block second.
  EXPECT_EQ(FailingAllocator::sizes,
            (std::vector<size_t>{3 * sizeof(double *), 12 * sizeof(double)}));

  const std::string y = "-E- unit.cpp line 7: Memory allocation of y array failed.\n";
  const std::string z = "-E- unit.cpp line 7: Memory allocation of z array failed.\n";
  const std::string r = "-E- unit.cpp line 7: Memory allocation of r array failed.\n";
  const std::string q = "-E- unit.cpp line 7: Memory allocation of q array failed.\n";
  const std::string data = "-E- unit.cpp line 7: Memory allocation of data block failed.\n";
  EXPECT_EQ(fail_each_request<short>({2, 3, 4}), data + y + z);
  EXPECT_EQ(fail_each_request<int>({2, 3, 4, 5}), data + y + z + r);
  EXPECT_EQ(fail_each_request<float>({2, 3, 4, 5, 6}), data + y + z + r + q);
  // 5-D sizes in order: elements, then tables of s1*s2*s3*s4, s1*s2*s3, s1*s2, s1 pointers.
  EXPECT_EQ(FailingAllocator::sizes,
            (std::vector<size_t>{720 * sizeof(float), 120 * sizeof(void *), 24 * sizeof(void *),
                                 6 * sizeof(void *), 2 * sizeof(void *)}));
}
