// The options subsystem's support: its failure and warning messages and its
// checked allocation and text duplication, which end the program (or, in
// return mode, the call) rather than hand a caller a null it never checks.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clo/clo_private.hpp"

namespace satutil::clo::detail {

void fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  satutil::util::detail::vfail(stderr, 1, format, args);
}

void failValue(const clo_option *option, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const Origin origin{option->key, option->source, option->sourceLine};
  satutil::util::detail::vfailAbout(origin, stderr, 1, format, args);
}

void warn(const char *format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void outOfMemory() { fail("-E- clo: out of memory\n"); }

void *checkedMalloc(size_t size) {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) outOfMemory();
  return block;
}

void *checkedCalloc(size_t count, size_t size) {
  void *block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block == nullptr) outOfMemory();
  return block;
}

char *dupText(const char *text, size_t length) {
  if (length == SIZE_MAX) outOfMemory();
  auto *copy = static_cast<char *>(checkedMalloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *dupText(const char *text) {
  return text == nullptr ? nullptr : dupText(text, std::strlen(text));
}

}  // namespace satutil::clo::detail
