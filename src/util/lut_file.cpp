// Look-up-table input: three columns of 16-bit numbers, 256 rows.
#include <satutil/util.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "util/file_io.hpp"
#include "util/line_reader.hpp"

namespace {

// The bytes of a file, one at a time, as getc and ungetc give them, except
// that a read error is told from the end of the file and a read that a
// signal interrupts is made again.
class ByteSource {
 public:
  explicit ByteSource(int fd) noexcept : fd_(fd) {}

  int get() noexcept {
    if (pos_ == end_) {
      if (failed_ || at_end_) return EOF;
      const ssize_t got = satutil::util::detail::read_retrying(fd_, block_, sizeof block_);
      if (got <= 0) {
        (got < 0 ? failed_ : at_end_) = true;
        return EOF;
      }
      pos_ = 0;
      end_ = static_cast<size_t>(got);
    }
    return static_cast<unsigned char>(block_[pos_++]);
  }
  // Only the byte get() gave last, as ungetc is used here.
  void unget() noexcept { --pos_; }
  bool failed() const noexcept { return failed_; }

 private:
  int fd_;
  char block_[4096];
  size_t pos_ = 0, end_ = 0;
  bool at_end_ = false, failed_ = false;
};

// One "%hd" conversion of fscanf, without its undefined behaviour for a
// number beyond the 16-bit range, which keeps its low 16 bits here (what the
// C library gives for any number within the range of long). White space is
// skipped, then an optional sign and decimal digits. Returns 1 when a value
// was stored, 0 at a character that starts no number (left unread, as fscanf
// leaves it), EOF at the end of the file.
int scan_short(ByteSource *file, int16_t *value) noexcept {
  int c = file->get();
  while (c != EOF && std::isspace(c)) c = file->get();
  if (c == EOF) return EOF;
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = file->get();
  if (c == EOF) return EOF;
  if (std::isdigit(c) == 0) {
    file->unget();
    return 0;
  }
  uint16_t bits = 0;
  for (; c != EOF && std::isdigit(c) != 0; c = file->get())
    bits = static_cast<uint16_t>(bits * 10u + static_cast<unsigned>(c - '0'));
  if (c != EOF) file->unget();
  if (negative) bits = static_cast<uint16_t>(0u - bits);
  std::memcpy(value, &bits, sizeof bits);  // two's complement
  return 1;
}

// fscanf(file, "%hd%hd%hd\n", ...): the number of values stored, or EOF when
// the file ended before the first.
int scan_row(ByteSource *file, int16_t *a, int16_t *b, int16_t *c) noexcept {
  int16_t *const targets[] = {a, b, c};
  int stored = 0;
  for (int16_t *target : targets) {
    const int result = scan_short(file, target);
    if (result == EOF) return stored == 0 ? EOF : stored;
    if (result == 0) return stored;
    ++stored;
  }
  int next = file->get();
  while (next != EOF && std::isspace(next)) next = file->get();
  if (next != EOF) file->unget();
  return stored;
}

}  // namespace

extern "C" int getlut_file(const char *path, int16_t *first, int16_t *second, int16_t *third) {
  satutil::util::detail::InputFile file(satutil::util::detail::open_input(path));
  if (!file) {
    std::printf("[getlut_file] error opening the lut file\n");
    return 1;
  }
  ByteSource bytes(fileno(file.get()));
  for (int row = 0; row < 256; ++row) {
    // Short or malformed files are no error: rows not supplied keep their
    // values, as callers that pre-fill the tables expect.
    if (scan_row(&bytes, &first[row], &second[row], &third[row]) == EOF) break;
  }
  // A file that fails to read is not a short file: its missing rows would
  // pass for rows it does not supply.
  if (bytes.failed()) {
    std::printf("[getlut_file] error reading the lut file\n");
    return -1;
  }
  return 0;
}
