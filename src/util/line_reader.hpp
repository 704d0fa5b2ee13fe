// Reading text files line by line, for every reader of the library that
// takes a file apart at its line feeds: table files, parameter files and
// the file-format definition file. The rules they share live here:
//
// - a read error is an error, never the end of the file: the line it cuts
//   is not handed out, and every later call reports the error again;
// - a read interrupted by a signal (EINTR) is tried again, so a signal
//   handler installed without SA_RESTART loses no data;
// - a last line without its line feed is a line like the others;
// - running out of memory for a long line is told apart from a bad file.
//
// What differs between the readers (comment rules, whether the line feed is
// part of the entry, a limit on the line length, the messages) stays with
// each reader.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace satutil::util::detail {

// read(2) with EINTR tried again: the bytes read (0 at the end of the file),
// or -1 with errno set.
ssize_t read_retrying(int fd, void *buffer, std::size_t size) noexcept;

class LineReader {
 public:
  enum class Status {
    kLine,      // *line holds the next line
    kEnd,       // no more lines
    kError,     // a read failed; error() tells why
    kNoMemory,  // a line longer than the buffer could not be given room
    kTooLong,   // a line longer than the limit given to the constructor
  };

  // The text of a line: its bytes without the line feed. text[length] may
  // be written (it is the line feed, or a spare byte for a last line without
  // one), so a caller can end the line with a NUL in place. The text stays
  // valid until the next call.
  struct Line {
    char *text;
    std::size_t length;
    bool ended;  // the line had its line feed
  };

  // Reads file from where it stands. A file with a descriptor is read with
  // read(2) and the stream's own buffer is left out (nothing must have been
  // read through it); a stream without one (fopencookie, fmemopen) is read
  // with fread. The reader neither owns nor closes file.
  explicit LineReader(std::FILE *file, std::size_t max_length = SIZE_MAX) noexcept;
  ~LineReader();
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  Status next(Line *line) noexcept;

  // The errno of the failed read after kError.
  int error() const noexcept { return error_; }

  // Back to the start of the file, forgetting what is buffered; false (with
  // errno set) when the file cannot go back, after which next() gives
  // kError.
  bool rewind() noexcept;

 private:
  Status refill() noexcept;
  ssize_t read_block(char *into, std::size_t size) noexcept;

  std::FILE *file_;
  int fd_;
  std::size_t max_length_;
  char *buffer_ = nullptr;
  // buffer_[begin_, end_) is unread; the line feed search has covered
  // [begin_, scanned_). capacity_ keeps one byte past end_ for a last line.
  std::size_t capacity_ = 0, begin_ = 0, end_ = 0, scanned_ = 0;
  bool at_end_ = false;
  Status failure_ = Status::kLine;  // kLine while none
  int error_ = 0;
};

}  // namespace satutil::util::detail
