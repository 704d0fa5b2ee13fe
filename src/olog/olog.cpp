// Logger core, severities and the default logger.
#include <satutil/olog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "olog/severity.hpp"

static_assert(std::is_standard_layout_v<olog_backend> &&
              std::is_trivially_copyable_v<olog_backend>);

struct olog {
  olog_backend *backends;  // own copy of the caller's array, terminator included
};

using satutil::olog::detail::severity_lower;
using satutil::olog::detail::severity_mixed;
using satutil::olog::detail::severity_upper;

const char *const severity_m[8] = {severity_mixed[0].data(), severity_mixed[1].data(),
                                   severity_mixed[2].data(), severity_mixed[3].data(),
                                   severity_mixed[4].data(), severity_mixed[5].data(),
                                   severity_mixed[6].data(), severity_mixed[7].data()};
const char *const severity_u[8] = {severity_upper[0].data(), severity_upper[1].data(),
                                   severity_upper[2].data(), severity_upper[3].data(),
                                   severity_upper[4].data(), severity_upper[5].data(),
                                   severity_upper[6].data(), severity_upper[7].data()};
const char *const severity_l[8] = {severity_lower[0].data(), severity_lower[1].data(),
                                   severity_lower[2].data(), severity_lower[3].data(),
                                   severity_lower[4].data(), severity_lower[5].data(),
                                   severity_lower[6].data(), severity_lower[7].data()};

const olog_backend olog_backends_end = {};
olog *olog_global_log = nullptr;
void *olog_global_config = nullptr;

namespace {

// A record with a null print but a destroy stays in the array: only both
// null end it.
inline bool is_end(const olog_backend *b) noexcept {
  return b->print == nullptr && b->destroy == nullptr;
}

void destroy_backends(olog *log) noexcept {
  for (olog_backend *b = log->backends; !is_end(b); ++b)
    if (b->destroy != nullptr) b->destroy(log, b);
}

void release(olog *log) noexcept {
  std::free(log->backends);
  std::free(log);
}

// olog_global_log stays a plain exported pointer; inside the library it is
// read and published with atomic operations, so that a thread which finds
// it set also sees the logger it points to whole.
inline olog *load_global() noexcept { return __atomic_load_n(&olog_global_log, __ATOMIC_ACQUIRE); }

// Held while the default logger is made: threads that use it first at the
// same moment wait for one and the same logger.
std::mutex default_creation;

// A null logger stands for the default one.
inline olog *resolve(olog *log) noexcept { return log != nullptr ? log : olog_load_default(); }

int any_print_error(olog *log, FILE *stream) noexcept {
  int failed = 0;
  for (olog_backend *b = log->backends; !is_end(b); ++b)
    if (b->print_error != nullptr && b->print_error(log, b, stream) != 0) failed = 1;
  return failed;
}

// A formatted backend whose construction failed has no state and, as its
// contract says, no error test: a logger would take every line for it and
// write none. Its construction has reported why (memory aside).
int any_stateless(olog *log) noexcept {
  for (olog_backend *b = log->backends; !is_end(b); ++b)
    if (b->print == olog_backend_streamf_printf && b->data == nullptr) return 1;
  return 0;
}

int any_has_error(olog *log) noexcept {
  for (olog_backend *b = log->backends; !is_end(b); ++b)
    if (b->has_error != nullptr && b->has_error(log, b) != 0) return 1;
  return 0;
}

// Creation that fails for want of memory still releases what the backends
// hold, as a failed check does: a caller cannot tell the two apart, and its
// backends must not outlive a null result. The operations run on copies of
// the caller's records.
void destroy_callers(const olog_backend *backends, olog *log) noexcept {
  for (; !is_end(backends); ++backends) {
    olog_backend b = *backends;
    if (b.destroy != nullptr) b.destroy(log, &b);
  }
}

void report(FILE *err, const char *message) noexcept {
  if (err != nullptr) std::fputs(message, err);
}

}  // namespace

extern "C" olog *olog_create(const olog_backend *backends, FILE *err) {
  if (backends == nullptr) {
    report(err, "backends cannot be NULL\n");
    return nullptr;
  }
  auto *log = static_cast<olog *>(std::malloc(sizeof(olog)));
  if (log == nullptr) {
    report(err, "Couldn't malloc olog\n");
    olog stand_in = {nullptr};  // olog is opaque: no operation can look inside
    destroy_callers(backends, &stand_in);
    return nullptr;
  }
  size_t count = 1;
  while (!is_end(&backends[count - 1])) ++count;
  log->backends = static_cast<olog_backend *>(std::calloc(count, sizeof(olog_backend)));
  if (log->backends == nullptr) {
    report(err, "Couldn't malloc backends\n");
    destroy_callers(backends, log);
    std::free(log);
    return nullptr;
  }
  std::memcpy(log->backends, backends, count * sizeof(olog_backend));
  int failed = err != nullptr ? any_print_error(log, err) : any_has_error(log);
  if (any_stateless(log)) failed = 1;
  if (failed) {
    destroy_backends(log);
    release(log);
    return nullptr;
  }
  return log;
}

extern "C" void olog_destroy(olog *log) {
  log = resolve(log);
  if (log == nullptr) return;
  // Only when it is the default logger: the next use then makes a new one.
  olog *expected = log;
  __atomic_compare_exchange_n(&olog_global_log, &expected, nullptr, false, __ATOMIC_ACQ_REL,
                              __ATOMIC_RELAXED);
  destroy_backends(log);
  release(log);
}

extern "C" int olog_has_error(olog *log) {
  log = resolve(log);
  return log != nullptr ? any_has_error(log) : 1;
}

extern "C" int olog_print_error(olog *log, FILE *stream) {
  log = resolve(log);
  return log != nullptr ? any_print_error(log, stream) : 1;
}

extern "C" int olog_vprint(olog *log, int8_t severity, va_list args) {
  log = resolve(log);
  if (log == nullptr) return -1;
  for (olog_backend *b = log->backends; !is_end(b); ++b) {
    // The range may be changed by another thread (olog_set_severity_range):
    // each bound is read on its own, atomically.
    if (b->print == nullptr || severity < __atomic_load_n(&b->min_severity, __ATOMIC_RELAXED) ||
        severity > __atomic_load_n(&b->max_severity, __ATOMIC_RELAXED))
      continue;
    // Each backend reads the format and its arguments from the start.
    va_list copy;
    va_copy(copy, args);
    const int rc = b->print(log, b, static_cast<uint8_t>(severity), copy);
    va_end(copy);
    if (rc != 0) return rc;
  }
  return 0;
}

namespace {

// The backend at index, or null when the logger has fewer.
olog_backend *backend_at(olog *log, size_t index) noexcept {
  if (log == nullptr) return nullptr;
  for (olog_backend *b = log->backends; !is_end(b); ++b, --index)
    if (index == 0) return b;
  return nullptr;
}

}  // namespace

extern "C" size_t olog_backend_count(olog *log) {
  log = resolve(log);
  size_t count = 0;
  if (log != nullptr)
    for (const olog_backend *b = log->backends; !is_end(b); ++b) ++count;
  return count;
}

extern "C" int olog_set_severity_range(olog *log, size_t index, int8_t min_severity,
                                       int8_t max_severity) {
  olog_backend *b = backend_at(resolve(log), index);
  if (b == nullptr) return -1;
  __atomic_store_n(&b->min_severity, min_severity, __ATOMIC_RELAXED);
  __atomic_store_n(&b->max_severity, max_severity, __ATOMIC_RELAXED);
  return 0;
}

extern "C" int olog_get_severity_range(olog *log, size_t index, int8_t *min_severity,
                                       int8_t *max_severity) {
  const olog_backend *b = backend_at(resolve(log), index);
  if (b == nullptr) return -1;
  if (min_severity != nullptr) *min_severity = __atomic_load_n(&b->min_severity, __ATOMIC_RELAXED);
  if (max_severity != nullptr) *max_severity = __atomic_load_n(&b->max_severity, __ATOMIC_RELAXED);
  return 0;
}

extern "C" int olog_print(olog *log, int severity, ...) {
  va_list args;
  va_start(args, severity);
  const int rc = olog_vprint(log, static_cast<int8_t>(severity), args);
  va_end(args);
  return rc;
}

#define SATUTIL_OLOG_LEVEL(name, severity)           \
  extern "C" int name(olog *log, ...) {              \
    va_list args;                                    \
    va_start(args, log);                             \
    const int rc = olog_vprint(log, severity, args); \
    va_end(args);                                    \
    return rc;                                       \
  }
SATUTIL_OLOG_LEVEL(olog_debug, 0)
SATUTIL_OLOG_LEVEL(olog_info, 1)
SATUTIL_OLOG_LEVEL(olog_notice, 2)
SATUTIL_OLOG_LEVEL(olog_warn, 3)
SATUTIL_OLOG_LEVEL(olog_error, 4)
SATUTIL_OLOG_LEVEL(olog_crit, 5)
SATUTIL_OLOG_LEVEL(olog_alert, 6)
SATUTIL_OLOG_LEVEL(olog_emerg, 7)
#undef SATUTIL_OLOG_LEVEL

namespace {

olog *make_default() noexcept {
  olog_streamf_config config = {};
  config.stream = stderr;
  config.format = "%t [%u] %s";
  olog_backend backends[3];
  olog_backend_streamf(&backends[0], &config, 4, 7);
  // Without its state the formatted backend would drop every error
  // message silently: rather fail and let the next call try again.
  if (backends[0].data == nullptr) return nullptr;
  olog_backend_stream(&backends[1], stdout, 1, 3);
  backends[2] = olog_backends_end;
  return olog_create(backends, stderr);
}

olog *load_default() noexcept {
  if (olog *log = load_global()) return log;
  std::lock_guard<std::mutex> made_once(default_creation);
  if (olog *log = load_global()) return log;  // another thread made it meanwhile
  olog *log = make_default();
  __atomic_store_n(&olog_global_log, log, __ATOMIC_RELEASE);
  return log;
}

}  // namespace

extern "C" olog *olog_load_default(void) { return load_default(); }

extern "C" void olog_destroy_default(void) {
  if (olog *log = load_global()) olog_destroy(log);
}
