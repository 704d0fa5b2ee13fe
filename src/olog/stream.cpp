// Stream backend: messages written to a stream the caller keeps.
#include <satutil/olog.h>

#include "olog/write.hpp"

namespace {

int stream_print(olog *, olog_backend *backend, uint8_t, va_list args) {
  return satutil::olog::detail::write_message(static_cast<FILE *>(backend->data), args);
}

}  // namespace

extern "C" olog_backend *olog_backend_stream(olog_backend *backend, FILE *stream,
                                             int8_t min_severity, int8_t max_severity) {
  // No destroy: the stream stays the caller's.
  *backend =
      olog_backend{min_severity, max_severity, nullptr, nullptr, stream_print, nullptr, stream};
  return backend;
}
