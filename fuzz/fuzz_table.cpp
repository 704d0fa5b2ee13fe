// The table readers on a file made from the input: the column and row
// counts, the three data readers with those counts and with a few others,
// and the combined readers of the standard-string layer.
#include <satutil/table.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.hpp"

namespace {

// The nearest float, infinities beyond its range.
float to_float(double value) {
  if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
    return std::fabs(value) >= 0x1.ffffffp+127
               ? std::copysign(std::numeric_limits<float>::infinity(), float(value > 0 ? 1 : -1))
               : std::copysign(std::numeric_limits<float>::max(), float(value > 0 ? 1 : -1));
  return static_cast<float>(value);
}

// The row count and, when the file has a data line, the column count, as
// the header documents them: lines are separated by line feeds, the last one
// counts too when the file does not end in one; a line is a comment when it
// starts with "#", "!" or "/", blank when it holds only spaces; the columns
// are the fields (runs of neither white space nor comma) of the first data
// line. False when the model does not apply (NUL bytes, no data line).
bool model_counts(const std::string &text, int &columns, int &rows) {
  if (text.find('\0') != std::string::npos) return false;
  rows = 0;
  columns = -1;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && (line[0] == '#' || line[0] == '!' || line[0] == '/')) continue;
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    ++rows;
    if (columns >= 0) continue;
    columns = 0;
    bool gap = true;
    for (char c : line) {
      const bool separator = c == ',' || c == ' ' || (c >= '\t' && c <= '\r');
      if (!separator && gap) ++columns;
      gap = separator;
    }
  }
  return columns >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = satutil_fuzz::write_scratch("table.txt", data, size);
  bool returned = satutil_fuzz::survive([&] {
    const int m = table_column_count(path.c_str());
    const int n = table_row_count(path.c_str());
    int model_m = 0, model_n = 0;
    if (model_counts(std::string(reinterpret_cast<const char *>(data), size), model_m, model_n) &&
        (m != model_m || n != model_n))
      std::abort();
    const int sizes[][2] = {{m, n}, {m, n + 3}, {1, n}, {m, 0}, {m, -1}, {0, n}, {-1, -1}};
    for (const auto &mn : sizes) {
      double *r8 = table_read_r8(path.c_str(), mn[0], mn[1]);
      float *r4 = table_read_r4(path.c_str(), mn[0], mn[1]);
      if ((r8 == nullptr) != (r4 == nullptr)) std::abort();
      // Floats are the same parse as doubles, rounded to the nearest float.
      for (long k = 0; r8 != nullptr && k < long(mn[0]) * mn[1]; ++k) {
        const float rounded = to_float(r8[k]);
        if (!(rounded == r4[k] || (std::isnan(rounded) && std::isnan(r4[k])))) std::abort();
      }
      table_free_r8(r8);
      table_free_r4(r4);
      table_free_i4(table_read_i4(path.c_str(), mn[0], mn[1]));
    }
    // The rows stored are the first rows of the table that keeps the
    // caller's n, never more than n, laid out for their own count.
    if (m > 0 && n >= 0) {
      int rows = -1;
      double *full = table_read_r8(path.c_str(), m, n);
      double *stored = table_read_r8_rows(path.c_str(), m, n, &rows);
      if ((full == nullptr) != (stored == nullptr) || rows < 0 || rows > n) std::abort();
      for (long i = 0; stored != nullptr && i < m; ++i)
        for (long j = 0; j < rows; ++j)
          if (std::memcmp(&stored[i * rows + j], &full[i * n + j], sizeof(double)) != 0)
            std::abort();
      table_free_r8(full);
      table_free_r8(stored);
    }
    int rm = 0, rn = 0;
    delete[] r8mat_read(path, rm, rn);
    if (rn > n) std::abort();
    delete[] i4mat_read(path, rm, rn);
  });
  if (!returned) std::abort();  // nothing in the table unit ends the program
  return 0;
}
