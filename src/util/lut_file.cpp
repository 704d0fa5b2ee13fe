// Look-up-table input: three columns of 16-bit numbers, 256 rows.
#include <satutil/util.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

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
