// The stateless services called from many threads at once give what one
// thread gets, and resolution2str keeps one text per thread.
#include <satutil/arrays.h>
#include <satutil/geo.h>
#include <satutil/table.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "together.hpp"

using satutil_test::run_together;

namespace {

// The vectors and the waiting loop in Resolution2strTextPerThread rely on this being the number of
// threads run_together is given.
constexpr int kThreads = 8;

// The same bits, NaN included.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Pair {
  double lat1, lon1, lat2, lon2;
};

// The remainders keep latitudes in [-90, 90) and longitudes in [-180, 180). For i = 100, a is 37,
// so the pair is about (31, 173) to (-11, 89).
std::vector<Pair> pairs() {
  std::vector<Pair> p;
  for (int i = 0; i < 400; ++i) {
    const double a = i * 0.37;
    p.push_back({std::fmod(a * 13.0, 180.0) - 90.0, std::fmod(a * 29.0, 360.0) - 180.0,
                 std::fmod(a * 7.0, 180.0) - 90.0, std::fmod(a * 17.0, 360.0) - 180.0});
  }
  p.push_back({0, 0, 0, 0});        // identical points
  p.push_back({0, 0, 0.5, 179.7});  // nearly antipodal: no convergence
  p.push_back({90, 0, -90, 0});     // pole to pole
  return p;
}

// No expected values stand beside the texts: the test compares with what the calling thread got,
// so a text that does not parse serves as well as one that does.
const char *const kResolutionTexts[] = {"1km",  " 1 KM ", "1.0km", "hkm",    "Land", "500",
                                        "500m", "0.5km",  "1deg",  "12.5",   "abc",  "",
                                        "km",   "smi4",   "90km",  "4 k m x"};

TEST(Threads, GeodesyAndResolutionsAsOnOneThread) {
  const std::vector<Pair> p = pairs();
  // The reference results are complete before the threads start and are only read afterwards, so
  // they need no lock.
  std::vector<double> distances;
  for (const Pair &q : p) distances.push_back(vincenty_distance(q.lat1, q.lon1, q.lat2, q.lon2));
  std::vector<double> metres;
  std::vector<std::string> texts;
  for (const char *text : kResolutionTexts) {
    metres.push_back(str2resolution(text));
    texts.push_back(resolution2string(metres.back()));
  }
  // The threads count mismatches here, and the test's own thread makes the one assertion after
  // they have ended.
  std::atomic<int> differences{0};
  run_together(kThreads, [&](int) {
    for (int round = 0; round < 20; ++round) {
      for (size_t i = 0; i < p.size(); ++i)
        if (!same(vincenty_distance(p[i].lat1, p[i].lon1, p[i].lat2, p[i].lon2), distances[i]))
          ++differences;
      for (size_t i = 0; i < metres.size(); ++i) {
        if (!same(str2resolution(kResolutionTexts[i]), metres[i]) ||
            !same(string2resolution(kResolutionTexts[i]), metres[i]) ||
            resolution2string(metres[i]) != texts[i] || texts[i] != resolution2str(metres[i]))
          ++differences;
      }
    }
  });
  EXPECT_EQ(differences.load(), 0);
}

// A thread's text stays as it was while the other threads call
// resolution2str with values of their own.
TEST(Threads, Resolution2strTextPerThread) {
  std::atomic<int> arrived{0};
  // Sized beforehand, so each thread writes only its own element and nothing reallocates.
  std::vector<const char *> pointers(kThreads);
  std::vector<std::string> kept(kThreads);
  run_together(kThreads, [&](int t) {
    // Distinct for each thread, 100.25 for t = 0 up to 800.25 for t = 7, so a text overwritten by
    // another thread would show.
    const double mine = 100.0 * (t + 1) + 0.25;
    const char *text = resolution2str(mine);
    pointers[t] = text;
    // Nobody goes on until all have called resolution2str. The texts then exist at the same time,
    // and equal pointers could not come from storage reused after a thread ended.
    ++arrived;
    while (arrived.load() < kThreads) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) resolution2string(mine + i);  // no effect on the text
    // Copied while the thread still runs; after the join only the addresses are compared, never
    // the text behind them.
    kept[t] = text;
  });
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(kept[t], resolution2string(100.0 * (t + 1) + 0.25)) << t;
    for (int u = 0; u < t; ++u) EXPECT_NE(pointers[t], pointers[u]);
  }
}

TEST(Threads, TableReadsAndArraysAsOnOneThread) {
  satutil_test::ScratchDir dir;
  constexpr int kColumns = 3, kRows = 500;
  std::vector<double> values;
  for (int i = 0; i < kColumns * kRows; ++i) values.push_back(i * 0.125 - 40.0);
  const std::string path = dir.file("table.txt");
  r8mat_write(path, kColumns, kRows, values.data());
  ASSERT_EQ(table_column_count(path.c_str()), kColumns);
  ASSERT_EQ(table_row_count(path.c_str()), kRows);
  double *one = table_read_r8(path.c_str(), kColumns, kRows);
  ASSERT_NE(one, nullptr);
  // Expected values are those read back, not those written, so rounding in the text of the file
  // cannot count as a difference.
  const std::vector<double> expected(one, one + kColumns * kRows);
  table_free_r8(one);

  std::atomic<int> differences{0};
  run_together(kThreads, [&](int t) {
    for (int round = 0; round < 10; ++round) {
      if (table_column_count(path.c_str()) != kColumns || table_row_count(path.c_str()) != kRows)
        ++differences;
      double *table = table_read_r8(path.c_str(), kColumns, kRows);
      if (table == nullptr || !std::equal(expected.begin(), expected.end(), table, same))
        ++differences;
      table_free_r8(table);
      float ***cube = allocate3d_float(4, 5, 6);
      if (cube == nullptr) {
        ++differences;
        continue;
      }
      // Contiguous: the last element is 4 * 5 * 6 - 1 floats after the first.
      for (int i = 0; i < 4 * 5 * 6; ++i) (&cube[0][0][0])[i] = static_cast<float>(t * 1000 + i);
      // In a 4 by 5 by 6 block, [3][4][5] is element 3 * 30 + 4 * 6 + 5 = 119 and [1][2][3] is 45.
      // Thread 2 expects 2119 and 2045; the step of 1000 keeps the threads' values apart.
      if (cube[3][4][5] != static_cast<float>(t * 1000 + 119) ||
          cube[1][2][3] != static_cast<float>(t * 1000 + 30 + 12 + 3))
        ++differences;
      free3d_float(cube);
    }
  });
  EXPECT_EQ(differences.load(), 0);
}

}  // namespace
