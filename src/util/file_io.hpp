// Opening, writing and closing the files the library works on, with the
// rules every subsystem shares:
//
// - a signal that interrupts a read or a write (EINTR, from a handler
//   installed without SA_RESTART, on a pipe, FIFO or terminal) is no
//   failure: the call is made again, and no byte is lost or doubled;
// - a file only read is closed without looking at the result: its close
//   loses nothing (InputFile);
// - a file written is closed by its writer, who must know whether every
//   byte reached it: a full disk may show at the close alone (OutputFile).
//
// stdio itself gives up at EINTR and throws away what its buffer held, so
// a file the library writes is opened with open_output, whose stream does
// its own reads and writes; a caller's stream is written with
// write_retrying, which goes on after an interrupted write.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

namespace satutil::util::detail {

// write(2) of every byte, EINTR tried again; false (errno set) when a write
// fails.
bool write_all(int fd, const void *data, std::size_t size) noexcept;

// fwrite of every byte to a stream the library does not own, taking up an
// interrupted write where it stopped; the bytes written. A buffered stream
// whose flush is interrupted has already dropped what it held: only the
// stream's owner can prevent that (SA_RESTART, or a stream opened with
// open_output).
std::size_t write_retrying(std::FILE *stream, const void *data, std::size_t size) noexcept;

// fread of size bytes from a stream the library does not own, taking up an
// interrupted read where it stopped; the bytes read (fewer at the end of
// the file or after an error, which the stream's flags tell apart).
std::size_t read_retrying(std::FILE *stream, void *buffer, std::size_t size) noexcept;

// fopen(path, mode) for a file the library reads, made again when a signal
// interrupts it (opening a FIFO waits for its writer).
std::FILE *open_input(const char *path, const char *mode = "r") noexcept;

// fopen(path, mode) for a file the library writes (or reads and writes):
// the stream's reads and writes retry EINTR. Modes and errors are fopen's
// (null with errno set). The stream has no descriptor of its own as stdio
// sees it (fileno gives -1).
std::FILE *open_output(const char *path, const char *mode) noexcept;

// A file the library reads: closed when it goes out of scope.
struct InputCloser {
  void operator()(std::FILE *file) const noexcept { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, InputCloser>;

// A file the library writes. finish() closes it and tells whether every
// write and the close succeeded; a file given up without finish() (its
// failure is already reported) is closed when it goes out of scope.
class OutputFile {
 public:
  explicit OutputFile(std::FILE *file = nullptr) noexcept : file_(file) {}
  ~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OutputFile(OutputFile &&other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  OutputFile &operator=(OutputFile &&) = delete;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  std::FILE *get() const noexcept { return file_; }
  explicit operator bool() const noexcept { return file_ != nullptr; }

  bool finish() noexcept {
    std::FILE *file = file_;
    file_ = nullptr;
    bool written = std::ferror(file) == 0;
    if (std::fclose(file) != 0) written = false;
    return written;
  }

 private:
  std::FILE *file_;
};

}  // namespace satutil::util::detail
