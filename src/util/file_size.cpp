// File sizes, for C and for Fortran.
#include <satutil/util.h>

#include <sys/stat.h>

#include <climits>
#include <cstdint>

extern "C" int32_t filesize(const char *path) {
  struct stat info;
  if (stat(path, &info) != 0) return -1;
  if (info.st_size < 0 || info.st_size > INT32_MAX) return -1;
  return static_cast<int32_t>(info.st_size);
}

extern "C" int32_t filesize_(const char *path, size_t /*length*/) { return filesize(path); }
