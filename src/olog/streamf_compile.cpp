// The formatted backend's format compiler: a line format of texts, escapes
// and named pointers turned into the pieces print walks.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "olog/streamf.hpp"
#include "util/text_copy.hpp"

namespace satutil::olog::detail::streamf {

namespace {

using satutil::util::detail::copy_text;

constexpr const char default_time_format[] = "%FT%T%z";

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

}  // namespace

// Text kept as is: none of the messages below ends its line; callers match
// them byte for byte.
bool compile(backend_data *s, olog_streamf_config *config) noexcept {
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
        kind = kind_message, target = builtin_target(message);
        has_message = true;
        break;
      case 't':
        kind = kind_plain, target = builtin_target(time_of_day);
        if (st.time_format == nullptr) {
          if (config->time_format == nullptr) config->time_format = default_time_format;
          st.time_format = copy_text(config->time_format);
          if (st.time_format == nullptr) return false;
        }
        break;
      case 'u': kind = kind_severity, target = builtin_target(upper); break;
      case 'l': kind = kind_severity, target = builtin_target(lower); break;
      case 'm': kind = kind_severity, target = builtin_target(mixed); break;
      case 'n': kind = kind_severity, target = builtin_target(numeric); break;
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
            // Text kept as is: it names `f` and `s` only, though F and A are
            // accepted too, and closes with two backquotes.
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
            // Text kept as is: bare, without the prefix the other messages
            // of the compiler carry.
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
  if (!has_message) push(kind_message, builtin_target(message));
  return true;
}

}  // namespace satutil::olog::detail::streamf
