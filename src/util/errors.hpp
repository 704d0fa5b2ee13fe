// The one way every subsystem ends a call that cannot go on: in exit mode
// the message is printed and the program ends, exactly where it always did;
// in return mode the message and the status are stored for the thread and
// the call unwinds to the outermost library function, which returns its
// failure value. The two modes share the formatting, so the stored text is
// byte for byte what exit mode prints.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace satutil::util::detail {

// Thrown only in return mode, only after the thread's error is stored, and
// caught only by entry() below: it never reaches a caller of the library.
struct Failure {};

// Whether failures on this thread return instead of ending the program.
bool returning() noexcept;

// Ends the running call with the message made from format: exit mode writes
// it to stream and ends the program with status; return mode stores it with
// status and throws Failure.
[[noreturn]] void fail(FILE *stream, int status, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void vfail(FILE *stream, int status, const char *format, va_list args);

// As fail, for a message about a value: the stored text (never the printed
// one) names where the value came from, " (source=S, line N)" before its
// final newline (no line when line is 0), and key, source and line are kept
// for satutil_last_error_origin. source may be null: no note then.
struct Origin {
  const char *key;
  const char *source;
  int line;
};
[[noreturn]] void failAbout(const Origin &origin, FILE *stream, int status, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
[[noreturn]] void vfailAbout(const Origin &origin, FILE *stream, int status, const char *format,
                             va_list args);

// Stores text (may be null: none could be kept) and status as the thread's
// error and throws Failure; for output that return mode captured instead of
// printing (help, version, listings). Only called in return mode.
[[noreturn]] void failStored(const char *text, size_t length, int status);

// Output of a call that ends the program afterwards (help, version, dumps):
// in exit mode it goes to the stream given; in return mode into memory, and
// end() stores it as the thread's error with the status.
class EndingOutput {
 public:
  // function and what name the call and the stream in the message of a
  // failed write ("-E- <function>: could not write to <what>\n" on stderr,
  // status 1); return mode fails at once when there is no memory to capture.
  EndingOutput(FILE *stream, const char *function, const char *what);
  ~EndingOutput();
  EndingOutput(const EndingOutput &) = delete;
  EndingOutput &operator=(const EndingOutput &) = delete;

  FILE *stream() const noexcept { return stream_; }

  // Exit mode: flushes the stream and ends the program with status, or
  // fails with the message above when the output did not reach the stream.
  // Return mode: stores what was written with status, and throws.
  [[noreturn]] void end(int status);

 private:
  FILE *stream_;
  const char *function_;
  const char *what_;
  FILE *memory_ = nullptr;
  char *text_ = nullptr;
  size_t length_ = 0;
};

// Output that exit mode would print before ending the program, kept in
// memory in return mode by a caller that must finish its own work before it
// returns (a parse still sends its closing notices): keep() stores it as the
// thread's error and does not unwind.
class CapturedOutput {
 public:
  CapturedOutput() noexcept;
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput &) = delete;
  CapturedOutput &operator=(const CapturedOutput &) = delete;

  // Null when there was no memory for it: keep() then stores the message.
  FILE *stream() const noexcept { return memory_; }

  // Stores what was written with status, or "-E- <function>: could not
  // write to <what>\n" with status 1 when it could not all be kept.
  void keep(int status, const char *function, const char *what) noexcept;

 private:
  FILE *memory_ = nullptr;
  char *text_ = nullptr;
  size_t length_ = 0;
};

// Library calls running on this thread. Every exported function that can
// fail counts itself here, so the count is a plain thread variable (no
// constructor, no destructor, static TLS): reaching it costs a load.
extern __thread int entryDepth __attribute__((tls_model("initial-exec"), visibility("hidden")));

// Library functions call one another: only the outermost one on a thread
// turns a failure into its failure value; those inside let it pass on.
class EntryDepth {
 public:
  EntryDepth() noexcept : outermost_(entryDepth++ == 0) {}
  ~EntryDepth() { --entryDepth; }
  EntryDepth(const EntryDepth &) = delete;
  EntryDepth &operator=(const EntryDepth &) = delete;
  bool outermost() const noexcept { return outermost_; }

 private:
  bool outermost_;
};

// Runs body, the work of an exported function; a failure in return mode
// makes it return `failed` (nothing for a void body).
template <typename R, typename Body>
R entry(R failed, Body &&body) {
  EntryDepth depth;
  if (!depth.outermost()) return std::forward<Body>(body)();
  try {
    return std::forward<Body>(body)();
  } catch (const Failure &) {
    return failed;
  }
}

template <typename Body>
void entry(Body &&body) {
  EntryDepth depth;
  if (!depth.outermost()) {
    std::forward<Body>(body)();
    return;
  }
  try {
    std::forward<Body>(body)();
  } catch (const Failure &) {
  }
}

// Around a call into the caller's code (an option callback, a parser of the
// argument parser, a version hook): library calls made from there are
// outermost again, so a failure never unwinds through the caller's frames.
// passOn() then ends the running call when the caller's code left a failure
// stored (it did not clear it), as exit mode would have ended the program
// inside it.
class CallOut {
 public:
  CallOut() noexcept;
  ~CallOut();
  CallOut(const CallOut &) = delete;
  CallOut &operator=(const CallOut &) = delete;
  void passOn() const;

 private:
  int savedDepth_;
  unsigned long generation_;
};

// The "-E- <name> line <line>: " messages of the allocation helpers and the
// like name a source by its base name, whatever path the build used.
inline const char *baseName(const char *path) noexcept {
  const char *name = path;
  for (const char *p = path; *p != '\0'; ++p)
    if (*p == '/') name = p + 1;
  return name;
}

}  // namespace satutil::util::detail
