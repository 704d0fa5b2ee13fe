// Formatted stream backend: each message written inside a compiled line
// format of texts, built-in escapes and the caller's named pointers. This
// unit builds and releases a backend; the format compiler, the printer and
// the line guard have units of their own (streamf.hpp names them).
#include <satutil/olog.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "olog/streamf.hpp"
#include "util/file_io.hpp"
#include "util/text_copy.hpp"

static_assert(std::is_standard_layout_v<olog_streamf_config> &&
              std::is_trivially_copyable_v<olog_streamf_config>);
static_assert(std::is_standard_layout_v<olog_streamf_state> &&
              std::is_trivially_copyable_v<olog_streamf_state>);
static_assert(std::is_standard_layout_v<olog_streamf_piece> &&
              std::is_trivially_copyable_v<olog_streamf_piece>);

namespace {

using satutil::olog::detail::streamf::backend_data;
using satutil::olog::detail::streamf::impl;
using satutil::util::detail::copy_text;

static_assert(std::is_standard_layout_v<backend_data>);

// Every backend gets an id of its own for the time caches: an address may
// be reused by a later backend with another time format.
std::atomic<uint64_t> next_id{1};

// Lines still in stdio's buffer reach a file the backend opened only at its
// close: a full disk may show there alone, so a file that did not receive
// everything is named as the file backend names it.
void close_own_file(backend_data *s) noexcept {
  bool failed = std::ferror(s->state.stream) != 0;
  if (std::fclose(s->state.stream) != 0) failed = true;
  if (failed) std::fprintf(stderr, "olog: could not write \"%s\"\n", s->state.file_name);
}

void release(backend_data *s) noexcept {
  if (s == nullptr) return;
  if (s->state.file_name != nullptr && s->state.stream != nullptr) close_own_file(s);
  std::free(s->state.file_name);
  std::free(s->state.format);
  std::free(s->state.time_format);
  std::free(s->state.pieces);
  s->~backend_data();
  std::free(s);
}

// The output is chosen only once the format has compiled, so that a bad
// format creates no file.
bool open_output(backend_data *s, const olog_streamf_config *config) noexcept {
  if (config->file_name != nullptr) {
    s->state.file_name = copy_text(config->file_name);
    if (s->state.file_name == nullptr) return false;
    errno = EINVAL;  // a missing mode
    s->state.stream = config->file_mode != nullptr
                          ? satutil::util::detail::open_output(config->file_name, config->file_mode)
                          : nullptr;
    if (s->state.stream == nullptr) {
      std::fprintf(stderr, "Error opening file %s: %s\n", config->file_name, std::strerror(errno));
      return false;
    }
    return true;
  }
  if (config->stream == nullptr) {
    std::fputs("No stream or filename given\n", stderr);
    return false;
  }
  s->state.stream = config->stream;
  return true;
}

backend_data *build(olog_streamf_config *config) noexcept {
  void *block = std::malloc(sizeof(backend_data));
  if (block == nullptr) return nullptr;
  auto *s = new (block) backend_data{};
  s->id = next_id.fetch_add(1, std::memory_order_relaxed);
  s->state.time_buffer_size = config->time_buffer_size != 0 ? config->time_buffer_size : 64;
  if (config->format == nullptr || config->format[0] == '\0') {
    // Text kept as is: no line end, unlike the output errors below.
    std::fputs("Format unspecified, invalid configuration", stderr);
    release(s);
    return nullptr;
  }
  s->state.format = copy_text(config->format);
  if (s->state.format == nullptr || !satutil::olog::detail::streamf::compile(s, config)) {
    release(s);
    return nullptr;
  }
  if (config->late_names) s->state.names = config->names;
  if (config->late_indices) s->state.pointers = config->pointers;
  if (!open_output(s, config)) {
    release(s);
    return nullptr;
  }
  return s;
}

}  // namespace

extern "C" olog_backend *olog_backend_streamf(olog_backend *backend, olog_streamf_config *config,
                                              int8_t min_severity, int8_t max_severity) {
  backend_data *s = build(config);
  *backend = olog_backend{min_severity,
                          max_severity,
                          nullptr,
                          nullptr,
                          olog_backend_streamf_printf,
                          olog_backend_streamf_destroy,
                          s != nullptr ? &s->state : nullptr};
  return backend;
}

extern "C" int olog_backend_streamf_destroy(olog *, olog_backend *backend) {
  release(impl(backend));
  return 0;
}
