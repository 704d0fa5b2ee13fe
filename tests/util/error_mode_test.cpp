// Return mode: every place that ends the program in exit mode instead stores
// its text and status and returns a failure value, and the same call in exit
// mode prints that text and ends with that status.
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::run_captured;

namespace {

// Switches the test's thread to return mode and back, with no error left.
class ReturnMode {
 public:
  ReturnMode() : previous_(satutil_set_error_mode(SATUTIL_ERRORS_RETURN)) { satutil_clear_error(); }
  ~ReturnMode() {
    satutil_clear_error();
    satutil_set_error_mode(previous_);
  }
  ReturnMode(const ReturnMode &) = delete;
  ReturnMode &operator=(const ReturnMode &) = delete;

 private:
  int previous_;
};

std::string storedText() {
  const char *text = satutil_last_error();
  return text != nullptr ? text : "<null>";
}

}  // namespace

TEST(ErrorMode, SetReturnsThePreviousModeAndRefusesOthers) {
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_RETURN), SATUTIL_ERRORS_EXIT);
  EXPECT_EQ(satutil_set_error_mode(7), -1);
  EXPECT_EQ(satutil_set_error_mode(-1), -1);
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_RETURN);
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_EXIT);
}

TEST(ErrorMode, NothingStoredAtFirstAndAfterClear) {
  ReturnMode mode;
  EXPECT_EQ(satutil_last_error(), nullptr);
  EXPECT_EQ(satutil_last_status(), 0);
  const char *key = "x", *source = "x";
  int line = 9;
  EXPECT_EQ(satutil_last_error_origin(&key, &source, &line), 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(satutil_last_error_origin(nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(allocateMemory(SIZE_MAX, "big"), nullptr);
  EXPECT_NE(satutil_last_error(), nullptr);
  // A later successful call leaves the error stored, as errno does.
  void *block = allocateMemory(8, "small");
  ASSERT_NE(block, nullptr);
  std::free(block);
  EXPECT_EQ(storedText(), "-E- allocateMemory line 11 : error allocating memory for big.\n");
  EXPECT_EQ(satutil_last_status(), 1);
  satutil_clear_error();
  EXPECT_EQ(satutil_last_error(), nullptr);
  EXPECT_EQ(satutil_last_status(), 0);
}

TEST(ErrorMode, ExitModeStillEndsTheProgram) {
  const auto r = run_captured([] { allocateMemory(SIZE_MAX, "big"); });
  EXPECT_CAPTURED_EXIT(r, 1, "-E- allocateMemory line 11 : error allocating memory for big.\n", "");
}
