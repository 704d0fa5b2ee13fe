// Writing one message of a logging call to a stream, shared by the backends.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include <stdio_ext.h>

#include "olog/guard.hpp"
#include "util/file_io.hpp"

namespace satutil::olog::detail {

// The file and stream backends hold nothing but their stream (it is their
// data), so each finds its guard from the stream: one of a fixed set of
// mutexes, picked by the stream's address. Backends on one stream share it,
// which keeps their messages apart from each other as well.
struct alignas(64) stream_guard {
  std::mutex mutex;
};
inline stream_guard stream_guards[64];

inline std::mutex &guard_of(const FILE *stream) noexcept {
  const auto bits = reinterpret_cast<uintptr_t>(stream);
  return stream_guards[((bits >> 4) ^ (bits >> 12)) % 64].mutex;
}

// args starts with the message format, its arguments follow. 1 when the
// stream is missing or the write reports an error, else 0.
inline int write_message(FILE *stream, va_list args) noexcept {
  if (stream == nullptr) return 1;
  const char *format = va_arg(args, const char *);
  message_guard whole_message(guard_of(stream));
  // An unbuffered stream (stderr) writes at once, and stdio gives up on a
  // write that a signal interrupts, the rest of the message lost: such a
  // message is made first and then written to its end. A stream with a
  // buffer of its own takes the message into it, as does an unbuffered one
  // for a message too long for the local block.
  if (__fbufsize(stream) <= 1) {
    char text[4096];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (n < 0) return 1;
    if (static_cast<size_t>(n) < sizeof text) {
      const auto length = static_cast<size_t>(n);
      return satutil::util::detail::write_retrying(stream, text, length) == length ? 0 : 1;
    }
  }
  return std::vfprintf(stream, format, args) < 0 ? 1 : 0;
}

}  // namespace satutil::olog::detail
