// Byte order: the host's, and elements reversed in place, in a copy, and
// on reading and writing.
#include <satutil/util.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/file_io.hpp"

namespace {

void reverse_elements(char *buffer, size_t size, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) std::reverse(buffer + i * size, buffer + (i + 1) * size);
}

void reverse_copy_elements(const char *source, char *target, size_t size, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i)
    std::reverse_copy(source + i * size, source + (i + 1) * size, target + i * size);
}

// fwrite_swap writes its reversed copy through a bounded block, so it never
// needs a block as large as the caller's data.
constexpr size_t kSwapChunk = 64 * 1024;

}  // namespace

extern "C" int32_t endianess(void) {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1 ? 1 : 0;
}

// The bytes are reversed in place, so unlike a copy through a temporary
// block this cannot fail for want of memory.
extern "C" int swapc_bytes(char *buffer, int size, int count) {
  if (size < 1 || count < 1) return 0;
  reverse_elements(buffer, static_cast<size_t>(size), static_cast<size_t>(count));
  return 0;
}

extern "C" int swapc_bytes2(const char *source, char *target, int size, int count) {
  if (size < 1 || count < 1) return 0;
  reverse_copy_elements(source, target, static_cast<size_t>(size), static_cast<size_t>(count));
  return 0;
}

extern "C" size_t fread_swap(int order, void *buffer, size_t size, size_t count, FILE *stream) {
  // A read that a signal interrupts goes on: bytes and whole elements, as
  // fread counts them.
  size_t got = 0;
  if (size > 0 && count <= SIZE_MAX / size)
    got = satutil::util::detail::read_retrying(stream, buffer, size * count) / size;
  else
    got = std::fread(buffer, size, count, stream);
  if (order != endianess() && size > 1) reverse_elements(static_cast<char *>(buffer), size, count);
  return got;
}

extern "C" size_t fwrite_swap(int order, const void *data, size_t size, size_t count,
                              FILE *stream) {
  // A write that a signal interrupts goes on where it stopped.
  if (order == endianess() || size <= 1) {
    if (size == 0 || count > SIZE_MAX / size) return std::fwrite(data, size, count, stream);
    return satutil::util::detail::write_retrying(stream, data, size * count) / size;
  }
  const char *source = static_cast<const char *>(data);
  char local[kSwapChunk];
  char *block = local;
  size_t per_chunk = kSwapChunk / size;
  if (per_chunk == 0) {
    // An element larger than the local block: one element at a time.
    block = static_cast<char *>(std::malloc(size));
    if (block == nullptr) return 0;
    per_chunk = 1;
  }
  size_t written = 0;
  while (written < count) {
    size_t n = std::min(per_chunk, count - written);
    reverse_copy_elements(source + written * size, block, size, n);
    size_t put = satutil::util::detail::write_retrying(stream, block, size * n) / size;
    written += put;
    if (put < n) break;
  }
  if (block != local) std::free(block);
  return written;
}
