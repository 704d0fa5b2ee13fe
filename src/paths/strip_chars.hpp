// The strip rule that file-name components and zs_strip share.
#pragma once

#include <cstddef>

namespace satutil::paths::detail {

// The characters lost at both ends: exactly blank, tab and line feed, fewer
// than the C locale's white space (a carriage return or a vertical tab
// stays), whatever the locale.
inline bool is_strip_char(char c) noexcept { return c == ' ' || c == '\t' || c == '\n'; }

// Shrinks [*begin, *begin + *length) to leave out the strip characters at
// both ends.
inline void strip_bounds(const char **begin, size_t *length) noexcept {
  while (*length > 0 && is_strip_char((*begin)[*length - 1])) --*length;
  while (*length > 0 && is_strip_char(**begin)) {
    ++*begin;
    --*length;
  }
}

}  // namespace satutil::paths::detail
