// A backend's severity range changed while other threads log through the
// logger: no race (ThreadSanitizer), no message torn or lost when it lies
// in both the old and the new range.
#include <satutil/log.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

using satutil::Backend;
using satutil::Severity;

TEST(LogRangeThreads, RangesChangeWhileThreadsLog) {
  satutil_test::ScratchDir scratch;
  const std::string path = scratch.file("range.log");
  constexpr int kThreads = 4;
  constexpr int kMessages = 2000;
  {
    satutil::Logger log({Backend::file(path, Severity::info, Severity::error)});
    std::atomic<bool> done{false};
    std::thread changer([&] {
      for (int i = 0; !done.load(); ++i)
        log.set_range(0, i % 2 ? Severity::debug : Severity::info,
                      i % 2 ? Severity::emergency : Severity::error);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
      writers.emplace_back([&, t] {
        for (int i = 0; i < kMessages; ++i) log.warning("thread %d message %d\n", t, i);
      });
    for (auto &w : writers) w.join();
    done = true;
    changer.join();
  }
  const std::string text = satutil_test::read_file(path);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kMessages));  // warning is in both ranges
}
