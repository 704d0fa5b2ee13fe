/** @file
 * satutil C++ interface: the exceptions of every C++ class and the guard that
 * turns the C library's return mode into them.
 *
 * The C++ classes call the C functions in #SATUTIL_ERRORS_RETURN mode (on
 * the calling thread, for the duration of the call only) and turn a stored
 * failure into an exception: what the C function would have printed before
 * ending the program is the exception's what(), byte for byte, and the
 * status it would have ended with is status().
 *
 * @code{.cpp}
 *     try {
 *       options.parse(argc, argv);
 *     } catch (const satutil::HelpRequested &h) {
 *       return h.print();  // help, version or a dump: print it, status 0
 *     } catch (const satutil::Error &e) {
 *       std::fputs(e.what(), stderr);
 *       return e.status();
 *     }
 * @endcode
 *
 * @par Threads
 * Any thread: the error mode and the stored error are per thread.
 */
#ifndef SATUTIL_ERROR_HPP
#define SATUTIL_ERROR_HPP

#include <satutil/util.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace satutil {

/** A failure of a library call: what() is the library's own text (for a C
 * function, the text it prints in exit mode), status() the status the
 * program would have ended with (1 for most failures). */
class Error : public std::runtime_error {
 public:
  /** A failure with the library's text and the status to end with. */
  explicit Error(const std::string &text, int status = 1)
      : std::runtime_error(text), status_(status) {}
  /** The exit status the C layer would have ended the program with. */
  int status() const noexcept { return status_; }

 private:
  int status_;
};

/** A failure about one option's value or presence: its key, where its value
 * came from ("command line", "default", a parameter file's name; empty when
 * it had none) and the parameter-file line (0 when none). */
class OptionError : public Error {
 public:
  /** A failure about the option key, whose value came from source, line. */
  OptionError(const std::string &text, int status, std::string key, std::string source, int line)
      : Error(text, status), key_(std::move(key)), source_(std::move(source)), line_(line) {}
  /** The option's key. */
  const std::string &key() const noexcept { return key_; }
  /** Where its value came from; empty when it had none. */
  const std::string &source() const noexcept { return source_; }
  /** The parameter-file line of the value; 0 when none. */
  int line() const noexcept { return line_; }

 private:
  std::string key_;
  std::string source_;
  int line_;
};

/** Help, version or an option dump was asked for: what() is the output the
 * C layer would have printed on standard output (the usage, the version
 * line, the dump), status() 0. The usual handling is one line:
 * `catch (const satutil::HelpRequested &h) { return h.print(); }`. */
class HelpRequested : public Error {
 public:
  /** The output asked for, with status 0. */
  explicit HelpRequested(const std::string &text) : Error(text, 0) {}
  /** Writes what() to standard output; returns status() (0), or 1 when the
   * output could not be written. */
  int print() const noexcept {
    const std::string text = what();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
      return 1;
    return status();
  }
};

/// @cond internal
namespace detail {

/** Switches the calling thread to return mode for one C call, with no error
 * stored, and restores the thread's mode afterwards. */
class ReturnMode {
 public:
  ReturnMode() noexcept : previous_(satutil_set_error_mode(SATUTIL_ERRORS_RETURN)) {
    satutil_clear_error();
  }
  ~ReturnMode() { satutil_set_error_mode(previous_); }
  ReturnMode(const ReturnMode &) = delete;
  ReturnMode &operator=(const ReturnMode &) = delete;

  /** Whether the call failed: a stored text or a non-zero status. */
  static bool failed() noexcept {
    return satutil_last_error() != nullptr || satutil_last_status() != 0;
  }

 private:
  int previous_;
};

/** The exception for the thread's stored error; what stands for the text
 * when the library could not keep one (memory exhausted). */
inline void throwStored(const char *what) {
  const char *stored = satutil_last_error();
  const std::string text = stored != nullptr ? stored : what;
  const int status = satutil_last_status();
  const char *key = nullptr;
  const char *source = nullptr;
  int line = 0;
  const bool about = satutil_last_error_origin(&key, &source, &line) != 0;
  const std::string keyText = key != nullptr ? key : "";
  const std::string sourceText = source != nullptr ? source : "";
  const bool help = status == 0 && stored != nullptr;
  satutil_clear_error();
  if (help) throw HelpRequested(text);
  if (about) throw OptionError(text, status, keyText, sourceText, line);
  throw Error(text, status == 0 ? 1 : status);
}

/** Throws the stored error when the C call just made failed. */
inline void check(const char *what) {
  if (ReturnMode::failed()) throwStored(what);
}

}  // namespace detail
/// @endcond
}  // namespace satutil

#endif
