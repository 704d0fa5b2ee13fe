// Helpers shared by the benchmark programs: registration with the settings
// every case uses, and an allocation counter for the memory figures.
//
// Names are "<case>/<implementation>", the library's implementation being
// "satutil"; bench/summarise.py pairs them into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// ---- allocation counting ----
//
// The executable's malloc family stands in front of glibc's for the whole
// process (libstdc++'s operator new included). Counting is off while a
// case is timed; a case switches it on for one extra, untimed run to report
// allocations per entry and the peak of live heap bytes.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void __libc_free(void *);

namespace bench_alloc {
// Atomic, as the table reads allocate on threads of their own.
inline std::atomic<bool> tracking{false};
inline std::atomic<std::uint64_t> calls{0};  // malloc, calloc and growing reallocs
inline std::atomic<std::int64_t> live{0}, peak{0};

inline void raise_peak(std::int64_t now) noexcept {
  std::int64_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}
inline void added(void *p) noexcept {
  if (p == nullptr) return;
  calls.fetch_add(1, std::memory_order_relaxed);
  raise_peak(
      live.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
      static_cast<std::int64_t>(malloc_usable_size(p)));
}
inline void removed(void *p) noexcept {
  if (p != nullptr)
    live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// Counts the allocations of one run of f; peak is in bytes above the live
// heap at the start.
struct Figures {
  std::uint64_t calls;
  std::int64_t peak;
};
template <class F>
Figures measure(F &&f) {
  calls = 0;
  live = peak = 0;
  tracking = true;
  std::forward<F>(f)();
  tracking = false;
  return {calls.load(), peak.load()};
}
}  // namespace bench_alloc

extern "C" void *malloc(size_t n) {
  void *p = __libc_malloc(n);
  if (bench_alloc::tracking) bench_alloc::added(p);
  return p;
}
extern "C" void *calloc(size_t n, size_t size) {
  void *p = __libc_calloc(n, size);
  if (bench_alloc::tracking) bench_alloc::added(p);
  return p;
}
extern "C" void *realloc(void *old, size_t n) {
  if (!bench_alloc::tracking) return __libc_realloc(old, n);
  const auto before = old != nullptr ? static_cast<std::int64_t>(malloc_usable_size(old)) : 0;
  void *p = __libc_realloc(old, n);
  if (p == nullptr) {  // the old block is kept, unless n was 0
    if (old != nullptr && n == 0) bench_alloc::live.fetch_sub(before, std::memory_order_relaxed);
    return p;
  }
  if (old == nullptr) {
    bench_alloc::added(p);
  } else {
    const auto grown = static_cast<std::int64_t>(malloc_usable_size(p)) - before;
    bench_alloc::raise_peak(bench_alloc::live.fetch_add(grown, std::memory_order_relaxed) + grown);
  }
  return p;
}
extern "C" void free(void *p) {
  if (bench_alloc::tracking) bench_alloc::removed(p);
  __libc_free(p);
}

// ---- registration ----

namespace bench {

inline std::string name(const std::string &case_name, const char *impl) {
  return case_name + "/" + impl;
}

// A case timed by the framework's clock.
template <class F>
benchmark::internal::Benchmark *add(const std::string &case_name, const char *impl, F f,
                                    double min_time = 0.05) {
  return benchmark::RegisterBenchmark(name(case_name, impl).c_str(), f)
      ->MinTime(min_time)
      ->UseRealTime();
}

// A case that times only part of each iteration itself (set-up and
// clean-up untimed): f(state) runs the iteration and returns its seconds.
template <class F>
benchmark::internal::Benchmark *add_manual(const std::string &case_name, const char *impl, F f,
                                           double min_time = 0.05) {
  auto body = [f](benchmark::State &state) mutable {
    for (auto _ : state) state.SetIterationTime(f(state));
  };
  return benchmark::RegisterBenchmark(name(case_name, impl).c_str(), body)
      ->UseManualTime()
      ->MinTime(min_time);
}

// Seconds taken by f().
template <class F>
double seconds(F &&f) {
  const auto start = std::chrono::steady_clock::now();
  std::forward<F>(f)();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
