// Logging: 1e6 messages "processed %d items\n" through the formatted stream
// backend with the line format "%t [%u] %s", to a file on disk and to
// /dev/null, against spdlog (basic_file_sink_st, synchronous, the
// equivalent pattern) and a bare fprintf of the message. And the same 1e6
// messages from 1, 4 and 8 threads through one logger to a file, against
// one spdlog logger over basic_file_sink_mt.
//
// Every iteration opens its output, writes the messages and closes it, so
// the time includes the last flush (into the page cache).
#include <satutil/olog.h>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench_common.hpp"

namespace {

constexpr int kMessages = 1000000;

// A logger over one formatted backend that opens path.
olog *open_log(const char *path) {
  olog_streamf_config config{};
  config.file_name = path;
  config.file_mode = "w";
  config.format = "%t [%u] %s";
  olog_backend backends[2];
  olog_backend_streamf(&backends[0], &config, 0, 7);
  backends[1] = olog_backends_end;
  return olog_create(backends, stderr);
}

void satutil_log(const char *path) {
  olog *log = open_log(path);
  for (int i = 0; i < kMessages; ++i) olog_info(log, "processed %d items\n", i);
  olog_destroy(log);
}

void spdlog_log(const char *path) {
  spdlog::logger logger("bench", std::make_shared<spdlog::sinks::basic_file_sink_st>(path, true));
  // The same line: local time with its zone offset, the level name, the
  // message (spdlog adds the line end).
  logger.set_pattern("%Y-%m-%dT%H:%M:%S%z [%l] %v");
  for (int i = 0; i < kMessages; ++i) logger.info("processed {} items", i);
}

void fprintf_log(const char *path) {
  std::FILE *f = std::fopen(path, "w");
  for (int i = 0; i < kMessages; ++i) std::fprintf(f, "processed %d items\n", i);
  std::fclose(f);
}

// Runs body(messages) on each of `threads` threads, the 1e6 messages shared
// out between them.
template <class Body>
void on_threads(int threads, Body body) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(body, kMessages / threads + (t < kMessages % threads ? 1 : 0));
  for (auto &w : workers) w.join();
}

template <int Threads>
void satutil_threads(const char *path) {
  olog *log = open_log(path);
  on_threads(Threads, [log](int messages) {
    for (int i = 0; i < messages; ++i) olog_info(log, "processed %d items\n", i);
  });
  olog_destroy(log);
}

// spdlog's own %t is the thread id: the date and level flags give the line.
template <int Threads>
void spdlog_threads(const char *path) {
  spdlog::logger logger("bench", std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true));
  logger.set_pattern("%Y-%m-%dT%H:%M:%S%z [%l] %v");
  on_threads(Threads, [&logger](int messages) {
    for (int i = 0; i < messages; ++i) logger.info("processed {} items", i);
  });
}

// After each timed iteration the file is synced and removed, untimed: every
// iteration then creates a new file and writes into a page cache without a
// backlog of dirty pages (which would throttle whichever writer runs when
// write-back catches up) and without the truncation of the last run's pages.
void sync_and_remove(const char *path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
  unlink(path);
}

template <void (*Log)(const char *)>
void add(const char *case_name, const char *impl, const char *path) {
  const bool on_disk = std::strcmp(path, "/dev/null") != 0;
  bench::add(case_name, impl, [path, on_disk](benchmark::State &state) {
    if (on_disk) sync_and_remove(path);
    for (auto _ : state) {
      Log(path);
      if (on_disk) {
        state.PauseTiming();
        sync_and_remove(path);
        state.ResumeTiming();
      }
    }
  });
}

const int registered = [] {
  add<satutil_log>("log_file", "satutil", "log_bench_satutil.log");
  add<spdlog_log>("log_file", "spdlog", "log_bench_spdlog.log");
  add<fprintf_log>("log_file", "fprintf", "log_bench_fprintf.log");
  add<satutil_log>("log_devnull", "satutil", "/dev/null");
  add<spdlog_log>("log_devnull", "spdlog", "/dev/null");
  add<fprintf_log>("log_devnull", "fprintf", "/dev/null");
  add<satutil_threads<1>>("log_threads/1", "satutil", "log_bench_satutil.log");
  add<spdlog_threads<1>>("log_threads/1", "spdlog", "log_bench_spdlog.log");
  add<satutil_threads<4>>("log_threads/4", "satutil", "log_bench_satutil.log");
  add<spdlog_threads<4>>("log_threads/4", "spdlog", "log_bench_spdlog.log");
  add<satutil_threads<8>>("log_threads/8", "satutil", "log_bench_satutil.log");
  add<spdlog_threads<8>>("log_threads/8", "spdlog", "log_bench_spdlog.log");
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
