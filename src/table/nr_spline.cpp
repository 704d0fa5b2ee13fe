// Cubic-spline and linear interpolation in single precision.
//
// The constants 1, 3 and 6 are doubles and 2, 0.5 and -0.5 floats, so the
// expressions that use 1, 3 or 6 are evaluated in double and rounded to
// float when stored; results callers have compared against for years depend
// on exactly this mix.
#include <satutil/table.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "util/errors.hpp"

namespace {

using satutil::util::detail::entry;

// `scratch`, when given, is released first.
[[noreturn]] void fail(int line, const char *what, void *scratch = nullptr) {
  std::free(scratch);
  satutil::util::detail::fail(stderr, 1, "-E- %s line %d: %s\n", __FILE_NAME__, line, what);
}

// Index of the first abscissa at or above x, searching from `from`; the last
// index when there is none.
int first_at_or_above(const float *xa, int n, int from, float x) noexcept {
  for (int j = from; j < n; ++j)
    if (x <= xa[j]) return j;
  return n - 1;
}

// Linear interpolation at x on the interval ending at index j (raised to 1
// at the low end); *interval receives the index used.
float interpolate(const float *xa, const float *ya, int j, float x, int *interval) noexcept {
  if (xa[j] == x) {
    *interval = j;
    return ya[j];
  }
  const int k = j == 0 ? 1 : j;
  *interval = k;
  return (x - xa[k - 1]) * ((ya[k] - ya[k - 1]) / (xa[k] - xa[k - 1])) + ya[k - 1];
}

void fit(const float *x, const float *y, int n, float yp1, float ypn, float *y2);

}  // namespace

extern "C" void spline(const float *x, const float *y, int n, float yp1, float ypn, float *y2) {
  entry([&] { fit(x, y, n, yp1, ypn, y2); });
}

namespace {

void fit(const float *x, const float *y, int n, float yp1, float ypn, float *y2) {
  if (n < 2) {
    // One point has no curvature; no point has nothing to fill.
    if (n == 1) y2[0] = 0.0f;
    return;
  }
  auto *u = static_cast<float *>(std::malloc(static_cast<std::size_t>(n - 1) * sizeof(float)));
  if (u == nullptr) fail(__LINE__ - 1, "Memory allocation failure.");
  // Knots that repeat make every second derivative NaN, and knots that go
  // back give a curve through the wrong points; neither is a table. (Written
  // so that a NaN knot fails too.)
  for (int i = 1; i < n; ++i)
    if (!(x[i - 1] < x[i])) fail(__LINE__, "Bad xa input to function spline()", u);

  if (yp1 > 0.99e30) {
    y2[0] = u[0] = 0.0f;
  } else {
    y2[0] = -0.5f;
    u[0] = (3.0 / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - yp1);
  }
  for (int i = 1; i < n - 1; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0) / p;
    u[i] = (6.0 * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  float qn, un;
  if (ypn > 0.99e30) {
    qn = un = 0.0f;
  } else {
    qn = 0.5f;
    un = (3.0 / (x[n - 1] - x[n - 2])) * (ypn - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
  std::free(u);
}

void evaluate(const float *xa, const float *ya, const float *y2a, int n, float x, float *y) {
  int klo = 0, khi = n - 1;
  // A table of fewer than two points has no interval: the zero-length check
  // below reports it without reading past the table.
  if (n >= 2 && xa[0] <= x && x < xa[1]) {
    khi = 1;
  } else {
    while (khi - klo > 1) {
      const int k = (khi + klo) / 2;
      if (xa[k] > x)
        khi = k;
      else
        klo = k;
    }
  }
  const float h = n >= 2 ? xa[khi] - xa[klo] : 0.0f;
  if (h == 0.0f) {
    *y = std::numeric_limits<float>::quiet_NaN();  // what return mode leaves
    fail(__LINE__, "Bad xa input to function splint()");
  }
  const float a = (xa[khi] - x) / h;
  const float b = (x - xa[klo]) / h;
  *y = (b * ya[khi] + a * ya[klo]) +
       ((b * b * b - b) * y2a[khi] + (a * a * a - a) * y2a[klo]) * (h * h) / 6.0;
}

}  // namespace

extern "C" void splint(const float *xa, const float *ya, const float *y2a, int n, float x,
                       float *y) {
  entry([&] { evaluate(xa, ya, y2a, n, x, y); });
}

extern "C" void lspline(const float *xa, const float *ya, int n, const float *xq, float *yq,
                        int nq) {
  if (n < 2) {
    const float only = n == 1 ? ya[0] : std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < nq; ++i) yq[i] = only;
    return;
  }
  // Query points come in increasing order: each search starts where the
  // previous one ended.
  int j = 0;
  for (int i = 0; i < nq; ++i)
    yq[i] = interpolate(xa, ya, first_at_or_above(xa, n, j, xq[i]), xq[i], &j);
}

extern "C" float linterp(const float *xa, const float *ya, int n, float x) {
  if (n < 2) return n == 1 ? ya[0] : std::numeric_limits<float>::quiet_NaN();
  int interval = 0;
  return interpolate(xa, ya, first_at_or_above(xa, n, 0, x), x, &interval);
}
