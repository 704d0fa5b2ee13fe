// The table unit's test matrices: indicator matrices, borders added and cut
// off, and uniform pseudo-random matrices.
#include <satutil/table.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>

#include "table/table_core.hpp"
#include "util/errors.hpp"

using satutil::table::detail::element_count;
using satutil::table::detail::report;

namespace {

// Storage for m * n uninitialized elements, or null when element_count refuses the size or the
// allocation fails. It comes from new[], so whoever receives the matrix must release it with
// delete[].
template <class T>
T *new_matrix(long long m, long long n) noexcept {
  std::size_t count = 0;
  if (!element_count(m, n, &count)) return nullptr;
  return new (std::nothrow) T[count];
}

// fac * i + j stays below 10 * m * n < 2^35, far inside 64 bits.
inline int indicator_value(long long v, int *) noexcept {
  // The unnamed pointer only selects the overload by element type. A label too large for int is
  // stored as INT_MAX, so large int matrices can repeat it.
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
inline double indicator_value(long long v, double *) noexcept { return static_cast<double>(v); }

template <class T>
T *indicator(int m, int n) noexcept {
  T *a = new_matrix<T>(m, n);
  if (a == nullptr) return nullptr;
  // With n = 25 and a logarithm of 1, fac is 100, so row 3, column 7 holds 307.
  const auto fac = static_cast<long long>(std::pow(10.0, i4_log_10(n) + 1));
  for (long long i = 1; i <= m; ++i)
    for (long long j = 1; j <= n; ++j)
      a[(i - 1) + (j - 1) * m] = indicator_value(fac * i + j, static_cast<T *>(nullptr));
  return a;
}

}  // namespace

int *i4mat_indicator(int m, int n) { return indicator<int>(m, n); }
double *r8mat_indicator(int m, int n) { return indicator<double>(m, n); }

int *i4mat_border_add(int m, int n, const int *table) {
  if (m < 0 || n < 0) return nullptr;
  // The long long constant widens the sum, so m or n near INT_MAX cannot overflow.
  const long long rows = m + 2LL, columns = n + 2LL;
  int *b = new_matrix<int>(rows, columns);
  if (b == nullptr) return nullptr;
  for (long long j = 0; j < columns; ++j)
    for (long long i = 0; i < rows; ++i)
      b[i + j * rows] = (i == 0 || i == rows - 1 || j == 0 || j == columns - 1)
                            ? 0
                            : table[(i - 1) + (j - 1) * m];
  return b;
}

int *i4mat_border_cut(int m, int n, const int *table) {
  if (m <= 2 || n <= 2) return nullptr;
  const long long rows = m - 2LL, columns = n - 2LL;
  int *b = new_matrix<int>(rows, columns);
  if (b == nullptr) return nullptr;
  // Skips the first column and each column's first entry: with m = 4, column 0 copies table[5] and
  // table[6].
  for (long long j = 0; j < columns; ++j) std::copy_n(table + 1 + (j + 1) * m, rows, b + j * rows);
  return b;
}

double *r8mat_uniform_01(int m, int n, int *seed) {
  // Zero is a fixed point of the recurrence below: every later value would be zero too.
  if (*seed == 0) {
    return satutil::util::detail::entry<double *>(nullptr, []() -> double * {
      satutil::util::detail::fail(
          stderr, 1, "%s", "\nR8MAT_UNIFORM_01 - Fatal error!\n  Input value of SEED = 0.\n");
    });
  }
  double *r = new_matrix<double>(m, n);
  if (r == nullptr) return nullptr;
  for (long long j = 0; j < n; ++j) {
    int s = *seed;
    for (long long i = 0; i < m; ++i) {
      // Schrage's method: 16807 * s mod (2^31 - 1) without leaving 32 bits
      // (127773 and 2836 are the quotient and remainder of 2^31 - 1 by 16807).
      const int k = s / 127773;
      s = 16807 * (s - k * 127773) - k * 2836;
      // For s = 127773, k is 1 and the step gives -2836, which becomes 2147480811.
      if (s < 0) s += 2147483647;
      r[i + j * m] = s * 4.656612875E-10;
    }
    *seed = s;
  }
  return r;
}
