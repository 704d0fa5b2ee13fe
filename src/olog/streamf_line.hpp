// The formatted backend's line guard: the line a print gathers, and the
// locking that keeps the lines of threads sharing a backend apart. Only the
// printer includes it: all of it is inline, in the printer's loop.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <stdio_ext.h>

#include "olog/guard.hpp"
#include "olog/streamf.hpp"
#include "util/file_io.hpp"

namespace satutil::olog::detail::streamf {

// Each print gathers its line here, on its own stack, and hands it to the
// stream in one write under the backend's guard, so that threads format
// their lines side by side and queue only for the write. What cannot wait
// for the end of the line (a function of the caller, which writes to the
// stream itself, or a message longer than the line) takes the guard early:
// from then on the rest of the line goes to the stream as it comes, the
// guard held until the line ends.
//
// When no other thread holds the guard at the start of a line, the line
// takes it at once and, on a stream with a buffer of its own, formats the
// message straight into that buffer as fprintf does (vsnprintf sets up a
// string stream and copies byte by byte, and a gathered line is copied once
// more). Before the process has a second thread no guard is taken at all,
// until a function of the caller runs: it might start one.
struct line {
  backend_data *owner;
  line *outer;  // the line this thread was printing when this one began
  FILE *stream;
  size_t length;
  bool nested;  // inside a line of the same backend, which has the stream
  bool alone;   // the line may write to the stream now
  bool holds;   // ... and holds the guard, to be released at its end
  bool direct;  // the message goes straight into the stream's own buffer
  char text[2048];
};

// A stream with a buffer of its own (fully or line buffered, once it has
// been written to); standard error has none, and gets its lines gathered.
// Read by a line that is alone only.
inline bool buffers_itself(FILE *stream) noexcept { return __fbufsize(stream) > 1; }

// The line this thread is printing, the innermost one while a function of
// the caller logs again.
inline thread_local line *current_line = nullptr;

inline line *line_of(const olog_backend *backend) noexcept {
  line *l = current_line;
  return l != nullptr && l->owner == impl(backend) ? l : nullptr;
}

inline void begin(line &l, backend_data *s) noexcept {
  l.owner = s;
  l.outer = current_line;
  l.stream = s->state.stream;
  l.length = 0;
  l.holds = false;
  // A function of the caller that logs through this backend again runs
  // while an outer line of this thread has the stream: that serves. (Only a
  // function of the caller can start a line inside another, and it runs
  // with the guard held.)
  l.nested = false;
  for (const line *o = l.outer; o != nullptr; o = o->outer)
    if (o->owner == s) l.nested = true;
  if (l.nested || single_threaded()) {
    l.alone = true;
  } else {
    l.alone = l.holds = s->guard.try_lock();
  }
  l.direct = l.alone && buffers_itself(l.stream);
  current_line = &l;
}

// Waits for the stream.
inline void lock(line &l) noexcept {
  if (l.alone) return;
  l.owner->guard.lock();
  l.alone = l.holds = true;
}

inline bool flush(line &l) noexcept {
  lock(l);
  const size_t n = l.length;
  l.length = 0;
  return n == 0 || satutil::util::detail::write_retrying(l.stream, l.text, n) == n;
}

// Before a function of the caller runs: the line so far goes to the stream,
// and the guard is held (the function may start a thread that prints).
inline bool hand_over(line &l) noexcept {
  if (!flush(l)) return false;
  if (!l.holds && !l.nested) {
    l.owner->guard.lock();
    l.holds = true;
  }
  return true;
}

inline void end(line &l) noexcept {
  flush(l);
  if (l.holds) l.owner->guard.unlock();
  current_line = l.outer;
}

inline bool append_long(line &l, const char *text, size_t n) noexcept {
  if (!flush(l)) return false;
  if (n > sizeof l.text) return satutil::util::detail::write_retrying(l.stream, text, n) == n;
  std::memcpy(l.text, text, n);
  l.length = n;
  return true;
}

inline bool append(line &l, const char *text, size_t n) noexcept {
  if (n > sizeof l.text - l.length) return append_long(l, text, n);
  std::memcpy(l.text + l.length, text, n);
  l.length += n;
  return true;
}

inline int append_result(line &l, const char *text, size_t n) noexcept {
  return append(l, text, n) ? 0 : 1;
}

}  // namespace satutil::olog::detail::streamf
