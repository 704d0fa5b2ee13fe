// What the units of the formatted backend share: its data, the kinds and
// codes of the compiled pieces, and the built-in functions. streamf.cpp
// builds and releases a backend, streamf_compile.cpp turns its format into
// pieces, streamf_print.cpp writes a message through them, and
// streamf_line.hpp gathers and guards the line being written.
#pragma once

#include <satutil/olog.h>

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace satutil::olog::detail::streamf {

enum : uint32_t {
  kind_text = 0,
  kind_message = 1,
  kind_severity = 2,
  kind_plain = 3,
  kind_mask = 0x0f,
  late_name = 0x10,
  late_index = 0x20,
};

// The built-in functions, in the order of their codes below.
enum builtin : size_t { message, time_of_day, upper, lower, mixed, numeric, builtin_count };

// Besides its kind and target, each piece has a code that tells print what
// to do: a literal text has its length; an early-bound built-in function is
// builtin_first plus its number, and print calls it directly; anything else
// (a text or function found through a pointer, late-bound pieces) is
// unknown_length, and print looks at its kind and target.
constexpr size_t unknown_length = SIZE_MAX;
constexpr size_t builtin_first = SIZE_MAX - builtin_count;

// The public state comes first, so that a backend's data points at both.
struct backend_data {
  olog_streamf_state state;
  size_t *codes;  // per piece, as above
  uint64_t id;    // names the backend in each thread's time cache
  // Held while a line reaches the stream, so that the lines of threads
  // that share the backend never mix.
  std::mutex guard;
};

inline backend_data *impl(const olog_backend *backend) noexcept {
  return reinterpret_cast<backend_data *>(backend->data);
}

// The built-in function b as a piece's target (streamf_print.cpp).
void *builtin_target(builtin b) noexcept;

// The number of a built-in function, builtin_count for any other: built-in
// functions write into the line, any other may write to the stream itself
// (streamf_print.cpp).
size_t builtin_of(const void *target) noexcept;

// Compiles the format in place into s; false when it fails (reported on
// stderr, except for exhausted memory) (streamf_compile.cpp).
bool compile(backend_data *s, olog_streamf_config *config) noexcept;

}  // namespace satutil::olog::detail::streamf
