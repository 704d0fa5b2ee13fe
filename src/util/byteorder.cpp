// Byte order, file size and look-up-table input.
#include <satutil/util.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// One "%hd" conversion of fscanf, without its undefined behaviour for a
// number beyond the 16-bit range, which keeps its low 16 bits here (what the
// C library gives for any number within the range of long). White space is
// skipped, then an optional sign and decimal digits. Returns 1 when a value
// was stored, 0 at a character that starts no number (left unread, as fscanf
// leaves it), EOF at the end of the file.
int scan_short(FILE *file, int16_t *value) noexcept {
  int c = std::getc(file);
  while (c != EOF && std::isspace(c)) c = std::getc(file);
  if (c == EOF) return EOF;
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(file);
  if (c == EOF) return EOF;
  if (std::isdigit(c) == 0) {
    std::ungetc(c, file);
    return 0;
  }
  uint16_t bits = 0;
  for (; c != EOF && std::isdigit(c) != 0; c = std::getc(file))
    bits = static_cast<uint16_t>(bits * 10u + static_cast<unsigned>(c - '0'));
  if (c != EOF) std::ungetc(c, file);
  if (negative) bits = static_cast<uint16_t>(0u - bits);
  std::memcpy(value, &bits, sizeof bits);  // two's complement
  return 1;
}

// fscanf(file, "%hd%hd%hd\n", ...): the number of values stored, or EOF when
// the file ended before the first.
int scan_row(FILE *file, int16_t *a, int16_t *b, int16_t *c) noexcept {
  int16_t *const targets[] = {a, b, c};
  int stored = 0;
  for (int16_t *target : targets) {
    const int result = scan_short(file, target);
    if (result == EOF) return stored == 0 ? EOF : stored;
    if (result == 0) return stored;
    ++stored;
  }
  int next = std::getc(file);
  while (next != EOF && std::isspace(next)) next = std::getc(file);
  if (next != EOF) std::ungetc(next, file);
  return stored;
}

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
  size_t got = std::fread(buffer, size, count, stream);
  if (order != endianess() && size > 1) reverse_elements(static_cast<char *>(buffer), size, count);
  return got;
}

extern "C" size_t fwrite_swap(int order, const void *data, size_t size, size_t count,
                              FILE *stream) {
  if (order == endianess() || size <= 1) return std::fwrite(data, size, count, stream);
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
    size_t put = std::fwrite(block, size, n, stream);
    written += put;
    if (put < n) break;
  }
  if (block != local) std::free(block);
  return written;
}

extern "C" int32_t filesize(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  if (info.st_size < 0 || info.st_size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.st_size);
}

extern "C" int32_t filesize_(const char *path, size_t /*length*/) { return filesize(path); }

extern "C" int32_t lenstr_(const char *text, size_t length) {
  size_t n = 0;
  while (n < length && text[n] != ' ' && text[n] != '\0') ++n;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

extern "C" int getlut_file(const char *path, int16_t *first, int16_t *second, int16_t *third) {
  FILE *file = std::fopen(path, "r");
  if (file == nullptr) {
    std::printf("[getlut_file] error opening the lut file\n");
    return 1;
  }
  for (int row = 0; row < 256; ++row) {
    // Short or malformed files are no error: rows not supplied keep their
    // values, as callers that pre-fill the tables expect.
    if (scan_row(file, &first[row], &second[row], &third[row]) == EOF) break;
  }
  std::fclose(file);
  return 0;
}
