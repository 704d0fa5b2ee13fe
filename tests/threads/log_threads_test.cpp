// One logger shared by many threads, through each built-in backend: every
// message must arrive whole and exactly once, whatever its length.
#include <satutil/olog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"
#include "together.hpp"

using satutil_test::read_file;
using satutil_test::run_together;
using satutil_test::stream_text;

namespace {

constexpr int kThreads = 8;
constexpr int kMessages = 4000;
constexpr size_t kLongest = 2048 + 3000;

// Mostly short messages; every 97th is longer than the formatted backend's
// own line of 2048 bytes, so it takes the way of a message that does not fit.
size_t payload_length(int t, int i) {
  return i % 97 == 0 ? 2048 + static_cast<size_t>(i * 31 + t) % 3000
                     : static_cast<size_t>(i * 7 + t) % 200;
}

int severity_of(int i) { return i % 8; }

// The message body: '#' marks its start (no prefix, time or payload holds
// one), then thread, number and length, then the thread's letter repeated.
std::string body(int t, int i) {
  return "#T" + std::to_string(t) + " M" + std::to_string(i) + " L" +
         std::to_string(payload_length(t, i)) + " " +
         std::string(payload_length(t, i), static_cast<char>('a' + t)) + "\n";
}

// Every thread logs its kMessages messages at severities 0 to 7 in turn.
void log_from_threads(olog *log) {
  run_together(kThreads, [log](int t) {
    const std::string letters(kLongest, static_cast<char>('a' + t));
    for (int i = 0; i < kMessages; ++i) {
      const size_t n = payload_length(t, i);
      olog_print(log, severity_of(i), "#T%d M%d L%zu %.*s\n", t, i, n, static_cast<int>(n),
                 letters.c_str());
    }
  });
}

bool is_time(const std::string &line) {
  // 2023-05-02T08:15:00+0000: digits but at the separators.
  static const char shape[] = "dddd-dd-ddTdd:dd:dd+dddd";
  if (line.size() < sizeof shape) return false;
  for (size_t k = 0; k + 1 < sizeof shape; ++k) {
    const char c = line[k];
    const bool ok = shape[k] == 'd'   ? c >= '0' && c <= '9'
                    : shape[k] == '+' ? c == '+' || c == '-'
                                      : c == shape[k];
    if (!ok) return false;
  }
  return line[sizeof shape - 1] == ' ';
}

// Checks that text is made of exactly the lines of log_from_threads, each
// whole: [time and blank] prefix(severity) body. Returns the faults found,
// at most a few.
std::vector<std::string> check_lines(const std::string &text, bool with_time,
                                     const std::function<std::string(int)> &prefix) {
  std::vector<std::string> faults;
  auto fault = [&faults](const std::string &what) {
    if (faults.size() < 5) faults.push_back(what.substr(0, 200));
  };
  std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kMessages, 0));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      fault("unended last line: " + text.substr(start));
      break;
    }
    const std::string line = text.substr(start, end + 1 - start);
    start = end + 1;
    int t = -1, i = -1;
    const size_t mark = line.find('#');
    if (mark == std::string::npos || std::sscanf(line.c_str() + mark, "#T%d M%d", &t, &i) != 2 ||
        t < 0 || t >= kThreads || i < 0 || i >= kMessages) {
      fault("no message in: " + line);
      continue;
    }
    const std::string time = with_time && is_time(line) ? line.substr(0, 25) : "";
    if (line != time + prefix(severity_of(i)) + body(t, i)) {
      fault("broken: " + line);
      continue;
    }
    if (++seen[t][i] != 1) fault("repeated: " + line);
  }
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kMessages; ++i)
      if (seen[t][i] == 0)
        fault("lost: thread " + std::to_string(t) + " message " + std::to_string(i));
  return faults;
}

std::string nothing(int) { return ""; }
std::string upper_in_brackets(int severity) {
  return std::string("[") + severity_u[severity] + "] ";
}

FILE *stream_of(olog_backend *backend) {
  return static_cast<olog_streamf_state *>(backend->data)->stream;
}
int tag(olog *, olog_backend *backend) {
  return std::fputs("fn ", stream_of(backend)) < 0 ? -1 : 0;
}
int number(olog *, olog_backend *backend, uint8_t severity) {
  return std::fprintf(stream_of(backend), "%d ", severity) < 0 ? -1 : 0;
}
std::string tag_and_number(int severity) { return "fn " + std::to_string(severity) + " "; }

enum class Output { buffer, file, stream, streamf_file, streamf_stream };

struct Case {
  const char *name;
  Output output;
  int buffering;       // of the caller's stream
  const char *format;  // of a formatted backend
  bool with_time;
  std::string (*prefix)(int severity);
};

const Case kPlainCases[] = {
    {"Buffer", Output::buffer, 0, nullptr, false, nothing},
    {"File", Output::file, 0, nullptr, false, nothing},
    {"StreamBuffered", Output::stream, _IOFBF, nullptr, false, nothing},
    {"StreamUnbuffered", Output::stream, _IONBF, nullptr, false, nothing},
};

const Case kFormattedCases[] = {
    {"FileWithTime", Output::streamf_file, 0, "%t [%u] %s", true, upper_in_brackets},
    {"File", Output::streamf_file, 0, "[%u] %s", false, upper_in_brackets},
    {"BufferedWithTime", Output::streamf_stream, _IOFBF, "%t [%u] %s", true, upper_in_brackets},
    {"Buffered", Output::streamf_stream, _IOFBF, "[%u] %s", false, upper_in_brackets},
    {"UnbufferedWithTime", Output::streamf_stream, _IONBF, "%t [%u] %s", true, upper_in_brackets},
    {"Unbuffered", Output::streamf_stream, _IONBF, "[%u] %s", false, upper_in_brackets},
};

// The caller's functions write to the stream themselves, in mid-line.
const Case kFunctionCases[] = {
    {"Buffered", Output::streamf_stream, _IOFBF, "%t %{tag}A%{number}F%s", true, tag_and_number},
    {"Unbuffered", Output::streamf_stream, _IONBF, "%{tag}A%{number}F%s", false, tag_and_number},
};

// Logs from all threads through a logger over the backend of the case and
// checks what arrived.
void check_case(const Case &c, const satutil_test::ScratchDir &dir) {
  SCOPED_TRACE(c.name);
  const std::string path = dir.file(std::string(c.name) + ".txt");
  FILE *stream = nullptr;
  if (c.output == Output::stream || c.output == Output::streamf_stream) {
    stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::setvbuf(stream, nullptr, c.buffering, BUFSIZ), 0);
  }
  phash *names = phash_create(0);
  phash_set(names, "tag", reinterpret_cast<void *>(tag));
  phash_set(names, "number", reinterpret_cast<void *>(number));
  olog_streamf_config config = {};
  config.names = names;
  config.format = c.format;
  olog_backend backends[2] = {{}, olog_backends_end};
  switch (c.output) {
    case Output::buffer: olog_backend_buffer(&backends[0], 1, -128, 127); break;
    case Output::file: olog_backend_file(&backends[0], path.c_str(), -128, 127); break;
    case Output::stream: olog_backend_stream(&backends[0], stream, -128, 127); break;
    case Output::streamf_file:
      config.file_name = path.c_str();
      config.file_mode = "w";
      olog_backend_streamf(&backends[0], &config, -128, 127);
      break;
    case Output::streamf_stream:
      config.stream = stream;
      olog_backend_streamf(&backends[0], &config, -128, 127);
      break;
  }
  olog *log = olog_create(backends, stderr);
  ASSERT_NE(log, nullptr);

  log_from_threads(log);

  std::string text;
  if (c.output == Output::buffer) {
    const auto *collected = static_cast<const olog_buffer *>(backends[0].data);
    text = collected->buffer;
    EXPECT_EQ(collected->length, text.size());
  }
  olog_destroy(log);
  phash_destroy(names);
  if (stream != nullptr) {
    text = stream_text(stream);
    std::fclose(stream);
  } else if (c.output != Output::buffer) {
    text = read_file(path);
  }
  for (const std::string &fault : check_lines(text, c.with_time, c.prefix)) ADD_FAILURE() << fault;
}

TEST(SharedLogger, BufferFileAndStreamBackends) {
  satutil_test::ScratchDir dir;
  for (const Case &c : kPlainCases) check_case(c, dir);
}

TEST(SharedLogger, FormattedBackend) {
  satutil_test::ScratchDir dir;
  for (const Case &c : kFormattedCases) check_case(c, dir);
}

TEST(SharedLogger, FormattedBackendWithCallerFunctions) {
  satutil_test::ScratchDir dir;
  for (const Case &c : kFunctionCases) check_case(c, dir);
}

// A function of the format that logs through the same logger: the inner line
// lands in its place, and the threads' lines stay whole around it.
thread_local int depth = 0;
thread_local int current_thread = 0, current_message = 0;

int nest(olog *log, olog_backend *) {
  if (depth > 0) return 0;
  ++depth;
  olog_info(log, "inner #T%d M%d\n", current_thread, current_message);
  --depth;
  return 0;
}

TEST(SharedLoggerNested, FunctionPrintsThroughTheSameLogger) {
  FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  phash *names = phash_create(0);
  phash_set(names, "nest", reinterpret_cast<void *>(nest));
  olog_streamf_config config = {};
  config.names = names;
  config.stream = stream;
  config.format = "%{nest}A|%s";
  olog_backend backends[2] = {{}, olog_backends_end};
  olog_backend_streamf(&backends[0], &config, -128, 127);
  olog *log = olog_create(backends, stderr);
  ASSERT_NE(log, nullptr);
  constexpr int kNested = 1000;
  run_together(kThreads, [log](int t) {
    current_thread = t;
    for (int i = 0; i < kNested; ++i) {
      current_message = i;
      olog_info(log, "#T%d M%d\n", t, i);
    }
  });
  olog_destroy(log);
  phash_destroy(names);
  const std::string text = stream_text(stream);
  std::fclose(stream);

  std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kNested, 0));
  size_t start = 0;
  int faults = 0;
  while (start < text.size() && faults < 5) {
    const size_t first_end = text.find('\n', start);
    const size_t second_end =
        first_end == std::string::npos ? first_end : text.find('\n', first_end + 1);
    if (second_end == std::string::npos) {
      ADD_FAILURE() << "unended lines: " << text.substr(start, 200);
      break;
    }
    const std::string pair = text.substr(start, second_end + 1 - start);
    start = second_end + 1;
    int t = -1, i = -1;
    if (std::sscanf(pair.c_str(), "|inner #T%d M%d", &t, &i) != 2 || t < 0 || t >= kThreads ||
        i < 0 || i >= kNested) {
      ADD_FAILURE() << "broken: " << pair.substr(0, 200);
      ++faults;
      continue;
    }
    const std::string message = "#T" + std::to_string(t) + " M" + std::to_string(i) + "\n";
    if (pair != "|inner " + message + "|" + message) {
      ADD_FAILURE() << "broken: " << pair.substr(0, 200);
      ++faults;
      continue;
    }
    ++seen[t][i];
  }
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kNested; ++i) EXPECT_EQ(seen[t][i], 1) << t << " " << i;
}

// A function of the format that starts a thread which logs through the same
// backend: the thread's line waits until the line that started it has ended,
// even when the process had no thread before.
std::thread started;

int start_a_thread(olog *log, olog_backend *) {
  if (started.joinable()) return 0;
  started = std::thread([log] { olog_info(log, "second\n"); });
  // Room for the new thread to print before this line ends, would it not wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

TEST(SharedLoggerStartedThread, WaitsForTheLineThatStartedIt) {
  FILE *stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  phash *names = phash_create(0);
  phash_set(names, "start", reinterpret_cast<void *>(start_a_thread));
  olog_streamf_config config = {};
  config.names = names;
  config.stream = stream;
  config.format = "<%{start}A%s>";
  olog_backend backends[2] = {{}, olog_backends_end};
  olog_backend_streamf(&backends[0], &config, -128, 127);
  olog *log = olog_create(backends, stderr);
  ASSERT_NE(log, nullptr);
  olog_info(log, "first\n");
  started.join();
  olog_destroy(log);
  phash_destroy(names);
  EXPECT_EQ(stream_text(stream), "<first\n><second\n>");
  std::fclose(stream);
}

}  // namespace
