// The number parsers of the table unit: s_to_i4, s_to_r8, their vector forms,
// the word count and the trimmed length, on texts of any bytes. What each
// parser reports consumed must lie within the text.
#include <satutil/table.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte is the count asked of the vector parsers.
  const int n = data[0] % 16;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);

  int last = -7;
  bool error = false;
  s_to_i4(text, last, error);
  if (!error && (last < 0 || static_cast<size_t>(last) > text.size())) std::abort();

  int lchar = -7;
  error = false;
  s_to_r8(text, lchar, error);
  if (lchar < -1 || lchar > static_cast<int>(text.size()) + 1) std::abort();

  std::vector<int> ints(static_cast<size_t>(n) + 1);
  std::vector<double> reals(static_cast<size_t>(n) + 1);
  s_to_i4vec(text, n, ints.data());
  s_to_r8vec(text, n, reals.data());

  int trimmed = s_len_trim(text);
  if (trimmed < 0 || static_cast<size_t>(trimmed) > text.size()) std::abort();
  if (s_word_count(text) < 0) std::abort();
  return 0;
}
