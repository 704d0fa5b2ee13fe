// The formatted backend's printer: a message written through the compiled
// pieces, by the built-in functions or the caller's.
#include <satutil/olog.h>

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "olog/severity.hpp"
#include "olog/streamf.hpp"
#include "olog/streamf_line.hpp"

namespace satutil::olog::detail::streamf {

namespace {

int append_number(line &l, unsigned value) noexcept {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return append_result(l, digits, static_cast<size_t>(end - digits));
}

// ---- built-in pieces -----------------------------------------------------------

int write_message(line &l, va_list args) noexcept {
  const char *format = va_arg(args, const char *);
  if (l.direct) {
    if (!flush(l)) return 1;
    return std::vfprintf(l.stream, format, args) < 0 ? 1 : 0;
  }
  const size_t room = sizeof l.text - l.length;
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(l.text + l.length, room, format, copy);
  va_end(copy);
  if (n < 0) return 1;
  if (static_cast<size_t>(n) < room) {
    l.length += static_cast<size_t>(n);
    return 0;
  }
  // Too long for the line: what precedes it goes first, then the message
  // straight to the stream.
  if (!flush(l)) return 1;
  return std::vfprintf(l.stream, format, args) < 0 ? 1 : 0;
}

// The time text of the current second, per thread: formatting it takes
// glibc's time-zone lock, which the threads would otherwise queue for at
// every message. A time of a larger buffer size is formatted per message.
struct time_cache {
  uint64_t owner;  // id of the backend whose time this is, 0 for none
  time_t second;
  size_t length;
  char text[256];
};
thread_local time_cache cached_time;

size_t format_time(const backend_data *s, time_t now, char *text) noexcept {
  struct tm local;
  // localtime_r, unlike localtime, does not look at the zone file again on
  // every call.
  if (localtime_r(&now, &local) == nullptr) return 0;
  return std::strftime(text, s->state.time_buffer_size, s->state.time_format, &local);
}

int write_time(line &l) noexcept {
  const backend_data *s = l.owner;
  const time_t now = std::time(nullptr);
  if (s->state.time_buffer_size > sizeof cached_time.text) {
    char *text = static_cast<char *>(std::malloc(s->state.time_buffer_size));
    const int rc = text != nullptr ? append_result(l, text, format_time(s, now, text)) : 0;
    std::free(text);
    return rc;
  }
  time_cache &c = cached_time;
  if (c.owner != s->id || c.second != now) {
    c.length = format_time(s, now, c.text);
    c.owner = s->id;
    c.second = now;
  }
  return append_result(l, c.text, c.length);
}

// Severities without a name are written as their number.
int write_severity(line &l, const std::string_view (&names)[8], uint8_t severity) noexcept {
  if (severity >= 8) return append_number(l, severity);
  return append_result(l, names[severity].data(), names[severity].size());
}

// Runs built-in function b on the line; args is read by the message only.
int run_builtin(size_t b, line &l, uint8_t severity, va_list args) noexcept {
  switch (b) {
    case message: {
      va_list copy;  // every message piece reads the whole message
      va_copy(copy, args);
      const int rc = write_message(l, copy);
      va_end(copy);
      return rc;
    }
    case time_of_day: return write_time(l);
    case upper: return write_severity(l, severity_upper, severity);
    case lower: return write_severity(l, severity_lower, severity);
    case mixed: return write_severity(l, severity_mixed, severity);
    default: return append_number(l, severity);
  }
}

// The built-in functions as the pieces hold them. print runs them through
// run_builtin; called from anywhere but a line of their backend, they fail.
int piece_message(::olog *, olog_backend *backend, uint8_t, va_list args) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_message(*l, args) : -1;
}
int piece_time(::olog *, olog_backend *backend) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_time(*l) : -1;
}
int severity_piece(olog_backend *backend, const std::string_view (&names)[8],
                   uint8_t severity) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_severity(*l, names, severity) : -1;
}
int piece_severity_upper(::olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, severity_upper, severity);
}
int piece_severity_lower(::olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, severity_lower, severity);
}
int piece_severity_mixed(::olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, severity_mixed, severity);
}
int piece_severity_numeric(::olog *, olog_backend *backend, uint8_t severity) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? append_number(*l, severity) : -1;
}

template <typename F>
inline void *as_target(F *function) noexcept {
  return reinterpret_cast<void *>(function);
}

void print_line(::olog *log, olog_backend *backend, uint8_t severity, va_list args) noexcept {
  backend_data *s = impl(backend);
  if (s == nullptr) return;  // construction failed: nothing to write with
  const olog_streamf_state &st = s->state;
  line l;
  begin(l, s);
  for (uint32_t i = 0; i < st.piece_count; ++i) {
    const size_t code = s->codes[i];
    if (code < builtin_first) {
      if (!append(l, static_cast<const char *>(st.pieces[i].target), code)) break;
      continue;
    }
    if (code != unknown_length) {
      run_builtin(code - builtin_first, l, severity, args);  // never negative
      continue;
    }
    uint32_t kind = st.pieces[i].kind;
    void *target = st.pieces[i].target;
    if (kind & late_name) {
      target = phash_get(st.names, static_cast<const char *>(target));
    } else if (kind & late_index) {
      target = st.pointers != nullptr ? st.pointers[reinterpret_cast<uintptr_t>(target)] : nullptr;
    }
    kind &= kind_mask;
    if (target == nullptr) continue;
    if (kind == kind_text) {
      const char *text = static_cast<const char *>(target);
      if (!append(l, text, std::strlen(text))) break;
      continue;
    }
    if (const size_t b = builtin_of(target); b < builtin_count) {
      run_builtin(b, l, severity, args);
      continue;
    }
    // A function of the caller writes to the stream itself: the line so
    // far goes first, and the guard stays held until the line ends.
    if (!hand_over(l)) break;
    int rc = 0;
    if (kind == kind_message) {
      va_list copy;  // every message piece reads the whole message
      va_copy(copy, args);
      rc = reinterpret_cast<olog_streamf_message_func>(target)(log, backend, severity, copy);
      va_end(copy);
    } else if (kind == kind_severity) {
      rc = reinterpret_cast<olog_streamf_severity_func>(target)(log, backend, severity);
    } else if (kind == kind_plain) {
      rc = reinterpret_cast<olog_streamf_plain_func>(target)(log, backend);
    }
    if (rc < 0) break;
  }
  end(l);
}

}  // namespace

void *builtin_target(builtin b) noexcept {
  switch (b) {
    case message: return as_target(piece_message);
    case time_of_day: return as_target(piece_time);
    case upper: return as_target(piece_severity_upper);
    case lower: return as_target(piece_severity_lower);
    case mixed: return as_target(piece_severity_mixed);
    case numeric: return as_target(piece_severity_numeric);
    case builtin_count: break;
  }
  return nullptr;
}

size_t builtin_of(const void *target) noexcept {
  size_t b = 0;
  while (b < builtin_count && builtin_target(static_cast<builtin>(b)) != target) ++b;
  return b;
}

}  // namespace satutil::olog::detail::streamf

extern "C" int olog_backend_streamf_printf(::olog *log, olog_backend *backend, uint8_t severity,
                                           va_list args) {
  satutil::olog::detail::streamf::print_line(log, backend, severity, args);
  return 0;
}
