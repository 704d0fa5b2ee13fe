// Geodesic distance on the WGS 84 ellipsoid by Vincenty's inverse method
// (T. Vincenty, Survey Review 23(176), 1975), with A and B written through
// the parameter k1 of his 1976 note. Where the iteration does not settle
// (points nearly antipodal) the distance comes from GeographicLib's geodesic
// inverse (C. F. F. Karney, J. Geodesy 87(1), 2013), which converges for
// every pair of points.
#include <satutil/geo.h>

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <limits>

namespace {

// WGS 84, as fixed decimal values so that every build gives the same bits.
constexpr double kF = 0.0033528106647474805;         // f = 1/298.257223563
constexpr double kOneMinusF = 0.9966471893352525;    // 1 - f
constexpr double kFOver16 = 0.00020955066654671753;  // f / 16
constexpr double kB = 6356752.314245179;             // semi-minor axis b, metres
constexpr double kASqMinusBSq = 272331606107.5547;   // a^2 - b^2, a = 6378137 m
constexpr double kBSq = 40408299984661.445;          // b^2
constexpr double kTolerance = 1e-12;                 // on the change of lambda, radians
constexpr int kMaxIterations = 1000;
constexpr double kPi = 3.14159265358979323846;

// Recognising an iteration that will not settle. Near the antipode the
// change of lambda alternates in sign, and each change is about a fixed
// ratio r of the one two steps before: with r at 1 or above the iteration
// runs in a cycle for ever; below 1 it shrinks geometrically and settles
// after about 2 ln(tolerance / |change|) / ln r more steps. Over millions of
// pairs near the antipode (and on the equator and at the poles) r only
// grows as the iteration goes on, so that estimate never exceeded the
// number of steps a settling pair really took; it is trusted only beyond
// half as many steps again as the limit. Below a ratio of 0.9 no change
// (at most 0.03 rad) can need more steps than that, so the estimate is not
// even made, and pairs away from the antipode, whose ratio is about
// 1e-5, pay one comparison per step.
constexpr double kSlowRatio = 0.9;
constexpr double kHopeless = 1.5 * kMaxIterations;

inline double radians(double degrees) noexcept { return degrees * kPi / 180.0; }

// True when the change `step` of iteration `iteration` (from 0), `ratio`
// times the change two iterations before, leaves no hope of settling
// within the limit.
bool will_not_settle(int iteration, double step, double ratio) noexcept {
  if (!(ratio < 1)) return true;
  return iteration + 2 * std::log(kTolerance / step) / std::log(ratio) > kHopeless;
}

// The geodesic distance where Vincenty's iteration fails. Inverse neither
// throws nor allocates; WGS84() is built once, on first use, thread-safely.
double karney_distance(double lat1, double lon1, double lat2, double lon2) noexcept {
  double metres = 0;
  GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, metres);
  return metres;
}

}  // namespace

extern "C" double vincenty_distance(double lat1, double lon1, double lat2, double lon2) {
  // No point has such a latitude; written so that NaN fails too.
  if (!(std::fabs(lat1) <= 90) || !(std::fabs(lat2) <= 90) || !std::isfinite(lon1) ||
      !std::isfinite(lon2))
    return std::numeric_limits<double>::quiet_NaN();
  if (lat1 == lat2 && lon1 == lon2) return 0.0;

  const double u1 = std::atan(kOneMinusF * std::tan(radians(lat1)));
  const double u2 = std::atan(kOneMinusF * std::tan(radians(lat2)));
  const double sin_u1 = std::sin(u1), cos_u1 = std::cos(u1);
  const double sin_u2 = std::sin(u2), cos_u2 = std::cos(u2);
  const double l = radians(lon2) - radians(lon1);

  // Products that do not depend on lambda, taken out of the loop. Each keeps
  // the left-to-right grouping of the textbook formulas, so the results are
  // the same to the bit as evaluating those formulas literally.
  const double sin_u1_sin_u2 = sin_u1 * sin_u2;
  const double cos_u1_cos_u2 = cos_u1 * cos_u2;
  const double cos_u1_sin_u2 = cos_u1 * sin_u2;
  const double sin_u1_cos_u2 = sin_u1 * cos_u2;
  const double two_sin_u1_sin_u2 = 2 * sin_u1 * sin_u2;

  double lambda = l;
  double cos_2sigma_m = 0;
  double sin_sigma = 0, cos_sigma = 0, sigma = 0, cos_sq_alpha = 0;
  // The changes of lambda of the two iterations before this one.
  double step_before = 0, step_two_before = 0;
  bool settled = false;
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    // One sine and cosine of the same angle: the compiler pairs them into a
    // single sincos call.
    const double sin_lambda = std::sin(lambda);
    const double cos_lambda = std::cos(lambda);
    const double p = cos_u2 * sin_lambda;
    const double q = cos_u1_sin_u2 - sin_u1_cos_u2 * cos_lambda;
    sin_sigma = std::sqrt(p * p + q * q);
    // The points coincide on the ellipsoid (their texts differ, for instance
    // longitudes a rounding step apart): sin_alpha below would be 0/0.
    if (sin_sigma == 0) return 0.0;
    cos_sigma = sin_u1_sin_u2 + cos_u1_cos_u2 * cos_lambda;
    sigma = std::atan2(sin_sigma, cos_sigma);
    const double sin_alpha = cos_u1_cos_u2 * sin_lambda / sin_sigma;
    cos_sq_alpha = 1 - sin_alpha * sin_alpha;

    double next;
    if (cos_sq_alpha != 0) {
      cos_2sigma_m = cos_sigma - two_sin_u1_sin_u2 / cos_sq_alpha;
      const double c = kFOver16 * cos_sq_alpha * (4 + kF * (4 - 3 * cos_sq_alpha));
      next = l + (1 - c) * kF * sin_alpha *
                     (sigma +
                      c * sin_sigma *
                          (cos_2sigma_m + c * cos_sigma * (-1 + 2 * cos_2sigma_m * cos_2sigma_m)));
    } else {
      // A path along the equator: cos 2sigma_m keeps its value.
      next = l + kF * sin_alpha * sigma;
    }
    const double step = std::fabs(next - lambda);
    if (step <= kTolerance) {
      settled = true;
      break;
    }
    if (iteration >= 2 && step > kSlowRatio * step_two_before &&
        will_not_settle(iteration, step, step / step_two_before))
      break;
    step_two_before = step_before;
    step_before = step;
    lambda = next;
  }
  if (!settled) return karney_distance(lat1, lon1, lat2, lon2);

  const double u_sq = cos_sq_alpha * kASqMinusBSq / kBSq;
  const double root = std::sqrt(1 + u_sq);
  const double k1 = (root - 1) / (root + 1);
  const double k1_sq = k1 * k1;
  const double a = (1 + k1_sq / 4) / (1 - k1);
  const double b = k1 * (1 - 3 * k1_sq / 8);
  const double cos_sq_2sigma_m = cos_2sigma_m * cos_2sigma_m;
  const double delta_sigma =
      b * sin_sigma *
      (cos_2sigma_m +
       b / 4 *
           (cos_sigma * (-1 + 2 * cos_sq_2sigma_m) -
            b / 6 * cos_2sigma_m * (-3 + 4 * sin_sigma * sin_sigma) * (-3 + 4 * cos_sq_2sigma_m)));
  return kB * a * (sigma - delta_sigma);
}
