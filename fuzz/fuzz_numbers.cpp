// The number parsers of the table unit: s_to_i4, s_to_r8, their vector forms,
// the word count and the trimmed length, on texts of any bytes. The integer
// parser, the word count and the trimmed length are checked against models
// of their rules; what the real parser reports consumed lies within the
// text, and no text reads as NaN.
#include <satutil/table.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// s_to_i4 as documented: blanks, an optional sign, blanks, digits; the
// value saturates at the ends of the int range.
bool model_i4(const std::string &s, int &value, int &last) {
  size_t i = 0;
  long long sign = 1;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    sign = s[i] == '-' ? -1 : 1;
    ++i;
    while (i < s.size() && s[i] == ' ') ++i;
  }
  if (i == s.size() || s[i] < '0' || s[i] > '9') return false;
  long long magnitude = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (s[i] - '0'), 1LL << 31);
  value = static_cast<int>(std::clamp(sign * magnitude, static_cast<long long>(INT_MIN),
                                      static_cast<long long>(INT_MAX)));
  last = static_cast<int>(i);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the count asked of the vector parsers.
  const int n = data[0] % 16;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

  int last = -7;
  bool error = false;
  const int value = s_to_i4(text, last, error);
  int model_value = 0, model_last = -7;
  const bool model_ok = model_i4(text, model_value, model_last);
  if (error == model_ok || (model_ok && (value != model_value || last != model_last))) std::abort();
  if (error && (value != 0 || last != -7)) std::abort();

  int lchar = -7;
  error = false;
  const double real = s_to_r8(text, lchar, error);
  if (lchar < -1 || lchar > static_cast<int>(text.size()) + 1) std::abort();
  if (std::isnan(real)) std::abort();  // no text reads as NaN

  std::vector<int> ints(static_cast<size_t>(n) + 1);
  std::vector<double> reals(static_cast<size_t>(n) + 1);
  s_to_i4vec(text, n, ints.data());
  s_to_r8vec(text, n, reals.data());

  size_t trimmed = text.size();
  while (trimmed > 0 && text[trimmed - 1] == ' ') --trimmed;
  if (s_len_trim(text) != static_cast<int>(trimmed)) std::abort();
  int words = 0;
  bool gap = true;
  for (char c : text) {
    const bool separator = c == ',' || c == ' ' || (c >= '\t' && c <= '\r');
    if (!separator && gap) ++words;
    gap = separator;
  }
  if (s_word_count(text) != words) std::abort();
  return 0;
}
