// Services made on first use, first used by many threads at once. Each run is
// a freshly started helper program (thread_child), so that every run
// begins before the first use; the runs are repeated to give the race its
// chances.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support.hpp"

extern char **environ;

namespace {

constexpr int kRuns = 10;
constexpr int kThreads = 16;

struct ChildRun {
  int status = -1;  // exit status, -1 when the helper did not exit normally
  std::string out, err;
};

ChildRun run_helper(const satutil_test::ScratchDir &dir, std::vector<std::string> args) {
  const std::string out = dir.file("out.txt"), err = dir.file("err.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), SATUTIL_THREAD_CHILD);
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ChildRun run;
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = satutil_test::read_file(out);
  run.err = satutil_test::read_file(err);
  return run;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

// What the helper's threads log: per round and thread a first error line,
// then 200 lines, errors and infos in turn, some longer than 2048 bytes.
std::string message(int round, int t, int i) {
  const int n = i % 50 == 0 ? 2100 + i * 3 : i;
  return "#R" + std::to_string(round) + " T" + std::to_string(t) + " M" + std::to_string(i) + " " +
         std::string(static_cast<size_t>(n), 'x') + "\n";
}

// 2023-05-02T08:15:00+0000 [ERROR] : the time's shape, then the name.
bool has_error_prefix(const std::string &line) {
  static const char shape[] = "dddd-dd-ddTdd:dd:dd+dddd [ERROR] ";
  if (line.size() < sizeof shape - 1) return false;
  for (size_t k = 0; k + 1 < sizeof shape; ++k) {
    const char c = line[k];
    if (shape[k] == 'd'   ? !(c >= '0' && c <= '9')
        : shape[k] == '+' ? c != '+' && c != '-'
                          : c != shape[k])
      return false;
  }
  return true;
}

TEST(FreshProcess, DefaultLoggerFromSixteenThreads) {
  std::map<std::string, int> expected_out, expected_err;
  for (int round = 0; round < 2; ++round)
    for (int t = 0; t < kThreads; ++t) {
      ++expected_err["#R" + std::to_string(round) + " T" + std::to_string(t) + " first\n"];
      for (int i = 0; i < 200; ++i)
        ++(i % 2 == 0 ? expected_err : expected_out)[message(round, t, i)];
    }
  satutil_test::ScratchDir dir;
  for (int run = 0; run < kRuns; ++run) {
    const ChildRun r = run_helper(dir, {"default-logger"});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 4000);
    std::map<std::string, int> out, err;
    for (const std::string &line : lines_of(r.out)) ++out[line];
    for (const std::string &line : lines_of(r.err)) {
      if (!has_error_prefix(line)) {
        ADD_FAILURE() << "no prefix: " << line.substr(0, 200);
        continue;
      }
      ++err[line.substr(33)];
    }
    // Every line whole and there exactly once: a broken line shows as one
    // that is not expected (and an expected one missing).
    EXPECT_TRUE(out == expected_out) << "run " << run << ": standard output differs";
    EXPECT_TRUE(err == expected_err) << "run " << run << ": standard error differs";
  }
}

TEST(FreshProcess, FileFormatTableLoadsOnce) {
  satutil_test::ScratchDir dir;
  for (int run = 0; run < kRuns; ++run) {
    const ChildRun r =
        run_helper(dir, {"file-formats", std::string(SATUTIL_TEST_DATA_DIR) + "/paths/formats"});
    ASSERT_EQ(r.status, 0) << r.err.substr(0, 4000);
    EXPECT_EQ(r.out,
              "opens=1\n"
              "hdf=12,HDF4\n"
              "NC=7,netCDF\n"
              "12=12,HDF4\n"
              "Plus=5,Plus\n"
              "neg=-3,Negative\n"
              "second=20,hdf4\n"
              "a:b:c=21,Colons\n"
              "none=-1,(null)\n")
        << "run " << run;
    EXPECT_EQ(r.err, "") << "run " << run;
  }
}

// 01 May 2023 08:15:00 AM: a two-digit day, a month's name, four digits of
// year, the 12-hour time and AM or PM.
bool is_time_stamp(const std::string &line) {
  int day, year, hour, minute, second, end = 0;
  char month[16], half[3];
  if (std::sscanf(line.c_str(), "%2d %15s %4d %2d:%2d:%2d %2s\n%n", &day, month, &year, &hour,
                  &minute, &second, half, &end) != 7)
    return false;
  return static_cast<size_t>(end) == line.size() &&
         (std::string(half) == "AM" || std::string(half) == "PM");
}

TEST(FreshProcess, TimestampFromSixteenThreads) {
  satutil_test::ScratchDir dir;
  const ChildRun r = run_helper(dir, {"timestamp"});
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 4000);
  const std::vector<std::string> lines = lines_of(r.out);
  EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * 100));
  for (const std::string &line : lines) EXPECT_TRUE(is_time_stamp(line)) << line;
  EXPECT_EQ(r.err, "");
}

}  // namespace
