// Started afresh by child_test for every run: many threads use a service
// that the library makes on first use, all at the same moment.
//
//   thread_child default-logger   16 threads log through the default
//                                     logger first, twice (the second time
//                                     after olog_destroy_default)
//   thread_child file-formats ROOT 16 threads look formats up first,
//                                     with MRDATAROOT=ROOT
//   thread_child timestamp        16 threads print time stamps
//
// Prints what the parent checks; exits with 0, or 2 after a line on stderr
// saying what went wrong.
#include <satutil/olog.h>
#include <satutil/paths.h>
#include <satutil/table.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "together.hpp"

using satutil_test::run_together;

namespace {

constexpr int kThreads = 16;

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "first use: %s\n", what);
  std::exit(2);
}

// Every thread's first call goes through a null logger, so that the threads
// race to make the default logger; then each logs kLines more lines, errors
// (standard error, formatted) and infos (standard output) in turn, some of
// them longer than the formatted backend's line.
int default_logger() {
  constexpr int kLines = 200;
  const std::string letters(4000, 'x');
  for (int round = 0; round < 2; ++round) {
    std::atomic<olog *> seen[kThreads];
    run_together(kThreads, [&](int t) {
      olog_error(nullptr, "#R%d T%d first\n", round, t);
      seen[t] = olog_load_default();
      for (int i = 0; i < kLines; ++i) {
        const int n = i % 50 == 0 ? 2100 + i * 3 : i;
        if (i % 2 == 0)
          olog_error(nullptr, "#R%d T%d M%d %.*s\n", round, t, i, n, letters.c_str());
        else
          olog_info(nullptr, "#R%d T%d M%d %.*s\n", round, t, i, n, letters.c_str());
      }
    });
    olog *made = olog_global_log;
    if (made == nullptr) fail("no default logger");
    for (const auto &s : seen)
      if (s.load() != made) fail("threads got different default loggers");
    // The next use after this makes a new one; nothing may be left behind
    // for the leak checker at exit.
    olog_destroy_default();
    if (olog_global_log != nullptr) fail("olog_destroy_default left the logger");
  }
  return 0;
}

std::atomic<int> definition_opens{0};

int file_formats(const char *root) {
  if (setenv("MRDATAROOT", root, 1) != 0) fail("setenv");
  constexpr int kKeys = 8;
  const char *keys[kKeys] = {"hdf", "NC", "12", "Plus", "neg", "second", "a:b:c", "none"};
  std::string found[kThreads][kKeys];
  // Each thread starts from a key of its own.
  run_together(kThreads, [&](int t) {
    for (int k = 0; k < kKeys; ++k) {
      const int key = (t + k) % kKeys;
      const char *name = getFileFormatName(keys[key]);
      found[t][key] = std::string(keys[key]) + "=" + std::to_string(getFileFormatIndex(keys[key])) +
                      "," + (name != nullptr ? name : "(null)");
    }
  });
  for (int t = 1; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      if (found[t][k] != found[0][k]) fail("threads found different formats");
  std::printf("opens=%d\n", definition_opens.load());
  for (const std::string &f : found[0]) std::printf("%s\n", f.c_str());
  return 0;
}

int timestamps() {
  run_together(kThreads, [](int) {
    for (int i = 0; i < 100; ++i) timestamp();
  });
  return 0;
}

}  // namespace

// The library's fopen calls come here (the program links with
// -Wl,--wrap=fopen): the definition file must be opened once.
extern "C" FILE *__real_fopen(const char *path, const char *mode);
extern "C" FILE *__wrap_fopen(const char *path, const char *mode) {
  if (std::strstr(path, "file_formats.txt") != nullptr) ++definition_opens;
  return __real_fopen(path, mode);
}

int main(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "default-logger") == 0) return default_logger();
  if (argc == 3 && std::strcmp(argv[1], "file-formats") == 0) return file_formats(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "timestamp") == 0) return timestamps();
  std::fprintf(stderr, "usage: %s default-logger | file-formats ROOT | timestamp\n", argv[0]);
  return 2;
}
