/** @file
 * satutil C++ interface: an owning logger over the olog_* functions.
 *
 * @code{.cpp}
 *     satutil::Logger log({satutil::Backend::formatted(stderr, "%t [%u] %s",
 * satutil::Severity::warning), satutil::Backend::file("run.log", satutil::Severity::debug)});
 *     log.info("read %d rows from %s\n", rows, path.c_str());
 *     log.set_range(0, satutil::Severity::debug, satutil::Severity::emergency);  // -v
 * @endcode
 *
 * Messages are printf formats checked by the compiler (the format
 * attribute), so a wrong argument type is a warning at the call, as with
 * printf itself; the message is formatted once and handed to every backend.
 * A log call never throws: it returns 0, or non-zero when a backend could
 * not write (or the message could not be formatted for want of memory).
 *
 * @par Threads
 * A Logger may be shared by threads (any thread), as olog: messages reach
 * each backend whole, and set_range may be called while other threads log.
 * Construction, moving and destruction: not while other threads use it.
 */
#ifndef SATUTIL_LOG_HPP
#define SATUTIL_LOG_HPP

#include <satutil/olog.h>
#include <satutil/error.hpp>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace satutil {

/** The logger's severities, as olog numbers them. */
enum class Severity : int8_t {
  debug = 0,    /**< 0 */
  info = 1,     /**< 1 */
  notice = 2,   /**< 2 */
  warning = 3,  /**< 3 */
  error = 4,    /**< 4 */
  critical = 5, /**< 5 */
  alert = 6,    /**< 6 */
  emergency = 7 /**< 7 */
};

/** A backend to build a Logger with: what it writes to and the inclusive
 * range of severities it takes. */
class Backend {
 public:
  /** Appends to (mode "a") or replaces (mode "w") the file at path. */
  static Backend file(std::string path, Severity min = Severity::debug,
                      Severity max = Severity::emergency, std::string mode = "w") {
    Backend b(Kind::file, min, max);
    b.path_ = std::move(path);
    b.mode_ = std::move(mode);
    return b;
  }
  /** Writes to the caller's stream, which the logger never closes. */
  static Backend stream(FILE *stream, Severity min = Severity::debug,
                        Severity max = Severity::emergency) {
    Backend b(Kind::stream, min, max);
    b.stream_ = stream;
    return b;
  }
  /** Formatted lines on the caller's stream (line format as
   * olog_backend_streamf: "%t", "%u", "%s" ...; time_format empty: the
   * default "%FT%T%z"). */
  static Backend formatted(FILE *stream, std::string format, Severity min = Severity::debug,
                           Severity max = Severity::emergency, std::string time_format = "") {
    Backend b(Kind::formatted, min, max);
    b.stream_ = stream;
    b.format_ = std::move(format);
    b.timeFormat_ = std::move(time_format);
    return b;
  }
  /** Formatted lines in the file at path, opened with mode. */
  static Backend formatted_file(std::string path, std::string format,
                                Severity min = Severity::debug, Severity max = Severity::emergency,
                                std::string mode = "w", std::string time_format = "") {
    Backend b(Kind::formatted, min, max);
    b.path_ = std::move(path);
    b.mode_ = std::move(mode);
    b.format_ = std::move(format);
    b.timeFormat_ = std::move(time_format);
    return b;
  }

  /** @cond internal */
  // Fills record: the C constructor of the backend (its setup errors show
  // when the logger is created).
  void make(olog_backend *record) const {
    const auto lo = static_cast<int8_t>(min_);
    const auto hi = static_cast<int8_t>(max_);
    switch (kind_) {
      case Kind::file: olog_backend_file_mode(record, path_.c_str(), mode_.c_str(), lo, hi); break;
      case Kind::stream: olog_backend_stream(record, stream_, lo, hi); break;
      case Kind::formatted: {
        olog_streamf_config config = {};
        config.file_name = path_.empty() ? nullptr : path_.c_str();
        config.file_mode = mode_.c_str();
        config.stream = stream_;
        config.format = format_.c_str();
        config.time_format = timeFormat_.empty() ? nullptr : timeFormat_.c_str();
        olog_backend_streamf(record, &config, lo, hi);
        break;
      }
    }
  }
  /** @endcond */

 private:
  enum class Kind {
    file /**< a file */,
    stream /**< a stream */,
    formatted /**< formatted lines */
  };
  Backend(Kind kind, Severity min, Severity max) : kind_(kind), min_(min), max_(max) {}

  Kind kind_;
  Severity min_;
  Severity max_;
  std::string path_;
  std::string mode_;
  FILE *stream_ = nullptr;
  std::string format_;
  std::string timeFormat_;
};

/** An owned olog with its backends. Movable, not copyable. */
class Logger {
 public:
  /** Creates the logger; an Error holding the backends' setup reports (for
   * instance "Couldn't open file handle\n") when one of them failed. */
  Logger(std::initializer_list<Backend> backends) : Logger(std::vector<Backend>(backends)) {}
  /** As the list form, from a vector. */
  explicit Logger(const std::vector<Backend> &backends) {
    std::vector<olog_backend> records(backends.size() + 1, olog_backends_end);
    for (size_t i = 0; i < backends.size(); ++i) backends[i].make(&records[i]);
    char *text = nullptr;
    size_t length = 0;
    FILE *err = open_memstream(&text, &length);
    log_ = olog_create(records.data(), err);
    std::string report;
    if (err != nullptr) {
      std::fclose(err);
      if (text != nullptr) report.assign(text, length);
      std::free(text);
    }
    if (log_ == nullptr) throw Error(report.empty() ? "Couldn't create the logger\n" : report);
  }
  ~Logger() {
    if (log_ != nullptr) olog_destroy(log_);
  }
  /** Takes over other's logger. */
  Logger(Logger &&other) noexcept : log_(std::exchange(other.log_, nullptr)) {}
  /** Destroys this logger and takes over other's. */
  Logger &operator=(Logger &&other) noexcept {
    if (this != &other) {
      if (log_ != nullptr) olog_destroy(log_);
      log_ = std::exchange(other.log_, nullptr);
    }
    return *this;
  }
  Logger(const Logger &) = delete;
  Logger &operator=(const Logger &) = delete;

  /** Logs one message at severity; 0 when every backend took it. */
  int log(Severity severity, const char *format, ...) noexcept
      __attribute__((format(printf, 3, 4))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(severity, format, args);
    va_end(args);
    return rc;
  }
  /** As log, with the message's arguments in args. */
  int vlog(Severity severity, const char *format, va_list args) noexcept {
    if (log_ == nullptr) return -1;
    char small[512];
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(small, sizeof small, format, measure);
    va_end(measure);
    if (length < 0) return -1;
    if (static_cast<size_t>(length) < sizeof small)
      return olog_print(log_, static_cast<int>(severity), "%s", small);
    auto *large = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (large == nullptr) return -1;
    std::vsnprintf(large, static_cast<size_t>(length) + 1, format, args);
    const int rc = olog_print(log_, static_cast<int>(severity), "%s", large);
    std::free(large);
    return rc;
  }

  /** log at severity debug. */
  int debug(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::debug, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity info. */
  int info(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::info, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity notice. */
  int notice(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::notice, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity warning. */
  int warning(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::warning, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity error. */
  int error(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::error, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity critical. */
  int critical(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::critical, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity alert. */
  int alert(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::alert, format, args);
    va_end(args);
    return rc;
  }
  /** log at severity emergency. */
  int emergency(const char *format, ...) noexcept __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    const int rc = vlog(Severity::emergency, format, args);
    va_end(args);
    return rc;
  }

  /** The number of backends. */
  size_t backend_count() const noexcept { return log_ != nullptr ? olog_backend_count(log_) : 0; }

  /** Changes the severity range of backend index (in construction order)
   * while the logger runs; false when there is no such backend. Any
   * thread, as olog_set_severity_range. */
  bool set_range(size_t index, Severity min, Severity max) noexcept {
    return log_ != nullptr && olog_set_severity_range(log_, index, static_cast<int8_t>(min),
                                                      static_cast<int8_t>(max)) == 0;
  }
  /** The current severity range of backend index; Error when there is no
   * such backend. */
  std::pair<Severity, Severity> range(size_t index) const {
    int8_t lo = 0;
    int8_t hi = 0;
    if (log_ == nullptr || olog_get_severity_range(log_, index, &lo, &hi) != 0)
      throw Error("satutil::Logger: no backend " + std::to_string(index) + "\n");
    return {static_cast<Severity>(lo), static_cast<Severity>(hi)};
  }

  /** The C logger, for the olog_* functions; stays owned by this object. */
  olog *c_log() const noexcept { return log_; }

 private:
  olog *log_ = nullptr;
};

}  // namespace satutil

#endif
