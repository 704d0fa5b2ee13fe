// Blank trimming, case conversion, integer checks and the length of a
// blank-ended Fortran text.
#include <satutil/util.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every byte goes through unsigned char: a negative char is undefined
// behaviour for the <ctype.h> classifiers.
inline bool is_space(char c) noexcept { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Bounds of the text without leading and trailing white space: [*first, *last).
void trimmed_bounds(const char *str, size_t *first, size_t *last) noexcept {
  size_t end = std::strlen(str);
  while (end > 0 && is_space(str[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && is_space(str[begin])) ++begin;
  *first = begin;
  *last = end;
}

}  // namespace

extern "C" void trimBlanks(char *str) {
  if (str == nullptr) return;
  size_t first, last;
  trimmed_bounds(str, &first, &last);
  if (first > 0) std::memmove(str, str + first, last - first);
  str[last - first] = '\0';
}

extern "C" char *trimBlanksDup(const char *str) {
  size_t first = 0, last = 0;
  if (str != nullptr) trimmed_bounds(str, &first, &last);
  char *copy = static_cast<char *>(std::malloc(last - first + 1));
  if (copy == nullptr) return nullptr;
  if (last > first) std::memcpy(copy, str + first, last - first);
  copy[last - first] = '\0';
  return copy;
}

extern "C" char *lowcase(char *str) {
  for (char *p = str; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (std::isupper(c)) *p = static_cast<char>(std::tolower(c));
  }
  return str;
}

extern "C" char *upcase(char *str) {
  for (char *p = str; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (std::islower(c)) *p = static_cast<char>(std::toupper(c));
  }
  return str;
}

extern "C" int isValidInt(const char *str) {
  const char *p = str;
  if (*p == '+' || *p == '-') ++p;
  if (*p == '\0') return 0;
  for (; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

extern "C" int32_t lenstr_(const char *text, size_t length) {
  size_t n = 0;
  while (n < length && text[n] != ' ' && text[n] != '\0') ++n;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}
