// The options subsystem's support: its failure and warning messages and its
// checked allocation and text duplication, which end the program rather
// than hand a caller a null it never checks.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clo/clo_private.hpp"

namespace satutil::clo::detail {

void fail(const char *format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::exit(1);
}

void warn(const char *format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void outOfMemory() noexcept { fail("-E- clo: out of memory\n"); }

void *checkedMalloc(size_t size) noexcept {
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) outOfMemory();
  return block;
}

void *checkedCalloc(size_t count, size_t size) noexcept {
  void *block = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block == nullptr) outOfMemory();
  return block;
}

char *dupText(const char *text, size_t length) noexcept {
  if (length == SIZE_MAX) outOfMemory();
  auto *copy = static_cast<char *>(checkedMalloc(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char *dupText(const char *text) noexcept {
  return text == nullptr ? nullptr : dupText(text, std::strlen(text));
}

}  // namespace satutil::clo::detail
