// File-name parsing: references expanded, components normalised.
#include <satutil/paths.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "paths/strip_chars.hpp"
#include "util/env_expand.hpp"
#include "util/errors.hpp"

namespace {

constexpr size_t kMaxText = SATUTIL_FILE_NAME_SIZE - 1;  // expanded text and result
constexpr size_t kMaxVariableName = 127;
constexpr size_t kMaxCurrentDirectory = 256;
constexpr int kMaxComponents = 128;

// parse_file_name has no way to report a failure to its caller, and a path
// cut short could name another file; like the "~" refusal, a text beyond the
// limits ends the process with a message on stdout.
[[noreturn]] void refuse(const char *what) {
  satutil::util::detail::fail(stdout, 1, "-E- parse_file_name: %s.\n", what);
}

using satutil::paths::detail::strip_bounds;

// ASCII only, whatever the locale: a variable name is letters, digits and
// underscores.
inline bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A text of at most kMaxText characters; appending past that refuses with
// the message given.
struct BoundedText {
  char data[SATUTIL_FILE_NAME_SIZE];
  size_t size;
  const char *overflow_message;

  void append(const char *text, size_t length) {
    if (length > kMaxText - size) refuse(overflow_message);
    std::memcpy(data + size, text, length);
    size += length;
    data[size] = '\0';
  }
  bool is_root() const noexcept { return size == 1 && data[0] == '/'; }
};

struct Component {
  const char *begin;
  size_t length;
  bool is(const char *text) const noexcept {
    return length == std::strlen(text) && std::memcmp(begin, text, length) == 0;
  }
  bool is_empty_or_dot() const noexcept { return length == 0 || is("."); }
};

// A reference of parse_file_name: "$" and the longest run of ASCII name
// characters after it; a name beyond kMaxVariableName refuses.
satutil::util::detail::env_reference read_ascii_name(const char *dollar) {
  const char *end = dollar + 1;
  while (is_name_char(*end)) ++end;
  const size_t name_length = static_cast<size_t>(end - dollar - 1);
  if (name_length > kMaxVariableName)
    refuse("an environment variable name is longer than 127 characters");
  return {end, dollar + 1, name_length};
}

// Environment expansion: a reference becomes the variable's value, unless
// the variable is unset or the name is empty.
void expand(const char *text, BoundedText &expanded) {
  satutil::util::detail::expand_env_references(
      text, read_ascii_name,
      [](const satutil::util::detail::env_reference &reference) -> const char * {
        if (reference.name_length == 0) return nullptr;
        char name[kMaxVariableName + 1];
        std::memcpy(name, reference.name, reference.name_length);
        name[reference.name_length] = '\0';
        return std::getenv(name);
      },
      [&expanded](const char *piece, size_t length) { expanded.append(piece, length); });
}

// Splits at every "/", keeping empty components; what follows the last
// component allowed is dropped.
int split_components(const char *text, Component (&components)[kMaxComponents]) noexcept {
  int count = 0;
  const char *rest = text;
  for (;;) {
    const char *slash = std::strchr(rest, '/');
    Component &c = components[count++];
    c.begin = rest;
    c.length = slash != nullptr ? static_cast<size_t>(slash - rest) : std::strlen(rest);
    strip_bounds(&c.begin, &c.length);
    if (slash == nullptr || count == kMaxComponents) return count;
    rest = slash + 1;
  }
}

void start_at_current_directory(BoundedText &result) {
  char directory[kMaxCurrentDirectory + 1];
  if (getcwd(directory, sizeof directory) == nullptr) {
    if (errno == ERANGE) refuse("the current directory is longer than 256 characters");
    refuse("the current directory cannot be obtained");
  }
  result.append(directory, std::strlen(directory));
}

// ".." cuts the result at its last "/": up to the root at most, and to the
// empty text in a relative path that holds no "/".
void go_up(BoundedText &result) {
  size_t slash = result.size;
  while (slash > 0 && result.data[slash - 1] != '/') --slash;
  if (slash == 0)
    result.size = 0;
  else
    result.size = slash - 1 == 0 ? 1 : slash - 1;
  result.data[result.size] = '\0';
}

void parse(const char *text, char *out);

}  // namespace

extern "C" void parse_file_name(const char *text, char *out) {
  out[0] = '\0';
  satutil::util::detail::entry([&] { parse(text, out); });
}

namespace {

void parse(const char *text, char *out) {
  // In return mode a refused name leaves out empty.
  BoundedText expanded{{}, 0, "the expanded file name is longer than 1023 characters"};
  expand(text, expanded);

  Component components[kMaxComponents];
  const int count = split_components(expanded.data, components);

  BoundedText result{{}, 0, "the resulting path is longer than 1023 characters"};
  bool absolute = true;
  int next = 0;
  const Component &first = components[0];
  if (first.length > 0 && first.begin[0] == '~') {
    satutil::util::detail::fail(stdout, 1, "%s", "\nInterpretation of ~ is no longer supported.\n");
  } else if (first.is(".")) {
    start_at_current_directory(result);
    next = 1;
  } else if (first.is("..")) {
    start_at_current_directory(result);  // the ".." itself goes up from it
  } else if (first.length == 0) {
    next = 1;
    while (next < count && components[next].is_empty_or_dot()) ++next;
    if (next == count) {
      // An empty or blank text stays empty; "/", "//", "/./." are the root.
      std::strcpy(out, count == 1 ? "" : "/");
      return;
    }
    if (components[next].is("..")) result.append("/", 1);
  } else {
    absolute = false;
  }

  for (int i = next; i < count; ++i) {
    const Component &c = components[i];
    if (c.is_empty_or_dot()) continue;
    if (c.is("..")) {
      go_up(result);
      continue;
    }
    if (!result.is_root() && (absolute || result.size > 0)) result.append("/", 1);
    result.append(c.begin, c.length);
  }
  std::memcpy(out, result.data, result.size + 1);
}

}  // namespace
