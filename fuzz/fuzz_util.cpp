// Blank trimming, integer checks and look-up-table files.
#include <satutil/util.h>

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

  int16_t a[256], b[256], d[256];
  std::string path = satutil_fuzz::write_scratch("lut.txt", data, size);
  satutil_fuzz::survive([&] { getlut_file(path.c_str(), a, b, d); });
  return 0;
}
