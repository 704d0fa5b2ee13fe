// The error mode and the stored error belong to the thread: threads that
// fail in return mode at the same moment each read their own text, and a
// thread that never switched stays in exit mode with nothing stored.
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "together.hpp"

using satutil_test::run_together;

// A block no allocator can give: half the address space (all of it would
// be a size that valgrind reports as a negative value).
constexpr size_t kTooBig = SIZE_MAX / 2;

TEST(Threads, ErrorModeAndLastErrorPerThread) {
  constexpr int kThreads = 8;
  std::atomic<int> wrong{0};
  ASSERT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_RETURN), SATUTIL_ERRORS_EXIT);
  satutil_clear_error();
  run_together(kThreads, [&](int t) {
    if (t % 2 == 1) {
      // Never switched: a new thread starts in exit mode, nothing stored,
      // whatever the other threads do.
      for (int round = 0; round < 200; ++round)
        if (satutil_last_error() != nullptr || satutil_last_status() != 0) ++wrong;
      if (satutil_set_error_mode(SATUTIL_ERRORS_EXIT) != SATUTIL_ERRORS_EXIT) ++wrong;
      return;
    }
    if (satutil_set_error_mode(SATUTIL_ERRORS_RETURN) != SATUTIL_ERRORS_EXIT) ++wrong;
    const std::string name = "block" + std::to_string(t);
    const std::string expected =
        "-E- allocateMemory line 11 : error allocating memory for " + name + ".\n";
    for (int round = 0; round < 200; ++round) {
      if (allocateMemory(kTooBig, name.c_str()) != nullptr) ++wrong;
      const char *text = satutil_last_error();
      if (text == nullptr || expected != text || satutil_last_status() != 1) ++wrong;
      satutil_clear_error();
      if (satutil_last_error() != nullptr) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0);
  // The test's own thread kept its mode and stored nothing.
  EXPECT_EQ(satutil_last_error(), nullptr);
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_RETURN);
}
