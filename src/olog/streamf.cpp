// Formatted stream backend: each message written inside a compiled line
// format of texts, built-in escapes and the caller's named pointers.
#include <satutil/olog.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <new>
#include <type_traits>

#include <stdio_ext.h>

#include "olog/guard.hpp"
#include "olog/severity.hpp"
#include "util/text_copy.hpp"

static_assert(std::is_standard_layout_v<olog_streamf_config> &&
              std::is_trivially_copyable_v<olog_streamf_config>);
static_assert(std::is_standard_layout_v<olog_streamf_state> &&
              std::is_trivially_copyable_v<olog_streamf_state>);
static_assert(std::is_standard_layout_v<olog_streamf_piece> &&
              std::is_trivially_copyable_v<olog_streamf_piece>);

namespace {

using satutil::util::detail::copy_text;

enum : uint32_t {
  kind_text = 0,
  kind_message = 1,
  kind_severity = 2,
  kind_plain = 3,
  kind_mask = 0x0f,
  late_name = 0x10,
  late_index = 0x20,
};

constexpr const char default_time_format[] = "%FT%T%z";

// The built-in functions, in the order of their codes below.
enum builtin : size_t { message, time_of_day, upper, lower, mixed, numeric, builtin_count };

// Besides its kind and target, each piece has a code that tells print what
// to do: a literal text has its length; an early-bound built-in function is
// builtin_first plus its number, and print calls it directly; anything else
// (a text or function found through a pointer, late-bound pieces) is
// unknown_length, and print looks at its kind and target.
constexpr size_t unknown_length = SIZE_MAX;
constexpr size_t builtin_first = SIZE_MAX - builtin_count;

// The public state comes first, so that a backend's data points at both.
struct streamf {
  olog_streamf_state state;
  size_t *codes;  // per piece, as above
  uint64_t id;    // names the backend in each thread's time cache
  // Held while a line reaches the stream, so that the lines of threads
  // that share the backend never mix.
  std::mutex guard;
};

static_assert(std::is_standard_layout_v<streamf>);

inline streamf *impl(const olog_backend *backend) noexcept {
  return reinterpret_cast<streamf *>(backend->data);
}

// Every backend gets an id of its own for the time caches: an address may
// be reused by a later backend with another time format.
std::atomic<uint64_t> next_id{1};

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
  streamf *owner;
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
thread_local line *current_line = nullptr;

inline line *line_of(const olog_backend *backend) noexcept {
  line *l = current_line;
  return l != nullptr && l->owner == impl(backend) ? l : nullptr;
}

void begin(line &l, streamf *s) noexcept {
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
  if (l.nested || satutil::olog::detail::single_threaded()) {
    l.alone = true;
  } else {
    l.alone = l.holds = s->guard.try_lock();
  }
  l.direct = l.alone && buffers_itself(l.stream);
  current_line = &l;
}

// Waits for the stream.
void lock(line &l) noexcept {
  if (l.alone) return;
  l.owner->guard.lock();
  l.alone = l.holds = true;
}

bool flush(line &l) noexcept {
  lock(l);
  const size_t n = l.length;
  l.length = 0;
  return n == 0 || std::fwrite(l.text, 1, n, l.stream) == n;
}

// Before a function of the caller runs: the line so far goes to the stream,
// and the guard is held (the function may start a thread that prints).
bool hand_over(line &l) noexcept {
  if (!flush(l)) return false;
  if (!l.holds && !l.nested) {
    l.owner->guard.lock();
    l.holds = true;
  }
  return true;
}

void end(line &l) noexcept {
  flush(l);
  if (l.holds) l.owner->guard.unlock();
  current_line = l.outer;
}

bool append_long(line &l, const char *text, size_t n) noexcept {
  if (!flush(l)) return false;
  if (n > sizeof l.text) return std::fwrite(text, 1, n, l.stream) == n;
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

size_t format_time(const streamf *s, time_t now, char *text) noexcept {
  struct tm local;
  // localtime_r, unlike localtime, does not look at the zone file again on
  // every call.
  if (localtime_r(&now, &local) == nullptr) return 0;
  return std::strftime(text, s->state.time_buffer_size, s->state.time_format, &local);
}

int write_time(line &l) noexcept {
  const streamf *s = l.owner;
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
  namespace d = satutil::olog::detail;
  switch (b) {
    case message: {
      va_list copy;  // every message piece reads the whole message
      va_copy(copy, args);
      const int rc = write_message(l, copy);
      va_end(copy);
      return rc;
    }
    case time_of_day: return write_time(l);
    case upper: return write_severity(l, d::severity_upper, severity);
    case lower: return write_severity(l, d::severity_lower, severity);
    case mixed: return write_severity(l, d::severity_mixed, severity);
    default: return append_number(l, severity);
  }
}

// The built-in functions as the pieces hold them. print runs them through
// run_builtin; called from anywhere but a line of their backend, they fail.
int olog_backend_streamf_func_printf(olog *, olog_backend *backend, uint8_t,
                                     va_list args) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_message(*l, args) : -1;
}
int olog_backend_streamf_func_time(olog *, olog_backend *backend) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_time(*l) : -1;
}
int severity_piece(olog_backend *backend, const std::string_view (&names)[8],
                   uint8_t severity) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? write_severity(*l, names, severity) : -1;
}
int olog_backend_streamf_func_sev_upper(olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, satutil::olog::detail::severity_upper, severity);
}
int olog_backend_streamf_func_sev_lower(olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, satutil::olog::detail::severity_lower, severity);
}
int olog_backend_streamf_func_sev_mixed(olog *, olog_backend *backend, uint8_t severity) noexcept {
  return severity_piece(backend, satutil::olog::detail::severity_mixed, severity);
}
int olog_backend_streamf_func_sev_numeric(olog *, olog_backend *backend,
                                          uint8_t severity) noexcept {
  line *l = line_of(backend);
  return l != nullptr ? append_number(*l, severity) : -1;
}

template <typename F>
inline void *as_target(F *function) noexcept {
  return reinterpret_cast<void *>(function);
}

// The number of a built-in function, builtin_count for any other: built-in
// functions write into the line, any other may write to the stream itself.
size_t builtin_of(const void *target) noexcept {
  const void *const builtins[builtin_count] = {as_target(olog_backend_streamf_func_printf),
                                               as_target(olog_backend_streamf_func_time),
                                               as_target(olog_backend_streamf_func_sev_upper),
                                               as_target(olog_backend_streamf_func_sev_lower),
                                               as_target(olog_backend_streamf_func_sev_mixed),
                                               as_target(olog_backend_streamf_func_sev_numeric)};
  size_t b = 0;
  while (b < builtin_count && builtins[b] != target) ++b;
  return b;
}

// ---- construction ---------------------------------------------------------------

void release(streamf *s) noexcept {
  if (s == nullptr) return;
  if (s->state.file_name != nullptr && s->state.stream != nullptr) std::fclose(s->state.stream);
  std::free(s->state.file_name);
  std::free(s->state.format);
  std::free(s->state.time_format);
  std::free(s->state.pieces);
  s->~streamf();
  std::free(s);
}

// Reads the index between its brackets: decimal digits after optional
// blanks (the current locale's white space, as strtoull skips it), nothing
// else. A sign is refused like any other non-digit: a
// wrapped "-1" would index far outside the caller's array.
bool parse_index(char *first, char *last, size_t *index) noexcept {
  while (first < last && std::isspace(static_cast<unsigned char>(*first))) ++first;
  if (first == last || !std::isdigit(static_cast<unsigned char>(*first))) return false;
  const char saved = *last;
  *last = '\0';
  errno = 0;
  char *end;
  const unsigned long long value = std::strtoull(first, &end, 10);
  const bool ok = end == last && errno != ERANGE && value <= SIZE_MAX;
  *last = saved;
  *index = static_cast<size_t>(value);
  return ok;
}

// Compiles the format in place into s; false when it fails (reported on
// stderr, except for exhausted memory).
bool compile(streamf *s, olog_streamf_config *config) noexcept {
  olog_streamf_state &st = s->state;
  size_t percents = 0;
  for (const char *p = st.format; (p = std::strchr(p, '%')) != nullptr; ++p) ++percents;
  // At most a text and an escape per percent sign, the trailing text and
  // the appended message.
  const size_t capacity = 2 * percents + 2;
  if (capacity > UINT32_MAX) return false;
  // The pieces' codes share their block.
  st.pieces = static_cast<olog_streamf_piece *>(
      std::calloc(capacity, sizeof(olog_streamf_piece) + sizeof(size_t)));
  if (st.pieces == nullptr) return false;
  s->codes = reinterpret_cast<size_t *>(st.pieces + capacity);
  auto push = [s, &st](uint32_t kind, void *target, size_t code = unknown_length) noexcept {
    if (kind == kind_message || kind == kind_severity || kind == kind_plain) {
      const size_t b = builtin_of(target);
      if (b < builtin_count) code = builtin_first + b;
    }
    s->codes[st.piece_count] = code;
    st.pieces[st.piece_count++] = {kind, target};
  };

  // Literal text is compacted in place (%% becomes %) from `text` up to
  // `w`; the scan reads at r, never behind w.
  char *r = st.format, *w = r, *text = r;
  bool has_message = false;
  while (*r != '\0') {
    if (*r != '%') {
      *w++ = *r++;
      continue;
    }
    const char c = r[1];
    uint32_t kind;
    void *target;
    char *next = r + 2;
    switch (c) {
      case '\0':
        std::fputs("failed to compile log format: unfinished escape sequence at end of string",
                   stderr);
        return false;
      case '%':
        *w++ = '%';
        r += 2;
        continue;
      case 's':
        kind = kind_message, target = as_target(olog_backend_streamf_func_printf);
        has_message = true;
        break;
      case 't':
        kind = kind_plain, target = as_target(olog_backend_streamf_func_time);
        if (st.time_format == nullptr) {
          if (config->time_format == nullptr) config->time_format = default_time_format;
          st.time_format = copy_text(config->time_format);
          if (st.time_format == nullptr) return false;
        }
        break;
      case 'u':
        kind = kind_severity, target = as_target(olog_backend_streamf_func_sev_upper);
        break;
      case 'l':
        kind = kind_severity, target = as_target(olog_backend_streamf_func_sev_lower);
        break;
      case 'm':
        kind = kind_severity, target = as_target(olog_backend_streamf_func_sev_mixed);
        break;
      case 'n':
        kind = kind_severity, target = as_target(olog_backend_streamf_func_sev_numeric);
        break;
      case '{':
      case '[': {
        char *name = r + 2;
        char *close = std::strchr(name, c == '{' ? '}' : ']');
        if (close == nullptr) {
          std::fprintf(
              stderr,
              "failed to compile log format: unterminated named pointer name starting at: \"%16s\"",
              name);
          return false;
        }
        switch (close[1]) {
          case 's': kind = kind_text; break;
          case 'f': kind = kind_message; break;
          case 'F': kind = kind_severity; break;
          case 'A': kind = kind_plain; break;
          default:
            std::fputs(
                "failed to compile log format: named pointer name is not followed by either `f` or "
                "`s``",
                stderr);
            return false;
        }
        if (c == '{') {
          *close = '\0';
          if (config->late_names) {
            kind |= late_name, target = name;
          } else {
            target = phash_get(config->names, name);
          }
        } else {
          size_t index;
          if (!parse_index(name, close, &index)) {
            std::fputs("not a number", stderr);
            return false;
          }
          if (config->late_indices) {
            kind |= late_index, target = reinterpret_cast<void *>(static_cast<uintptr_t>(index));
          } else {
            target = config->pointers != nullptr ? config->pointers[index] : nullptr;
          }
        }
        next = close + 2;
        break;
      }
      default:
        std::fprintf(stderr, "failed to compile log format: unknown escape sequence: %%%c", c);
        return false;
    }
    // Everything of this escape has been read: the text before it can be
    // cut off now.
    if (w > text) {
      *w = '\0';
      push(kind_text, text, static_cast<size_t>(w - text));
    }
    push(kind, target);
    r = w = text = next;
  }
  if (w > text) {
    *w = '\0';
    push(kind_text, text, static_cast<size_t>(w - text));
  }
  // The message is always written: after everything else when the format
  // does not place it.
  if (!has_message) push(kind_message, as_target(olog_backend_streamf_func_printf));
  return true;
}

// The output is chosen only once the format has compiled, so that a bad
// format creates no file.
bool open_output(streamf *s, const olog_streamf_config *config) noexcept {
  if (config->file_name != nullptr) {
    s->state.file_name = copy_text(config->file_name);
    if (s->state.file_name == nullptr) return false;
    errno = EINVAL;  // a missing mode
    s->state.stream =
        config->file_mode != nullptr ? std::fopen(config->file_name, config->file_mode) : nullptr;
    if (s->state.stream == nullptr) {
      std::fprintf(stderr, "Error opening file %s: %s\n", config->file_name, std::strerror(errno));
      return false;
    }
    return true;
  }
  if (config->stream == nullptr) {
    std::fputs("No stream or filename given\n", stderr);
    return false;
  }
  s->state.stream = config->stream;
  return true;
}

streamf *build(olog_streamf_config *config) noexcept {
  void *block = std::malloc(sizeof(streamf));
  if (block == nullptr) return nullptr;
  auto *s = new (block) streamf{};
  s->id = next_id.fetch_add(1, std::memory_order_relaxed);
  s->state.time_buffer_size = config->time_buffer_size != 0 ? config->time_buffer_size : 64;
  if (config->format == nullptr || config->format[0] == '\0') {
    std::fputs("Format unspecified, invalid configuration", stderr);
    release(s);
    return nullptr;
  }
  s->state.format = copy_text(config->format);
  if (s->state.format == nullptr || !compile(s, config)) {
    release(s);
    return nullptr;
  }
  if (config->late_names) s->state.names = config->names;
  if (config->late_indices) s->state.pointers = config->pointers;
  if (!open_output(s, config)) {
    release(s);
    return nullptr;
  }
  return s;
}

}  // namespace

extern "C" olog_backend *olog_backend_streamf(olog_backend *backend, olog_streamf_config *config,
                                              int8_t min_severity, int8_t max_severity) {
  streamf *s = build(config);
  *backend = olog_backend{min_severity,
                          max_severity,
                          nullptr,
                          nullptr,
                          olog_backend_streamf_printf,
                          olog_backend_streamf_destroy,
                          s != nullptr ? &s->state : nullptr};
  return backend;
}

namespace {

void print_line(olog *log, olog_backend *backend, uint8_t severity, va_list args) noexcept {
  streamf *s = impl(backend);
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

extern "C" int olog_backend_streamf_printf(olog *log, olog_backend *backend, uint8_t severity,
                                           va_list args) {
  print_line(log, backend, severity, args);
  return 0;
}

extern "C" int olog_backend_streamf_destroy(olog *, olog_backend *backend) {
  release(impl(backend));
  return 0;
}
