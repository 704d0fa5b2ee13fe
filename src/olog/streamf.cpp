// Formatted stream backend: each message written inside a compiled line
// format of texts, built-in escapes and the caller's named pointers.
#include <satutil/olog.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <type_traits>

#include <stdio_ext.h>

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
constexpr size_t unknown_length =
    SIZE_MAX;  // a text found through a pointer, measured when written
constexpr size_t builtin_call =
    SIZE_MAX - 1;  // an early-bound built-in function: it writes into the line

// The pieces of one message are gathered here and reach the stream in one
// write (an unbuffered stderr would otherwise see one write per piece). It
// is flushed before any function of the caller runs, so that what such a
// function writes to the stream lands in its place.
struct line {
  FILE *stream;
  size_t length;
  char text[2048];
};

// The public state comes first, so that a backend's data points at both.
struct streamf {
  olog_streamf_state state;
  size_t *text_lengths;  // per piece: length of a literal text, builtin_call, else unknown
  line *current;         // the line that a print is assembling, else null
  char *time_text;       // the time of time_second, time_buffer_size bytes
  size_t time_length;    // bytes of time_text that strftime produced
  time_t time_second;    // valid when time_valid
  bool time_valid;
};

static_assert(std::is_standard_layout_v<streamf>);

inline streamf *impl(const olog_backend *backend) noexcept {
  return reinterpret_cast<streamf *>(backend->data);
}

// A stream with a buffer of its own (fully or line buffered, once it has
// been written to). An unbuffered one, such as standard error, would see a
// write per piece: it gets the line gathered here.
inline bool buffers_itself(FILE *stream) noexcept { return __fbufsize(stream) > 1; }

bool flush(line &l) noexcept {
  const size_t n = l.length;
  l.length = 0;
  return n == 0 || std::fwrite(l.text, 1, n, l.stream) == n;
}

bool append(line &l, const char *text, size_t n) noexcept {
  if (n > sizeof l.text - l.length) {
    if (!flush(l)) return false;
    if (n > sizeof l.text) return std::fwrite(text, 1, n, l.stream) == n;
  }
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

// ---- built-in piece functions ------------------------------------------------

int olog_backend_streamf_func_printf(olog *, olog_backend *backend, uint8_t, va_list args) {
  line &l = *impl(backend)->current;
  const char *format = va_arg(args, const char *);
  if (buffers_itself(l.stream)) {
    // The stream's own buffer joins the pieces into one write: what precedes
    // the message goes there, and the message is formatted straight into it
    // as fprintf does, without a pass through vsnprintf and a second copy.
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

int olog_backend_streamf_func_time(olog *, olog_backend *backend) {
  streamf *s = impl(backend);
  const time_t now = std::time(nullptr);
  if (!s->time_valid || now != s->time_second) {
    // localtime_r, unlike localtime, does not look at the zone file again
    // on every call.
    struct tm local;
    s->time_length =
        localtime_r(&now, &local) != nullptr
            ? std::strftime(s->time_text, s->state.time_buffer_size, s->state.time_format, &local)
            : 0;
    s->time_second = now;
    s->time_valid = true;
  }
  return append_result(*s->current, s->time_text, s->time_length);
}

// Severities without a name are written as their number.
int severity_name(olog_backend *backend, const std::string_view (&names)[8],
                  uint8_t severity) noexcept {
  line &l = *impl(backend)->current;
  if (severity >= 8) return append_number(l, severity);
  return append_result(l, names[severity].data(), names[severity].size());
}

int olog_backend_streamf_func_sev_upper(olog *, olog_backend *backend, uint8_t severity) {
  return severity_name(backend, satutil::olog::detail::severity_upper, severity);
}
int olog_backend_streamf_func_sev_lower(olog *, olog_backend *backend, uint8_t severity) {
  return severity_name(backend, satutil::olog::detail::severity_lower, severity);
}
int olog_backend_streamf_func_sev_mixed(olog *, olog_backend *backend, uint8_t severity) {
  return severity_name(backend, satutil::olog::detail::severity_mixed, severity);
}
int olog_backend_streamf_func_sev_numeric(olog *, olog_backend *backend, uint8_t severity) {
  return append_number(*impl(backend)->current, severity);
}

template <typename F>
inline void *as_target(F *function) noexcept {
  return reinterpret_cast<void *>(function);
}

// Built-in functions write into the line; any other function may write to
// the stream itself.
bool is_builtin(const void *target) noexcept {
  for (void *f :
       {as_target(olog_backend_streamf_func_printf), as_target(olog_backend_streamf_func_time),
        as_target(olog_backend_streamf_func_sev_upper),
        as_target(olog_backend_streamf_func_sev_lower),
        as_target(olog_backend_streamf_func_sev_mixed),
        as_target(olog_backend_streamf_func_sev_numeric)})
    if (f == target) return true;
  return false;
}

// ---- construction ---------------------------------------------------------------

void release(streamf *s) noexcept {
  if (s == nullptr) return;
  if (s->state.file_name != nullptr && s->state.stream != nullptr) std::fclose(s->state.stream);
  std::free(s->state.file_name);
  std::free(s->state.format);
  std::free(s->state.time_format);
  std::free(s->state.pieces);
  std::free(s->time_text);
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
  // The lengths of the literal texts share the pieces' block.
  st.pieces = static_cast<olog_streamf_piece *>(
      std::calloc(capacity, sizeof(olog_streamf_piece) + sizeof(size_t)));
  if (st.pieces == nullptr) return false;
  s->text_lengths = reinterpret_cast<size_t *>(st.pieces + capacity);
  auto push = [s, &st](uint32_t kind, void *target, size_t length = unknown_length) noexcept {
    if (kind != kind_text && is_builtin(target)) length = builtin_call;
    s->text_lengths[st.piece_count] = length;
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
          s->time_text = static_cast<char *>(std::malloc(st.time_buffer_size));
          if (st.time_format == nullptr || s->time_text == nullptr) return false;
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
  auto *s = static_cast<streamf *>(std::calloc(1, sizeof(streamf)));
  if (s == nullptr) return nullptr;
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

extern "C" int olog_backend_streamf_printf(olog *log, olog_backend *backend, uint8_t severity,
                                           va_list args) {
  streamf *s = impl(backend);
  if (s == nullptr) return 0;  // construction failed: nothing to write with
  const olog_streamf_state &st = s->state;
  line l;
  l.stream = st.stream;
  l.length = 0;
  // A function of the caller may log through this backend again.
  line *outer = s->current;
  s->current = &l;
  for (uint32_t i = 0; i < st.piece_count; ++i) {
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
      const size_t known = s->text_lengths[i];
      if (!append(l, text, known != unknown_length ? known : std::strlen(text))) break;
      continue;
    }
    if (s->text_lengths[i] != builtin_call && !is_builtin(target) && !flush(l)) break;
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
  flush(l);
  s->current = outer;
  return 0;
}

extern "C" int olog_backend_streamf_destroy(olog *, olog_backend *backend) {
  release(impl(backend));
  return 0;
}
