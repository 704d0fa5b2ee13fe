// Line by line reading with read errors told from the end of the file.
#include "util/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace satutil::util::detail {

ssize_t read_retrying(int fd, void *buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

namespace {

// Whole blocks go straight into the line buffer: stdio's buffer would be a
// second copy of every byte.
constexpr std::size_t kBlock = std::size_t{1} << 18;

}  // namespace

LineReader::LineReader(std::FILE *file, std::size_t max_length) noexcept
    : file_(file), fd_(fileno(file)), max_length_(max_length) {
  if (fd_ < 0) std::setvbuf(file_, nullptr, _IONBF, 0);
}

LineReader::~LineReader() { std::free(buffer_); }

ssize_t LineReader::read_block(char *into, std::size_t size) noexcept {
  if (fd_ >= 0) return read_retrying(fd_, into, size);
  for (;;) {
    // Cleared first so that a failed fread that sets no errno is reported as EIO below, not as a
    // stale EINTR that would be retried.
    errno = 0;
    const std::size_t got = std::fread(into, 1, size, file_);
    if (std::ferror(file_) != 0) {
      if (errno != EINTR) {
        if (errno == 0) errno = EIO;
        return -1;
      }
      // An interruption is no error: the stream must not keep the flag,
      // or a later end of the file would pass for one.
      std::clearerr(file_);
      // Bytes that arrived before the interruption are still returned; a count of 0 must not be,
      // since refill() takes 0 for the end of the file.
      if (got == 0) continue;
    }
    return static_cast<ssize_t>(got);
  }
}

LineReader::Status LineReader::refill() noexcept {
  // Moving the unread bytes to the front overwrites the line handed out last, which is why its
  // text lasts only until the next call.
  if (begin_ > 0) {
    std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
    scanned_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  // With a single byte left, the read below would ask for 0 bytes and its result would pass for
  // the end of the file. At capacity 262144 and end_ 262143 the buffer doubles to 524288.
  if (capacity_ - end_ <= 1) {
    const std::size_t grown = capacity_ == 0 ? kBlock : capacity_ * 2;
    // The comparison catches a doubling that wraps around. When realloc fails, buffer_ still owns
    // the old block and the destructor frees it.
    void *bigger = grown > capacity_ ? std::realloc(buffer_, grown) : nullptr;
    if (bigger == nullptr) return failure_ = Status::kNoMemory;
    buffer_ = static_cast<char *>(bigger);
    capacity_ = grown;
  }
  const ssize_t got = read_block(buffer_ + end_, capacity_ - 1 - end_);
  if (got < 0) {
    error_ = errno;
    return failure_ = Status::kError;
  }
  if (got == 0) at_end_ = true;
  end_ += static_cast<std::size_t>(got);
  return Status::kLine;
}

LineReader::Status LineReader::next(Line *line) noexcept {
  for (;;) {
    if (failure_ != Status::kLine) return failure_;
    if (begin_ < end_) {
      char *start = buffer_ + begin_;
      // Starts at scanned_, so a line spanning several blocks is not searched again from its
      // beginning.
      const void *feed = std::memchr(buffer_ + scanned_, '\n', end_ - scanned_);
      if (feed != nullptr) {
        const auto length = static_cast<std::size_t>(static_cast<const char *>(feed) - start);
        if (length > max_length_) return failure_ = Status::kTooLong;
        *line = Line{start, length, true};
        // With "ab\ncd" buffered from 0, length is 2 and both indexes become 3, the "c".
        begin_ = scanned_ = begin_ + length + 1;
        return Status::kLine;
      }
      scanned_ = end_;
      // Stops an overlong line before its line feed is seen, so the buffer does not keep growing
      // for it.
      if (end_ - begin_ > max_length_) return failure_ = Status::kTooLong;
      if (at_end_) {
        *line = Line{start, end_ - begin_, false};
        begin_ = scanned_ = end_;
        return Status::kLine;
      }
    }
    if (at_end_) return Status::kEnd;
    // The result can be dropped: a failure is kept in failure_, which the top of the loop checks
    // before touching the buffer.
    refill();
  }
}

// The buffer's memory is kept for reuse. A successful seek clears whatever failure was stored,
// kTooLong and kNoMemory included.
bool LineReader::rewind() noexcept {
  begin_ = end_ = scanned_ = 0;
  at_end_ = false;
  const bool back = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_SET) == 0 : std::fseek(file_, 0, SEEK_SET) == 0;
  if (back) {
    failure_ = Status::kLine;
    return true;
  }
  error_ = errno;
  failure_ = Status::kError;
  return false;
}

}  // namespace satutil::util::detail
