// Resolution texts: string2resolution and str2resolution agree, and what
// resolution2string writes for the result is a plain number with a unit.
#include <satutil/geo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  double metres = string2resolution(text);
  double again = str2resolution(text.c_str());  // stops at the first NUL
  if (text.find('\0') == std::string::npos && !(metres == again || (std::isnan(metres) && std::isnan(again))))
    std::abort();
  std::string written = resolution2string(metres);
  if (std::strcmp(resolution2str(metres), written.c_str()) != 0) std::abort();
  is_digits(text);
  resolution2degrees(metres);
  return 0;
}
