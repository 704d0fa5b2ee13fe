// Narrowing a double to a float, shared by every subsystem that stores
// single-precision values it parsed as doubles.
#pragma once

#include <cfloat>
#include <cmath>

namespace satutil::util::detail {

// The nearest float under round-to-nearest-even, a finite double beyond the
// float range giving an infinity of its sign, as IEEE arithmetic does; the
// range is checked first because the language does not promise what a plain
// conversion makes of an out-of-range value. Half an ulp above FLT_MAX
// (2^128 - 2^103) is a tie that rounds to the even neighbour, the infinity.
// A NaN converts as the hardware converts it, sign and payload kept.
inline float nearest_float(double v) noexcept {
  constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;
  if (v >= kOverflow) return HUGE_VALF;
  if (v <= -kOverflow) return -HUGE_VALF;
  return static_cast<float>(v);
}

}  // namespace satutil::util::detail
