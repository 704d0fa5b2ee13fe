// Writing one message of a logging call to a stream, shared by the backends.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace satutil::olog::detail {

// args starts with the message format, its arguments follow. 1 when the
// stream is missing or the write reports an error, else 0.
inline int write_message(FILE *stream, va_list args) noexcept {
  if (stream == nullptr) return 1;
  const char *format = va_arg(args, const char *);
  return std::vfprintf(stream, format, args) < 0 ? 1 : 0;
}

}  // namespace satutil::olog::detail
