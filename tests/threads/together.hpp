// Threads that start their work at the same moment, so that their first
// calls meet.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace satutil_test {

// Runs fn(0) ... fn(count - 1) on count threads, each once all of them are
// up, and joins them.
inline void run_together(int count, const std::function<void(int)> &fn) {
  std::atomic<int> waiting{count};
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t)
    threads.emplace_back([&waiting, &fn, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      fn(t);
    });
  for (auto &thread : threads) thread.join();
}

}  // namespace satutil_test
