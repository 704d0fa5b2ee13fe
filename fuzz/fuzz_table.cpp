// The table readers on a file made from the input: the column and row
// counts, the three data readers with those counts and with a few others,
// and the combined readers of the standard-string layer.
#include <satutil/table.h>

#include <string>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = satutil_fuzz::write_scratch("table.txt", data, size);
  bool returned = satutil_fuzz::survive([&] {
    const int m = table_column_count(path.c_str());
    const int n = table_row_count(path.c_str());
    const int sizes[][2] = {{m, n}, {m, n + 3}, {1, n}, {m, 0}, {m, -1}, {0, n}, {-1, -1}};
    for (const auto &mn : sizes) {
      table_free_r8(table_read_r8(path.c_str(), mn[0], mn[1]));
      table_free_i4(table_read_i4(path.c_str(), mn[0], mn[1]));
      table_free_r4(table_read_r4(path.c_str(), mn[0], mn[1]));
    }
    int rm = 0, rn = 0;
    delete[] r8mat_read(path, rm, rn);
    delete[] i4mat_read(path, rm, rn);
  });
  if (!returned) std::abort();  // nothing in the table unit ends the program
  return 0;
}
