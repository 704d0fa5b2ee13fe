// The zs_* substring helpers: splitting at a delimiter, stripping, finding.
#include <satutil/paths.h>

#include <cstdlib>
#include <cstring>

#include "paths/strip_chars.hpp"

using satutil::paths::detail::strip_bounds;

// Each part is a malloc'd copy for the caller to free. "a,b,c" split at "," with max_parts 2 gives
// "a" and "b"; the "c" is dropped.
extern "C" int32_t zs_strparts(const char *text, const char *delimiter, int32_t max_parts,
                               char **parts) {
  if (max_parts < 1) return 0;
  const size_t delimiter_length = std::strlen(delimiter);
  int32_t count = 0;
  const char *rest = text;
  for (;;) {
    // An empty delimiter would match at rest without ever moving it on, so the whole text becomes
    // one part instead.
    const char *hit =
        *rest != '\0' && delimiter_length > 0 ? std::strstr(rest, delimiter) : nullptr;
    const size_t length = hit != nullptr ? static_cast<size_t>(hit - rest) : std::strlen(rest);
    char *part = static_cast<char *>(std::malloc(length + 1));
    if (part == nullptr) {
      while (count > 0) std::free(parts[--count]);
      return -1;
    }
    std::memcpy(part, rest, length);
    part[length] = '\0';
    parts[count++] = part;
    if (hit == nullptr || count == max_parts) return count;
    rest = hit + delimiter_length;
  }
}

extern "C" int zs_strip(char *text) {
  const char *begin = text;
  size_t length = std::strlen(text);
  strip_bounds(&begin, &length);
  // Source and destination can overlap, hence memmove; " a b " moves down by one and ends at
  // length 3.
  std::memmove(text, begin, length);
  text[length] = '\0';
  return 0;
}

extern "C" char *zs_substr(const char *text, const char *sub) {
  // strstr would find an empty sub even in an empty text; here that case gives null.
  if (*text == '\0') return nullptr;
  // Like strstr, the result points into the caller's text, which may well be
  // writable.
  return const_cast<char *>(std::strstr(text, sub));
}
