#include <satutil/olog.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "support.hpp"

using satutil_test::FailingAllocations;
using satutil_test::stream_text;

namespace {

// A backend that records what the logger does with it, in one shared log
// of events ("<name>:<what>").
struct Recorder {
  std::string name;
  std::vector<std::string> *events;
  int setup_error = 0;  // what has_error and print_error report
  int print_result = 0;
};

Recorder &rec(olog_backend *b) { return *static_cast<Recorder *>(b->data); }

olog_backend recording(Recorder &r, int8_t min, int8_t max) {
  olog_backend b = {};
  b.min_severity = min;
  b.max_severity = max;
  b.has_error = [](olog *, olog_backend *b) {
    rec(b).events->push_back(rec(b).name + ":has_error");
    return rec(b).setup_error;
  };
  b.print_error = [](olog *, olog_backend *b, FILE *stream) {
    rec(b).events->push_back(rec(b).name + ":print_error");
    if (rec(b).setup_error) std::fprintf(stream, "%s failed\n", rec(b).name.c_str());
    return rec(b).setup_error;
  };
  b.print = [](olog *, olog_backend *b, uint8_t severity, va_list args) {
    const char *format = va_arg(args, const char *);
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    rec(b).events->push_back(rec(b).name + ":" + std::to_string(severity) + ":" + text);
    return rec(b).print_result;
  };
  b.destroy = [](olog *, olog_backend *b) {
    rec(b).events->push_back(rec(b).name + ":destroy");
    return 0;
  };
  b.data = &r;
  return b;
}

class Core : public ::testing::Test {
 protected:
  std::vector<std::string> events;
  Recorder a{"a", &events}, b{"b", &events}, c{"c", &events};
  FILE *err = std::tmpfile();
  ~Core() override { std::fclose(err); }
};

TEST(Severities, NamesInThreeStyles) {
  const char *expected[8][3] = {
      {"Debug", "DEBUG", "debug"},    {"Info", "INFO", "info"},
      {"Notice", "NOTICE", "notice"}, {"Warning", "WARNING", "warning"},
      {"Error", "ERROR", "error"},    {"Critical", "CRITICAL", "critical"},
      {"Alert", "ALERT", "alert"},    {"Emergency", "EMERGENCY", "emergency"},
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(severity_m[i], expected[i][0]);
    EXPECT_STREQ(severity_u[i], expected[i][1]);
    EXPECT_STREQ(severity_l[i], expected[i][2]);
  }
  const olog_backend zero = {};
  EXPECT_EQ(std::memcmp(&olog_backends_end, &zero, sizeof zero), 0);
}

TEST_F(Core, NullBackends) {
  EXPECT_EQ(olog_create(nullptr, err), nullptr);
  EXPECT_EQ(olog_create(nullptr, nullptr), nullptr);
  EXPECT_EQ(stream_text(err), "backends cannot be NULL\n");
}

// Out of memory: no check runs, but the backends are destroyed as after a
// failed check (the buffer backends would leak otherwise).
TEST_F(Core, OutOfMemory) {
  for (int successes : {0, 1}) {
    for (FILE *stream : {err, static_cast<FILE *>(nullptr)}) {
      olog_backend backends[3];
      backends[0] = recording(a, 0, 7);
      olog_backend_buffer(&backends[1], 8, 0, 7);
      backends[2] = olog_backends_end;
      FailingAllocations fail(successes);
      EXPECT_EQ(olog_create(backends, stream), nullptr);
    }
  }
  EXPECT_EQ(stream_text(err), "Couldn't malloc olog\nCouldn't malloc backends\n");
  EXPECT_EQ(events, std::vector<std::string>(4, "a:destroy"));
}

// With an error stream every backend reports, also after a failure; without
// one the checks stop at the first failure. Either way a failed check
// destroys every backend and gives no logger.
TEST_F(Core, CreationChecksBothModes) {
  a.setup_error = 1;
  c.setup_error = 1;
  olog_backend backends[] = {recording(a, 0, 7), recording(b, 0, 7), recording(c, 0, 7),
                             olog_backends_end};
  EXPECT_EQ(olog_create(backends, err), nullptr);
  EXPECT_EQ(stream_text(err), "a failed\nc failed\n");
  EXPECT_EQ(events, (std::vector<std::string>{"a:print_error", "b:print_error", "c:print_error",
                                              "a:destroy", "b:destroy", "c:destroy"}));
  events.clear();
  EXPECT_EQ(olog_create(backends, nullptr), nullptr);
  EXPECT_EQ(events,
            (std::vector<std::string>{"a:has_error", "a:destroy", "b:destroy", "c:destroy"}));

  a.setup_error = c.setup_error = 0;
  events.clear();
  olog *log = olog_create(backends, nullptr);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(olog_has_error(log), 0);
  EXPECT_EQ(olog_print_error(log, err), 0);
  b.setup_error = 1;  // a later failure shows through the checks
  EXPECT_EQ(olog_has_error(log), 1);
  EXPECT_EQ(olog_print_error(log, err), 1);
  olog_destroy(log);
  EXPECT_EQ(events.back(), "c:destroy");
}

// Only a record whose print and destroy are both null ends the array.
TEST_F(Core, TerminatorRule) {
  olog_backend silent = recording(a, 0, 7);
  silent.print = nullptr;
  olog_backend after = recording(c, 0, 7);
  olog_backend end = recording(b, 0, 7);
  end.print = nullptr;
  end.destroy = nullptr;
  olog_backend backends[] = {silent, end, after};
  olog *log = olog_create(backends, nullptr);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(olog_info(log, "m"), 0);
  olog_destroy(log);
  EXPECT_EQ(events, (std::vector<std::string>{"a:has_error", "a:destroy"}));
}

TEST_F(Core, NoBackends) {
  olog *log = olog_create(&olog_backends_end, err);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(olog_emerg(log, "x"), 0);
  EXPECT_EQ(olog_has_error(log), 0);
  olog_destroy(log);
  EXPECT_EQ(stream_text(err), "");
}

// Ranges are inclusive and signed; each backend reads the message from the
// start of its own copy of the argument list; the severity reaches print as
// its unsigned 8-bit value.
TEST_F(Core, RangesAndFreshArgumentLists) {
  olog_backend backends[] = {recording(a, 1, 3), recording(b, -5, -1), recording(c, 5, 4),
                             olog_backends_end};
  olog *log = olog_create(backends, nullptr);
  events.clear();
  for (int severity : {0, 1, 3, 4, -1, -5, -6})
    EXPECT_EQ(olog_print(log, severity, "s%d %s", severity, "x"), 0);
  EXPECT_EQ(events,
            (std::vector<std::string>{"a:1:s1 x", "a:3:s3 x", "b:255:s-1 x", "b:251:s-5 x"}));
  events.clear();
  olog_print(log, 0x102, "wrapped");  // read as signed 8-bit: 2
  EXPECT_EQ(events, std::vector<std::string>{"a:2:wrapped"});
  olog_destroy(log);
}

TEST_F(Core, LevelFunctions) {
  olog_backend backends[] = {recording(a, -128, 127), olog_backends_end};
  olog *log = olog_create(backends, nullptr);
  events.clear();
  int (*levels[])(olog *, ...) = {olog_debug, olog_info, olog_notice, olog_warn,
                                  olog_error, olog_crit, olog_alert,  olog_emerg};
  for (auto level : levels) level(log, "%s", "m");
  EXPECT_EQ(events, (std::vector<std::string>{"a:0:m", "a:1:m", "a:2:m", "a:3:m", "a:4:m", "a:5:m",
                                              "a:6:m", "a:7:m"}));
  olog_destroy(log);
}

TEST_F(Core, FirstFailingBackendStopsTheMessage) {
  a.print_result = 7;
  olog_backend backends[] = {recording(a, 0, 7), recording(b, 0, 7), olog_backends_end};
  olog *log = olog_create(backends, nullptr);
  events.clear();
  EXPECT_EQ(olog_info(log, "m"), 7);
  EXPECT_EQ(events, std::vector<std::string>{"a:1:m"});
  olog_destroy(log);
}

}  // namespace
