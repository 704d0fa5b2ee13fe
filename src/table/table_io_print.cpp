// The table unit's matrix printers: blocks of columns, or of rows for the
// transposed form, on std::cout in the stream's current number format.
#include <satutil/table.h>

#include <algorithm>
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <string>

#include "table/table_core.hpp"

using satutil::table::detail::len_trim;

namespace {

void print_title(const std::string &title) {
  if (len_trim(title.data(), title.size()) > 0) std::cout << "\n" << title << "\n";
}

// The two block printers differ only in these widths.
struct BlockLayout {
  int columns;             // columns per block
  const char *heading;     // start of the column heading line
  int number_width;        // width of each column number
  const char *number_gap;  // what follows each column number
  int entry_width;         // width of each entry
};
constexpr BlockLayout kIntegerLayout = {10, "  Col: ", 6, "  ", 6};
constexpr BlockLayout kRealLayout = {5, "  Col:    ", 7, "       ", 12};

// Sizes and indices are widened so that no block step or index overflows.
template <class T>
void print_blocks(const BlockLayout &layout, int m, int n, const T *a, int ilo, int jlo, int ihi,
                  int jhi, const std::string &title) {
  print_title(title);
  const long long first_row = std::max(ilo, 1), last_row = std::min(ihi, m);
  // A column below 1 has no entry to show; the blocks start at column 1.
  for (long long j2lo = std::max(jlo, 1); j2lo <= jhi; j2lo += layout.columns) {
    const long long j2hi = std::min(
        {j2lo + layout.columns - 1, static_cast<long long>(n), static_cast<long long>(jhi)});
    std::cout << "\n" << layout.heading;
    for (long long j = j2lo; j <= j2hi; ++j)
      std::cout << std::setw(layout.number_width) << j << layout.number_gap;
    std::cout << "\n"
              << "  Row\n"
              << "  ---\n";
    for (long long i = first_row; i <= last_row; ++i) {
      std::cout << std::setw(5) << i << "  ";
      for (long long j = j2lo; j <= j2hi; ++j)
        std::cout << std::setw(layout.entry_width) << a[(i - 1) + (j - 1) * m] << "  ";
      std::cout << "\n";
    }
  }
}

}  // namespace

void i4mat_print_some(int m, int n, const int *a, int ilo, int jlo, int ihi, int jhi,
                      std::string title) {
  print_blocks(kIntegerLayout, m, n, a, ilo, jlo, ihi, jhi, title);
}
void r8mat_print_some(int m, int n, const double *a, int ilo, int jlo, int ihi, int jhi,
                      std::string title) {
  print_blocks(kRealLayout, m, n, a, ilo, jlo, ihi, jhi, title);
}
void i4mat_print(int m, int n, const int *a, std::string title) {
  i4mat_print_some(m, n, a, 1, 1, m, n, title);
}
void r8mat_print(int m, int n, const double *a, std::string title) {
  r8mat_print_some(m, n, a, 1, 1, m, n, title);
}

void r8mat_transpose_print_some(int m, int n, const double *a, int ilo, int jlo, int ihi, int jhi,
                                std::string title) {
  print_title(title);
  const long long i2lo0 = std::max(ilo, 1), i2hi0 = std::min(m, ihi);
  const long long first_column = std::max(jlo, 1), last_column = std::min(n, jhi);
  for (long long i2lo = i2lo0; i2lo <= i2hi0; i2lo += 5) {
    const long long i2hi =
        std::min({i2lo + 4, static_cast<long long>(m), static_cast<long long>(ihi)});
    std::cout << "\n"
              << "  Row: ";
    for (long long i = i2lo; i <= i2hi; ++i) std::cout << std::setw(7) << i << "       ";
    std::cout << "\n"
              << "  Col\n";
    for (long long j = first_column; j <= last_column; ++j) {
      std::cout << std::setw(5) << j << " ";
      for (long long i = i2lo; i <= i2hi; ++i)
        std::cout << std::setw(14) << a[(i - 1) + (j - 1) * m];
      std::cout << "\n";
    }
  }
}
void r8mat_transpose_print(int m, int n, const double *a, std::string title) {
  r8mat_transpose_print_some(m, n, a, 1, 1, m, n, title);
}
