// satutil::Logger: backends built from descriptions, messages formatted once
// whatever their length, severity ranges changed while the logger runs, and
// setup failures as exceptions.
#include <satutil/log.hpp>

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

using satutil::Backend;
using satutil::Logger;
using satutil::Severity;
using satutil_test::ScratchTest;

namespace {

class LoggerTest : public ScratchTest {};

TEST_F(LoggerTest, EachBackendTakesItsRangeAndTheRangeChangesAtRunTime) {
  const std::string all = scratch.file("all.log");
  const std::string errors = scratch.file("errors.log");
  {
    // The first backend names no range and takes every message sent here. The second starts at
    // error, and range(1) shows that its upper end is then emergency.
    Logger log({Backend::file(all), Backend::formatted_file(errors, "[%u] %s", Severity::error)});
    ASSERT_EQ(log.backend_count(), 2u);
    EXPECT_EQ(log.info("rows=%d\n", 12), 0);
    EXPECT_EQ(log.error("bad %s\n", "line"), 0);
    EXPECT_EQ(log.range(1), (std::pair<Severity, Severity>{Severity::error, Severity::emergency}));
    // Both ends of a range count, so info to info lets info through and holds back even the more
    // severe warning below.
    EXPECT_TRUE(log.set_range(1, Severity::info, Severity::info));
    EXPECT_EQ(log.info("now %s\n", "shown"), 0);
    EXPECT_EQ(log.warning("not shown\n"), 0);
    // Index 2 is one past the last of the two backends: set_range answers false, while range
    // throws.
    EXPECT_FALSE(log.set_range(2, Severity::debug, Severity::debug));
    EXPECT_THROW(log.range(2), satutil::Error);
  }
  // Read after the block has destroyed the logger, so the check does not depend on when a backend
  // flushes.
  EXPECT_EQ(satutil_test::read_file(all), "rows=12\nbad line\nnow shown\nnot shown\n");
  EXPECT_EQ(satutil_test::read_file(errors), "[ERROR] bad line\n[INFO] now shown\n");
}

TEST_F(LoggerTest, ALongMessageAndPercentSignsArriveWhole) {
  const std::string path = scratch.file("long.log");
  const std::string text(5000, 'x');
  {
    Logger log({Backend::file(path)});
    // The result is 5006 characters long, and its one percent sign comes from %%; a second
    // formatting pass would misread it.
    EXPECT_EQ(log.log(Severity::notice, "%s|%d%%\n", text.c_str(), 100), 0);
  }
  EXPECT_EQ(satutil_test::read_file(path), text + "|100%\n");
}

TEST_F(LoggerTest, ABackendThatCannotBeSetUpIsAnErrorWithItsReport) {
  try {
    // The stderr backend is fine; the second fails on its missing directory, and that alone makes
    // the constructor throw.
    Logger log({Backend::stream(stderr), Backend::file(scratch.file("no/such/dir.log"))});
    FAIL() << "no error";
  } catch (const satutil::Error &e) {
    EXPECT_STREQ(e.what(), "Couldn't open file handle\n");
  }
}

TEST_F(LoggerTest, AMovedFromLoggerLogsNothingAndTheNewOwnerWorks) {
  const std::string path = scratch.file("moved.log");
  {
    Logger first({Backend::file(path)});
    Logger second = std::move(first);
    // A nonzero result reports the loss, and the file must end up with the second logger's line
    // alone.
    EXPECT_NE(first.info("lost\n"), 0);  // NOLINT(bugprone-use-after-move): on purpose
    EXPECT_EQ(first.backend_count(), 0u);
    EXPECT_EQ(second.info("kept\n"), 0);
  }
  EXPECT_EQ(satutil_test::read_file(path), "kept\n");
}

}  // namespace
