// The default logger, made on first use. Every test leaves olog_global_log
// null; tests that print run in a child process.
#include <satutil/olog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alloc_fail.hpp"
#include "fake_time.hpp"
#include "support.hpp"

using satutil_test::run_captured;

namespace {

TEST(DefaultLogger, LinesAtEachSeverity) {
  auto r = run_captured([] {
    satutil_test::set_zone("UTC");
    satutil_test::set_fake_time(satutil_test::may_2_2023_0815);
    olog_debug(nullptr, "debug\n");
    olog_info(nullptr, "info %d\n", 1);
    olog_notice(nullptr, "notice\n");
    olog_warn(nullptr, "warn\n");
    olog_error(nullptr, "disk full\n");
    olog_crit(nullptr, "crit\n");
    olog_alert(nullptr, "alert\n");
    olog_emerg(nullptr, "emerg\n");
    olog_print(nullptr, 0, "zero\n");
    olog_print(nullptr, 8, "eight\n");
    if (olog_global_log == nullptr || olog_load_default() != olog_global_log) std::abort();
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "info 1\nnotice\nwarn\n");
  EXPECT_EQ(r.err,
            "2023-05-02T08:15:00+0000 [ERROR] disk full\n"
            "2023-05-02T08:15:00+0000 [CRITICAL] crit\n"
            "2023-05-02T08:15:00+0000 [ALERT] alert\n"
            "2023-05-02T08:15:00+0000 [EMERGENCY] emerg\n");
}

TEST(DefaultLogger, DestroyResetsAndNextUseMakesANewOne) {
  ASSERT_EQ(olog_global_log, nullptr);
  olog_destroy_default();  // none yet: nothing happens
  EXPECT_EQ(olog_global_log, nullptr);
  EXPECT_EQ(olog_has_error(nullptr), 0);  // made on first use
  ASSERT_NE(olog_global_log, nullptr);
  olog_destroy(olog_global_log);
  EXPECT_EQ(olog_global_log, nullptr);
  EXPECT_EQ(olog_print_error(nullptr, stderr), 0);
  EXPECT_NE(olog_global_log, nullptr);
  olog_destroy_default();
  EXPECT_EQ(olog_global_log, nullptr);
  olog_destroy(nullptr);  // makes the default logger, then destroys it
  EXPECT_EQ(olog_global_log, nullptr);
}

// Every allocation of the default logger failing in turn (four of the
// formatted backend, then olog_create's two): the calls report failure,
// print nothing but olog_create's own report, leave no logger, and the next
// call tries again.
TEST(DefaultLogger, CannotBeMade) {
  for (int successes = 0; successes < 6; ++successes) {
    auto r = run_captured([successes] {
      {
        satutil_test::FailingAllocations fail(successes);
        if (olog_error(nullptr, "lost\n") != -1 || olog_global_log != nullptr) std::abort();
        satutil_test::fail_allocations_after(0);
        if (olog_has_error(nullptr) != 1 || olog_print_error(nullptr, stdout) != 1) std::abort();
        if (olog_load_default() != nullptr) std::abort();
        olog_destroy(nullptr);
      }
      olog_info(nullptr, "back\n");
      olog_destroy_default();
    });
    EXPECT_TRUE(r.returned) << successes;
    EXPECT_EQ(r.out, "back\n") << successes;
    const char *report = successes == 4   ? "Couldn't malloc olog\n"
                         : successes == 5 ? "Couldn't malloc backends\n"
                                          : "";
    // Only the first failing call gets as far as olog_create.
    EXPECT_EQ(r.err, report) << successes;
  }
}

}  // namespace
