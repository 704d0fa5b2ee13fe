// File backend: messages written to a file the backend opens and closes.
#include <satutil/olog.h>

#include <cstdio>

#include "olog/write.hpp"

namespace {

int olog_backend_has_error(olog *, olog_backend *backend) { return backend->data == nullptr; }

int olog_backend_print_error(olog *, olog_backend *backend, FILE *stream) {
  if (backend->data != nullptr) return 0;
  std::fputs("Couldn't open file handle\n", stream);
  return 1;
}

int olog_backend_file_print(olog *, olog_backend *backend, uint8_t, va_list args) {
  return satutil::detail::write_message(static_cast<FILE *>(backend->data), args);
}

int olog_backend_file_destroy(olog *, olog_backend *backend) {
  if (backend->data != nullptr) std::fclose(static_cast<FILE *>(backend->data));
  return 0;
}

}  // namespace

extern "C" olog_backend *olog_backend_file_mode(olog_backend *backend, const char *path,
                                                const char *mode, int8_t min_severity,
                                                int8_t max_severity) {
  *backend = olog_backend{min_severity,
                          max_severity,
                          olog_backend_has_error,
                          olog_backend_print_error,
                          olog_backend_file_print,
                          olog_backend_file_destroy,
                          path != nullptr && mode != nullptr ? std::fopen(path, mode) : nullptr};
  return backend;
}

extern "C" olog_backend *olog_backend_file(olog_backend *backend, const char *path,
                                           int8_t min_severity, int8_t max_severity) {
  return olog_backend_file_mode(backend, path, "w", min_severity, max_severity);
}
