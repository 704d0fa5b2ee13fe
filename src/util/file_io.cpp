// Reads and writes that a signal does not break.
#include "util/file_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace satutil::util::detail {

bool write_all(int fd, const void *data, std::size_t size) noexcept {
  const char *at = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd, at, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::size_t write_retrying(std::FILE *stream, const void *data, std::size_t size) noexcept {
  const char *at = static_cast<const char *>(data);
  std::size_t done = 0;
  while (done < size) {
    errno = 0;
    done += std::fwrite(at + done, 1, size - done, stream);
    if (done == size || std::ferror(stream) == 0 || errno != EINTR) break;
    std::clearerr(stream);
  }
  return done;
}

std::size_t read_retrying(std::FILE *stream, void *buffer, std::size_t size) noexcept {
  char *at = static_cast<char *>(buffer);
  std::size_t done = 0;
  while (done < size) {
    errno = 0;
    done += std::fread(at + done, 1, size - done, stream);
    if (done == size || std::ferror(stream) == 0 || errno != EINTR) break;
    std::clearerr(stream);
  }
  return done;
}

namespace {

int fd_of(void *cookie) noexcept {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
}

ssize_t cookie_read(void *cookie, char *buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_of(cookie), buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// stdio takes a short count for a failed write.
ssize_t cookie_write(void *cookie, const char *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd_of(cookie), data + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  return static_cast<ssize_t>(done);
}

int cookie_seek(void *cookie, off64_t *offset, int whence) {
  const off64_t at = ::lseek64(fd_of(cookie), *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

// Linux releases the descriptor even when close reports EINTR; closing it
// again could close a file another thread has just opened.
int cookie_close(void *cookie) {
  if (::close(fd_of(cookie)) == 0 || errno == EINTR) return 0;
  return -1;
}

}  // namespace

std::FILE *open_input(const char *path, const char *mode) noexcept {
  for (;;) {
    std::FILE *file = std::fopen(path, mode);
    if (file != nullptr || errno != EINTR) return file;
  }
}

// The file is opened by fopen itself (its modes, its errors, and whatever
// a program puts in front of fopen, as the fuzz harnesses do), then its
// descriptor moves to a stream of ours. Should that fail, stdio's stream
// serves as it is.
std::FILE *open_output(const char *path, const char *mode) noexcept {
  std::FILE *opened = open_input(path, mode);
  if (opened == nullptr) return nullptr;
  const int fd = ::dup(fileno(opened));
  if (fd < 0) return opened;
  const int fd_flags = ::fcntl(fileno(opened), F_GETFD);
  if (fd_flags >= 0) ::fcntl(fd, F_SETFD, fd_flags);
  const cookie_io_functions_t io = {cookie_read, cookie_write, cookie_seek, cookie_close};
  std::FILE *stream =
      fopencookie(reinterpret_cast<void *>(static_cast<std::intptr_t>(fd)), mode, io);
  if (stream == nullptr) {
    ::close(fd);
    return opened;
  }
  std::fclose(opened);
  // fopen gives a terminal line buffering; a stream of our own would
  // otherwise hold a log's lines until its buffer fills.
  if (isatty(fd) != 0) std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  return stream;
}

}  // namespace satutil::util::detail
