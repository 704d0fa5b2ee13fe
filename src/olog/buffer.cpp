// Buffer backend: every message appended to one growing text in memory.
#include <satutil/olog.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>

#include "olog/guard.hpp"

static_assert(std::is_standard_layout_v<olog_buffer> && std::is_trivially_copyable_v<olog_buffer>);

namespace {

// The public record comes first, so that a backend's data points at both;
// the guard of the threads that print stays outside the record, whose
// layout callers read.
struct guarded_buffer {
  olog_buffer record;
  std::mutex guard;
};

static_assert(std::is_standard_layout_v<guarded_buffer>);

inline olog_buffer *state(const olog_backend *backend) noexcept {
  return static_cast<olog_buffer *>(backend->data);
}

inline std::mutex &guard_of(olog_buffer *b) noexcept {
  return reinterpret_cast<guarded_buffer *>(b)->guard;
}

int buffer_has_error(olog *, olog_backend *backend) {
  const olog_buffer *b = state(backend);
  return b == nullptr || b->buffer == nullptr;
}

int buffer_print_error(olog *, olog_backend *backend, FILE *stream) {
  const olog_buffer *b = state(backend);
  if (b == nullptr) {
    std::fputs("Couldn't malloc object\n", stream);
    return 1;
  }
  if (b->buffer == nullptr) {
    std::fputs("Couldn't malloc buffer\n", stream);
    return 1;
  }
  return 0;
}

// The block could not grow: the collected text is dropped and the backend
// reports a missing block from now on.
int drop_text(olog_buffer *b) noexcept {
  std::free(b->buffer);
  *b = olog_buffer{};
  return 1;
}

int buffer_print(olog *, olog_backend *backend, uint8_t, va_list args) noexcept {
  olog_buffer *b = state(backend);
  if (b == nullptr) return 1;
  satutil::olog::detail::message_guard whole_message(guard_of(b));
  if (b->buffer == nullptr) return 1;
  va_list copy;
  va_copy(copy, args);
  const char *format = va_arg(copy, const char *);
  const int n = std::vsnprintf(b->cursor, b->capacity - b->length, format, copy);
  va_end(copy);
  if (n < 0) {
    *b->cursor = '\0';  // whatever the failed attempt left is not part of the text
    return 1;
  }
  const size_t needed = static_cast<size_t>(n);
  if (needed >= b->capacity - b->length) {
    // The block doubles until the whole message fits; the doublings are
    // counted first so that the block is reallocated and the message
    // formatted again only once.
    size_t capacity = b->capacity;
    while (needed >= capacity - b->length) {
      if (capacity > SIZE_MAX / 2) return drop_text(b);
      capacity *= 2;
    }
    auto *grown = static_cast<char *>(std::realloc(b->buffer, capacity));
    if (grown == nullptr) return drop_text(b);
    b->buffer = grown;
    b->cursor = grown + b->length;
    b->capacity = capacity;
    va_copy(copy, args);
    format = va_arg(copy, const char *);
    const int again = std::vsnprintf(b->cursor, b->capacity - b->length, format, copy);
    va_end(copy);
    if (again < 0 || static_cast<size_t>(again) != needed) {
      *b->cursor = '\0';
      return 1;
    }
  }
  b->cursor += needed;
  b->length += needed;
  return 0;
}

int buffer_destroy(olog *, olog_backend *backend) {
  olog_buffer *b = state(backend);
  if (b != nullptr) {
    std::free(b->buffer);
    auto *guarded = reinterpret_cast<guarded_buffer *>(b);
    guarded->~guarded_buffer();
    std::free(guarded);
  }
  return 0;
}

void clear(olog_backend *backend) noexcept {
  olog_buffer *b = state(backend);
  if (b == nullptr) return;
  satutil::olog::detail::message_guard between_messages(guard_of(b));
  if (b->buffer == nullptr) return;
  b->buffer[0] = '\0';
  b->cursor = b->buffer;
  b->length = 0;
}

}  // namespace

extern "C" olog_backend *olog_backend_buffer(olog_backend *backend, size_t initial_size,
                                             int8_t min_severity, int8_t max_severity) {
  if (initial_size == 0) initial_size = 1;
  void *block = std::malloc(sizeof(guarded_buffer));
  olog_buffer *b = block != nullptr ? &(new (block) guarded_buffer{})->record : nullptr;
  if (b != nullptr) {
    b->buffer = static_cast<char *>(std::malloc(initial_size));
    if (b->buffer != nullptr) {
      b->buffer[0] = '\0';
      b->cursor = b->buffer;
      b->capacity = initial_size;
    }
  }
  *backend = olog_backend{min_severity,
                          max_severity,
                          buffer_has_error,
                          buffer_print_error,
                          buffer_print,
                          buffer_destroy,
                          b};
  return backend;
}

extern "C" void olog_backend_buffer_clear(olog_backend *backend) { clear(backend); }
