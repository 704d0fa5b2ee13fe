// File backend: messages written to a file the backend opens and closes.
#include <satutil/olog.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "olog/write.hpp"
#include "util/file_io.hpp"

namespace {

// The backend's data is the stream itself, which has no room for the path;
// the paths of the open files are kept here so that a file whose content
// could not be written whole can be named when it is closed. Loggers of
// different threads open and close files at the same time.
struct OpenedFile {
  FILE *stream;
  OpenedFile *next;
  char path[1];  // the path as given, allocated to its length
};

std::mutex opened_mutex;
OpenedFile *opened = nullptr;

void remember(FILE *stream, const char *path) noexcept {
  const size_t length = std::strlen(path);
  auto *entry = static_cast<OpenedFile *>(std::malloc(sizeof(OpenedFile) + length));
  if (entry == nullptr) return;  // the file is then named less precisely
  entry->stream = stream;
  std::memcpy(entry->path, path, length + 1);
  std::lock_guard<std::mutex> lock(opened_mutex);
  entry->next = opened;
  opened = entry;
}

// The entry of stream, taken out of the list; null when it has none.
OpenedFile *forget(FILE *stream) noexcept {
  std::lock_guard<std::mutex> lock(opened_mutex);
  for (OpenedFile **link = &opened; *link != nullptr; link = &(*link)->next) {
    if ((*link)->stream != stream) continue;
    OpenedFile *entry = *link;
    *link = entry->next;
    return entry;
  }
  return nullptr;
}

int file_has_error(olog *, olog_backend *backend) { return backend->data == nullptr; }

int file_print_error(olog *, olog_backend *backend, FILE *stream) {
  if (backend->data != nullptr) return 0;
  std::fputs("Couldn't open file handle\n", stream);
  return 1;
}

int file_print(olog *, olog_backend *backend, uint8_t, va_list args) {
  return satutil::olog::detail::write_message(static_cast<FILE *>(backend->data), args);
}

// Messages still in stdio's buffer reach the file only here: a full disk
// may show at this close alone, and nobody reads destroy's result.
int file_destroy(olog *, olog_backend *backend) {
  auto *stream = static_cast<FILE *>(backend->data);
  if (stream == nullptr) return 0;
  OpenedFile *entry = forget(stream);
  bool failed = std::ferror(stream) != 0;
  if (std::fclose(stream) != 0) failed = true;
  if (failed) {
    if (entry != nullptr)
      std::fprintf(stderr, "olog: could not write \"%s\"\n", entry->path);
    else
      std::fputs("olog: could not write a log file\n", stderr);
  }
  std::free(entry);
  return 0;
}

}  // namespace

extern "C" olog_backend *olog_backend_file_mode(olog_backend *backend, const char *path,
                                                const char *mode, int8_t min_severity,
                                                int8_t max_severity) {
  // Its writes go on after a signal interrupts them: no message is cut.
  FILE *stream =
      path != nullptr && mode != nullptr ? satutil::util::detail::open_output(path, mode) : nullptr;
  if (stream != nullptr) remember(stream, path);
  *backend = olog_backend{min_severity, max_severity, file_has_error, file_print_error,
                          file_print,   file_destroy, stream};
  return backend;
}

extern "C" olog_backend *olog_backend_file(olog_backend *backend, const char *path,
                                           int8_t min_severity, int8_t max_severity) {
  return olog_backend_file_mode(backend, path, "w", min_severity, max_severity);
}
