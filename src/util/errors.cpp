// The error mode and the last error of each thread, and the one mechanism
// by which every subsystem ends a call that cannot go on.
#include "util/errors.hpp"

#include <satutil/util.h>

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace satutil::util::detail {

namespace {

// Everything per thread: a thread's mode is its own choice, so a program
// (or the C++ interface) can switch one thread to return mode without
// changing what a failure does on another; a new thread starts in exit mode.
//
// Trivially destructible on purpose: a thread_local with a destructor is
// registered with the C library at its first use, which allocates, and the
// C library aborts the process when that fails. The texts of a thread that
// stored an error are released at its end through a thread-specific key.
struct ThreadError {
  int mode = SATUTIL_ERRORS_EXIT;
  unsigned long generation = 0;  // raised by every stored failure
  bool stored = false;
  int status = 0;
  char *text = nullptr;
  char *key = nullptr;
  char *source = nullptr;
  int line = 0;
  bool hasOrigin = false;

  bool cleanupRegistered = false;

  void clear() noexcept {
    std::free(text);
    std::free(key);
    std::free(source);
    text = key = source = nullptr;
    stored = hasOrigin = false;
    status = 0;
    line = 0;
  }
};

thread_local ThreadError threadError;

pthread_key_t cleanupKey;
bool cleanupKeyMade = false;
pthread_once_t cleanupOnce = PTHREAD_ONCE_INIT;

void releaseAtThreadEnd(void *error) { static_cast<ThreadError *>(error)->clear(); }

// Once per thread that stores an error. Without a key (none left) the texts
// of a thread that ends with an error stored stay allocated.
void releaseTextsAtThreadEnd(ThreadError &e) noexcept {
  if (e.cleanupRegistered) return;
  pthread_once(&cleanupOnce,
               [] { cleanupKeyMade = pthread_key_create(&cleanupKey, releaseAtThreadEnd) == 0; });
  if (cleanupKeyMade && pthread_setspecific(cleanupKey, &e) == 0) e.cleanupRegistered = true;
}

// A malloc'd copy, or null when memory is exhausted (the error is then kept
// without its text).
char *copyOf(const char *text, size_t length) noexcept {
  if (text == nullptr) return nullptr;
  auto *copy = static_cast<char *>(std::malloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *copyOf(const char *text) noexcept {
  return text == nullptr ? nullptr : copyOf(text, std::strlen(text));
}

// The message in a malloc'd block, or null when memory is exhausted.
char *format(const char *format, va_list args) noexcept {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return nullptr;
  auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
  if (text != nullptr) std::vsnprintf(text, static_cast<size_t>(length) + 1, format, args);
  return text;
}

// Takes text (malloc'd, may be null) as the thread's error.
void store(char *text, int status, const Origin *origin) noexcept {
  ThreadError &e = threadError;
  e.clear();
  releaseTextsAtThreadEnd(e);
  e.stored = true;
  e.text = text;
  e.status = status;
  if (origin != nullptr) {
    e.hasOrigin = true;
    e.key = copyOf(origin->key);
    e.source = copyOf(origin->source);
    e.line = origin->line;
  }
  ++e.generation;
}

[[noreturn]] void storeAndThrow(char *text, int status, const Origin *origin) {
  store(text, status, origin);
  throw Failure{};
}

void storeFormatted(int status, const char *fmt, ...) noexcept
    __attribute__((format(printf, 2, 3)));
void storeFormatted(int status, const char *fmt, ...) noexcept {
  va_list args;
  va_start(args, fmt);
  char *text = format(fmt, args);
  va_end(args);
  store(text, status, nullptr);
}

// text with " (source=S, line N)" before its final newline.
char *withOrigin(char *text, const Origin &origin) noexcept {
  if (text == nullptr || origin.source == nullptr) return text;
  char note[64];
  if (origin.line > 0)
    std::snprintf(note, sizeof note, ", line %d)", origin.line);
  else
    std::snprintf(note, sizeof note, ")");
  const size_t length = std::strlen(text);
  const size_t body = length > 0 && text[length - 1] == '\n' ? length - 1 : length;
  const char *opening = " (source=";
  const size_t total =
      length + std::strlen(opening) + std::strlen(origin.source) + std::strlen(note);
  auto *noted = static_cast<char *>(std::malloc(total + 1));
  if (noted == nullptr) return text;  // the plain message rather than none
  std::snprintf(noted, total + 1, "%.*s%s%s%s%s", static_cast<int>(body), text, opening,
                origin.source, note, text + body);
  std::free(text);
  return noted;
}

}  // namespace

bool returning() noexcept { return threadError.mode == SATUTIL_ERRORS_RETURN; }

void vfail(FILE *stream, int status, const char *fmt, va_list args) {
  if (!returning()) {
    std::vfprintf(stream, fmt, args);
    std::exit(status);
  }
  storeAndThrow(format(fmt, args), status, nullptr);
}

void fail(FILE *stream, int status, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (!returning()) {
    std::vfprintf(stream, fmt, args);
    va_end(args);
    std::exit(status);
  }
  char *text = format(fmt, args);
  va_end(args);
  storeAndThrow(text, status, nullptr);
}

void vfailAbout(const Origin &origin, FILE *stream, int status, const char *fmt, va_list args) {
  if (!returning()) {
    std::vfprintf(stream, fmt, args);
    std::exit(status);
  }
  storeAndThrow(withOrigin(format(fmt, args), origin), status, &origin);
}

void failAbout(const Origin &origin, FILE *stream, int status, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  if (!returning()) {
    std::vfprintf(stream, fmt, args);
    va_end(args);
    std::exit(status);
  }
  char *text = withOrigin(format(fmt, args), origin);
  va_end(args);
  storeAndThrow(text, status, &origin);
}

void failStored(const char *text, size_t length, int status) {
  storeAndThrow(copyOf(text, length), status, nullptr);
}

EndingOutput::EndingOutput(FILE *stream, const char *function, const char *what)
    : stream_(stream), function_(function), what_(what) {
  if (!returning()) return;
  memory_ = open_memstream(&text_, &length_);
  if (memory_ == nullptr) fail(stderr, 1, "-E- %s: could not write to %s\n", function, what);
  stream_ = memory_;
}

EndingOutput::~EndingOutput() {
  if (memory_ != nullptr) std::fclose(memory_);
  std::free(text_);
}

void EndingOutput::end(int status) {
  if (memory_ == nullptr) {
    // The output may still sit in stdio's buffer: only the flush shows
    // whether it reached its destination (a full disk, a closed pipe), and a
    // status of success must not hide that it did not.
    if (std::fflush(stream_) == 0 && std::ferror(stream_) == 0) std::exit(status);
    fail(stderr, 1, "-E- %s: could not write to %s\n", function_, what_);
  }
  bool written = std::fflush(memory_) == 0 && std::ferror(memory_) == 0;
  // A memory stream whose last growth fails loses its text at the close.
  written = std::fclose(memory_) == 0 && written && text_ != nullptr;
  memory_ = nullptr;
  if (written) {
    // The captured text becomes the stored one: no copy that could fail.
    char *text = text_;
    text_ = nullptr;
    storeAndThrow(text, status, nullptr);
  }
  fail(stderr, 1, "-E- %s: could not write to %s\n", function_, what_);
}

CapturedOutput::CapturedOutput() noexcept { memory_ = open_memstream(&text_, &length_); }

CapturedOutput::~CapturedOutput() {
  if (memory_ != nullptr) std::fclose(memory_);
  std::free(text_);
}

void CapturedOutput::keep(int status, const char *function, const char *what) noexcept {
  bool written = memory_ != nullptr && std::fflush(memory_) == 0 && std::ferror(memory_) == 0;
  // A memory stream whose last growth fails loses its text at the close.
  if (memory_ != nullptr) written = std::fclose(memory_) == 0 && written && text_ != nullptr;
  memory_ = nullptr;
  if (written) {
    // The captured text becomes the stored one: no copy that could fail.
    store(text_, status, nullptr);
    text_ = nullptr;
    return;
  }
  storeFormatted(1, "-E- %s: could not write to %s\n", function, what);
}

__thread int entryDepth = 0;

CallOut::CallOut() noexcept : savedDepth_(entryDepth), generation_(threadError.generation) {
  entryDepth = 0;
}

CallOut::~CallOut() { entryDepth = savedDepth_; }

void CallOut::passOn() const {
  const ThreadError &e = threadError;
  if (e.stored && e.generation != generation_ && returning()) throw Failure{};
}

}  // namespace satutil::util::detail

namespace detail = satutil::util::detail;

extern "C" {

int satutil_set_error_mode(int mode) {
  if (mode != SATUTIL_ERRORS_EXIT && mode != SATUTIL_ERRORS_RETURN) return -1;
  const int previous = detail::threadError.mode;
  detail::threadError.mode = mode;
  return previous;
}

const char *satutil_last_error(void) {
  return detail::threadError.stored ? detail::threadError.text : nullptr;
}

int satutil_last_status(void) {
  return detail::threadError.stored ? detail::threadError.status : 0;
}

int satutil_last_error_origin(const char **key, const char **source, int *line) {
  const auto &e = detail::threadError;
  const bool known = e.stored && e.hasOrigin;
  if (key != nullptr) *key = known ? e.key : nullptr;
  if (source != nullptr) *source = known ? e.source : nullptr;
  if (line != nullptr) *line = known ? e.line : 0;
  return known ? 1 : 0;
}

void satutil_clear_error(void) { detail::threadError.clear(); }

}  // extern "C"
