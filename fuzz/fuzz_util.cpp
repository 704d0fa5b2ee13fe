// Blank trimming, integer checks and look-up-table files.
#include <satutil/util.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const char *c = text.c_str();  // stops at the first NUL, as C callers' texts do
  char *dup = trimBlanksDup(c);
  std::string inplace = c;
  trimBlanks(inplace.data());
  if (dup == nullptr || std::strcmp(inplace.c_str(), dup) != 0) std::abort();
  std::free(dup);
  isValidInt(c);
  lenstr_(text.data(), text.size());

  int16_t a[256] = {}, b[256] = {}, d[256] = {};
  std::string path = satutil_fuzz::write_scratch("lut.txt", data, size);
  satutil_fuzz::survive([&] { getlut_file(path.c_str(), a, b, d); });

  // The same rows as fscanf reads them, where fscanf is defined: while no
  // number has more than four digits.
  size_t digits = 0;
  for (size_t i = 0; i < size; ++i) {
    digits = std::isdigit(data[i]) != 0 ? digits + 1 : 0;
    if (digits > 4) return 0;
  }
  int16_t x[256] = {}, y[256] = {}, z[256] = {};
  if (FILE *file = std::fopen(path.c_str(), "r")) {
    for (int row = 0; row < 256; ++row)
      if (std::fscanf(file, "%hd%hd%hd\n", &x[row], &y[row], &z[row]) == EOF) break;
    std::fclose(file);
  }
  if (std::memcmp(a, x, sizeof a) != 0 || std::memcmp(b, y, sizeof b) != 0 ||
      std::memcmp(d, z, sizeof d) != 0)
    std::abort();
  return 0;
}
