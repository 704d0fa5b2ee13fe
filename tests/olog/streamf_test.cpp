#include <satutil/olog.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <string>

#include "alloc_fail.hpp"
#include "fake_time.hpp"
#include "support.hpp"

using satutil_test::FailingAllocations;
using satutil_test::read_file;
using satutil_test::run_captured;
using satutil_test::stream_text;

namespace {

// A logger over one formatted backend (and optionally a stream backend
// behind it) writing to a scratch stream, at a fixed time in UTC.
class Streamf : public ::testing::Test {
 protected:
  void SetUp() override {
    satutil_test::set_zone("UTC");
    satutil_test::set_fake_time(satutil_test::may_2_2023_0815);
    config.stream = out;
  }
  void TearDown() override {
    olog_destroy(log);
    std::fclose(out);
    satutil_test::use_real_time();
  }
  void make(const char *format, FILE *then = nullptr) {
    olog_destroy(log);
    config.format = format;
    olog_backend_streamf(&mine, &config, -128, 127);
    ASSERT_NE(mine.data, nullptr) << format;
    olog_backend backends[3] = {mine, olog_backends_end, olog_backends_end};
    if (then != nullptr) olog_backend_stream(&backends[1], then, -128, 127);
    log = olog_create(backends, nullptr);
    ASSERT_NE(log, nullptr);
  }
  // What the stream received since the last call.
  std::string take() {
    std::string text = stream_text(out);
    if (ftruncate(fileno(out), 0) != 0) ADD_FAILURE();
    std::rewind(out);
    return text;
  }
  std::string line(int severity, const char *message) {
    EXPECT_EQ(olog_print(log, severity, "%s", message), 0);
    return take();
  }
  olog_streamf_state &state() { return *static_cast<olog_streamf_state *>(mine.data); }
  FILE *out = std::tmpfile();
  olog_streamf_config config = {};
  olog_backend mine = {};  // the caller's record shares data with the logger's copy
  olog *log = nullptr;
};

TEST(StreamfFormats, Lines) {
  struct Case {
    const char *format;
    int severity;
    const char *message;
    const char *line;
  } cases[] = {
      {"%t [%u] %s", 4, "x\n", "2023-05-02T08:15:00+0000 [ERROR] x\n"},
      {"text only", 1, "msg", "text onlymsg"},
      {"%n:%m %s", 3, "m", "3:Warning m"},
      {"%%a%%%u%%", 1, "", "%a%INFO%"},
      {"%l|%u|%m|%n %s", 7, "!", "emergency|EMERGENCY|Emergency|7 !"},
      {"%l|%u|%m|%n %s", 0, "!", "debug|DEBUG|Debug|0 !"},
      // No names outside 0 to 7: the number, as %n writes it.
      {"%l|%u|%m|%n %s", -1, "!", "255|255|255|255 !"},
      {"%l|%u|%m|%n %s", 8, "!", "8|8|8|8 !"},
      // Each %s writes the whole message.
      {"<%s|%s>", 1, "m", "<m|m>"},
  };
  satutil_test::set_zone("UTC");
  satutil_test::set_fake_time(satutil_test::may_2_2023_0815);
  for (const auto &c : cases) {
    FILE *out = std::tmpfile();
    olog_streamf_config config = {};
    config.stream = out;
    config.format = c.format;
    olog_backend backends[2];
    olog_backend_streamf(&backends[0], &config, -128, 127);
    backends[1] = olog_backends_end;
    olog *log = olog_create(backends, nullptr);
    EXPECT_EQ(olog_print(log, c.severity, "%s", c.message), 0);
    olog_destroy(log);
    EXPECT_EQ(stream_text(out), c.line) << c.format;
    std::fclose(out);
  }
  satutil_test::use_real_time();
}

// Compile errors: the exact report on the process's stderr, and a backend
// without state whose print and destroy do nothing.
TEST(StreamfErrors, Reports) {
  struct Case {
    const char *format;
    const char *err;
  } cases[] = {
      {"", "Format unspecified, invalid configuration"},
      {nullptr, "Format unspecified, invalid configuration"},
      {"abc%", "failed to compile log format: unfinished escape sequence at end of string"},
      {"%x", "failed to compile log format: unknown escape sequence: %x"},
      {"a%s%q", "failed to compile log format: unknown escape sequence: %q"},
      {"%{abc",
       "failed to compile log format: unterminated named pointer name starting at: \"             "
       "abc\""},
      {"%[12345678901234567890 x",
       "failed to compile log format: unterminated named pointer name starting at: "
       "\"12345678901234567890 x\""},
      {"%{a}q",
       "failed to compile log format: named pointer name is not followed by either `f` or `s``"},
      {"%{a}",
       "failed to compile log format: named pointer name is not followed by either `f` or `s``"},
      {"%[1x]s", "not a number"},
      {"%[]s", "not a number"},
      {"%[   ]s", "not a number"},
      {"%[1 ]s", "not a number"},
      {"%[-1]s", "not a number"},
      {"%[+1]s", "not a number"},
      {"%[18446744073709551616]s", "not a number"},
  };
  for (const auto &c : cases) {
    auto r = run_captured([&c] {
      olog_streamf_config config = {};
      config.stream = stdout;
      config.format = c.format;
      olog_backend backend;
      olog_backend_streamf(&backend, &config, 0, 7);
      if (backend.data != nullptr || backend.has_error != nullptr || backend.print_error != nullptr)
        std::abort();
      // Refused, though it has no error test: it would write no line. The
      // compile error is the only report.
      olog_backend backends[] = {backend, olog_backends_end};
      if (olog_create(backends, stderr) != nullptr || olog_create(backends, nullptr) != nullptr)
        std::abort();
    });
    EXPECT_TRUE(r.returned) << (c.format ? c.format : "(null)");
    EXPECT_EQ(r.err, c.err) << (c.format ? c.format : "(null)");
    EXPECT_EQ(r.out, "");
  }
}

TEST(StreamfErrors, Output) {
  satutil_test::ScratchDir scratch;
  const std::string bad_file = scratch.file("bad.log");
  const std::string missing = scratch.file("no/such.log");
  auto r = run_captured([&] {
    olog_streamf_config config = {};
    olog_backend backend;
    config.format = "%s";
    olog_backend_streamf(&backend, &config, 0, 7);  // neither stream nor file
    config.file_name = missing.c_str();
    config.file_mode = "w";
    olog_backend_streamf(&backend, &config, 0, 7);
    config.file_name = bad_file.c_str();
    config.format = "%z";  // a bad format opens nothing
    olog_backend_streamf(&backend, &config, 0, 7);
  });
  EXPECT_EQ(
      r.err,
      "No stream or filename given\nError opening file " + missing +
          ": No such file or directory\nfailed to compile log format: unknown escape sequence: %z");
  struct stat st;
  EXPECT_NE(stat(bad_file.c_str(), &st), 0);
}

// A formatted backend aimed at a missing directory makes olog_create fail,
// as a file backend there does; the other backends are released.
TEST(StreamfErrors, ABackendWithoutStateFailsTheLogger) {
  satutil_test::ScratchDir scratch;
  const std::string missing = scratch.file("no/such.log");
  const std::string other = scratch.file("other.log");
  for (bool with_err : {true, false}) {
    auto r = run_captured([&] {
      olog_streamf_config config = {};
      config.format = "%s";
      config.file_name = missing.c_str();
      config.file_mode = "w";
      olog_backend backends[3];
      olog_backend_file(&backends[0], other.c_str(), 0, 7);
      olog_backend_streamf(&backends[1], &config, 0, 7);
      backends[2] = olog_backends_end;
      std::printf("%s",
                  olog_create(backends, with_err ? stdout : nullptr) == nullptr ? "null" : "made");
    });
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.out, "null");  // nothing on err but from the backends' checks
    EXPECT_EQ(r.err, "Error opening file " + missing + ": No such file or directory\n");
  }
}

// Lines that did not reach a file the backend opened are reported when it
// is closed, in the file backend's words.
TEST(StreamfErrors, AFullDiskIsReportedWhenTheFileIsClosed) {
  satutil_test::ScratchDir scratch;
  const std::string fine = scratch.file("fine.log");
  for (const std::string &path : {std::string("/dev/full"), fine}) {
    for (size_t size : {size_t(10), size_t(100000)}) {
      SCOPED_TRACE(path + " " + std::to_string(size));
      auto r = run_captured([&] {
        olog_streamf_config config = {};
        config.format = "[%u] %s";
        config.file_name = path.c_str();
        config.file_mode = "w";
        olog_backend backends[2];
        olog_backend_streamf(&backends[0], &config, 0, 7);
        backends[1] = olog_backends_end;
        olog *log = olog_create(backends, stderr);
        std::printf("%d", olog_info(log, "%s", std::string(size, 'x').c_str()));
        olog_destroy(log);
      });
      EXPECT_TRUE(r.returned);
      EXPECT_EQ(r.out, "0");  // a formatted backend's print gives 0 whatever happens
      EXPECT_EQ(r.err, path == fine ? "" : "olog: could not write \"/dev/full\"\n");
    }
  }
}

// Each of its allocations failing in turn: the state, the copy of the
// format, the pieces, the copy of the time format.
TEST(StreamfErrors, OutOfMemoryIsSilent) {
  auto r = run_captured([] {
    for (int successes = 0; successes < 4; ++successes) {
      olog_streamf_config config = {};
      config.stream = stdout;
      config.format = "%t %s";
      olog_backend backend;
      FailingAllocations fail(successes);
      olog_backend_streamf(&backend, &config, 0, 7);
      if (backend.data != nullptr) std::abort();
    }
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.err, "");
}

TEST_F(Streamf, WritesToAFileItOpens) {
  satutil_test::ScratchDir scratch;
  const std::string path = scratch.write("out.log", "old\n");
  config.file_name = path.c_str();
  config.file_mode = "a";
  make("[%u] ");
  EXPECT_NE(state().file_name, config.file_name);  // its own copy
  EXPECT_STREQ(state().file_name, path.c_str());
  olog_info(log, "one\n");
  olog_destroy(log);  // closes the file
  log = nullptr;
  EXPECT_EQ(read_file(path), "old\n[INFO] one\n");
}

TEST_F(Streamf, CallerStreamStaysOpen) {
  make("%s");
  olog_destroy(log);
  log = nullptr;
  EXPECT_GE(std::fputs("after", out), 0);
  EXPECT_EQ(take(), "after");
}

TEST_F(Streamf, DefaultTimeFormatStoredInConfig) {
  make("%u");
  EXPECT_EQ(config.time_format, nullptr);
  EXPECT_EQ(state().time_format, nullptr);
  make("%t");
  EXPECT_STREQ(config.time_format, "%FT%T%z");
  EXPECT_STREQ(state().time_format, "%FT%T%z");
  EXPECT_EQ(state().time_buffer_size, 64u);
}

// The buffer holds the time and its terminator: a time that does not fit
// writes nothing.
TEST_F(Streamf, TimeFormatAndBufferSize) {
  config.time_format = "%H:%M";
  for (auto [size, expected] : {std::pair{6u, "[08:15]"}, std::pair{5u, "[]"}}) {
    config.time_buffer_size = size;
    make("[%t]");
    EXPECT_EQ(line(1, ""), expected) << size;
  }
}

// The time text of a second is reused within that second: a zone change
// shows from the next second on.
TEST_F(Streamf, TimeOfTheSecondIsReused) {
  make("%t ");
  EXPECT_EQ(line(1, "a"), "2023-05-02T08:15:00+0000 a");
  satutil_test::set_zone("UTC-2");
  EXPECT_EQ(line(1, "b"), "2023-05-02T08:15:00+0000 b");
  satutil_test::set_fake_time(satutil_test::may_2_2023_0815 + 1);
  EXPECT_EQ(line(1, "c"), "2023-05-02T10:15:01+0200 c");
}

TEST_F(Streamf, LongTextsAndMessages) {
  const std::string big(5000, 'b'), text(3000, 't');
  make("%u %s|");
  EXPECT_EQ(line(1, big.c_str()), "INFO " + big + "|");
  make((text + "%n").c_str());
  EXPECT_EQ(line(2, "m"), text + "2m");
}

// A line reaches the stream the same whatever the stream's buffering: an
// unbuffered stream gets it gathered by the backend, a buffered one gathers
// the pieces in its own buffer (the first line of a stream, before the
// stream has a buffer, takes the first way), a message longer than the
// backend's line included.
TEST_F(Streamf, SameLinesWhateverTheBuffering) {
  const std::string big(5000, 'b');
  for (int mode : {_IOFBF, _IOLBF, _IONBF}) {
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::setvbuf(f, nullptr, mode, BUFSIZ), 0);
    config.stream = f;
    make("%t [%u] %s|");
    olog_info(log, "processed %d items\n", 1);
    olog_error(log, "%s\n", big.c_str());
    olog_info(log, "processed %d items\n", 3);
    std::fflush(f);
    EXPECT_EQ(stream_text(f),
              "2023-05-02T08:15:00+0000 [INFO] processed 1 items\n|"
              "2023-05-02T08:15:00+0000 [ERROR] " +
                  big +
                  "\n|"
                  "2023-05-02T08:15:00+0000 [INFO] processed 3 items\n|")
        << mode;
    olog_destroy(log);
    log = nullptr;
    std::fclose(f);
  }
}

TEST_F(Streamf, NamesEarlyAndLate) {
  phash *names = phash_create(0);
  char alpha[] = "alpha";
  char beta[] = "beta";
  phash_set(names, "who", alpha);
  config.names = names;
  // Early: the pointer found at construction stays, its text is read anew.
  make("%{who}s|%{none}s|");
  EXPECT_EQ(line(1, "m"), "alpha||m");
  phash_set(names, "who", beta);
  alpha[0] = 'A';
  EXPECT_EQ(line(1, "m"), "Alpha||m");
  // Late: looked up at every message.
  config.late_names = 1;
  make("%{who}s|%{none}s|");
  EXPECT_EQ(line(1, "m"), "beta||m");
  phash_set(names, "who", alpha);
  EXPECT_EQ(line(1, "m"), "Alpha||m");
  phash_remove(names, "who");
  EXPECT_EQ(line(1, "m"), "||m");
  // Late without a table: nothing to find.
  config.names = nullptr;
  make("%{who}s|");
  EXPECT_EQ(state().names, nullptr);
  EXPECT_EQ(line(1, "m"), "|m");
  olog_destroy(log);
  log = nullptr;
  phash_destroy(names);
}

TEST_F(Streamf, IndicesEarlyAndLate) {
  char a[] = "a", b[] = "b", c[] = "c", z[] = "z";
  void *pointers[] = {a, b, c};
  config.pointers = pointers;
  make("%[2]s%[ 0]s%[1]s|");
  pointers[2] = z;
  EXPECT_EQ(line(1, "m"), "cab|m");
  config.late_indices = 1;
  make("%[2]s%[ 0]s%[1]s|");
  EXPECT_EQ(state().pointers, pointers);
  EXPECT_EQ(line(1, "m"), "zab|m");
  pointers[0] = nullptr;  // a null target writes nothing
  EXPECT_EQ(line(1, "m"), "zb|m");
  for (uint8_t late : {0, 1}) {
    config.late_indices = late;
    config.pointers = nullptr;
    make("%[7]s|");
    EXPECT_EQ(line(1, "m"), "|m");
  }
}

FILE *stream_of(olog_backend *backend) {
  return static_cast<olog_streamf_state *>(backend->data)->stream;
}

int in_parens(olog *, olog_backend *backend, uint8_t, va_list args) {
  const char *format = va_arg(args, const char *);
  std::fputc('(', stream_of(backend));
  std::vfprintf(stream_of(backend), format, args);
  return std::fputc(')', stream_of(backend)) < 0 ? -1 : 0;
}
int times_ten(olog *, olog_backend *backend, uint8_t severity) {
  return std::fprintf(stream_of(backend), "%d", severity * 10) < 0 ? -1 : 0;
}
int stop(olog *, olog_backend *backend) {
  std::fputs("STOP", stream_of(backend));
  return -1;
}
int positive(olog *, olog_backend *backend) {
  std::fputs("+", stream_of(backend));
  return 1;  // only a negative result stops the line
}

template <typename F>
void *fn(F *f) {
  return reinterpret_cast<void *>(f);
}

// Functions of the caller run in order between the built-in pieces; one that
// fails stops its line only: print still returns 0 and the next backend gets
// the message.
TEST_F(Streamf, FunctionsAndAFailingPiece) {
  phash *names = phash_create(0);
  phash_set(names, "paren", fn(in_parens));
  phash_set(names, "ten", fn(times_ten));
  phash_set(names, "stop", fn(stop));
  phash_set(names, "plus", fn(positive));
  config.names = names;
  FILE *then = std::tmpfile();
  make("[%u]%{paren}f %{ten}F%{plus}A %{stop}A never %s", then);
  EXPECT_EQ(olog_warn(log, "w%d", 1), 0);
  EXPECT_EQ(take(), "[WARNING](w1) 30+ STOP");
  EXPECT_EQ(stream_text(then), "w1");
  void *pointers[] = {fn(stop)};
  config.pointers = pointers;
  config.late_indices = 1;
  make("a%[0]Ab");
  EXPECT_EQ(line(1, "m"), "aSTOP");
  olog_destroy(log);
  log = nullptr;
  std::fclose(then);
  phash_destroy(names);
}

// A function of the format that logs through the same logger: its line lands
// where the function runs, and the outer line goes on after it.
int log_again(olog *log, olog_backend *) {
  static int depth = 0;
  if (depth++ == 0) olog_info(log, "inner\n");
  --depth;
  return 0;
}

TEST_F(Streamf, FunctionLogsThroughTheSameLogger) {
  phash *names = phash_create(0);
  phash_set(names, "again", fn(log_again));
  config.names = names;
  make("[%u]%{again}A|%s");
  EXPECT_EQ(line(1, "outer\n"), "[INFO][INFO]|inner\n|outer\n");
  olog_destroy(log);
  log = nullptr;
  phash_destroy(names);
}

}  // namespace
