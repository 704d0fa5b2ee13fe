/** @file
 * satutil C++ interface: points and the geodesic distance between them,
 * resolution texts that throw instead of answering -32767.
 *
 * @code{.cpp}
 *     const satutil::Point a{48.85, 2.35}, b{40.71, -74.01};
 *     double metres = satutil::distance(a, b);
 *     double spacing = satutil::parse_resolution("qkm");  // 289.89... m
 * @endcode
 *
 * @par Threads
 * Any thread, as geo.h.
 */
#ifndef SATUTIL_GEO_HPP
#define SATUTIL_GEO_HPP

#include <satutil/geo.h>
#include <satutil/error.hpp>

#include <string>

namespace satutil {

/** A point in degrees: latitude, then longitude. */
struct Point {
  double lat; /**< latitude, degrees, -90 to 90 */
  double lon; /**< longitude, degrees */
};

/** The geodesic distance in metres on the WGS 84 ellipsoid, as
 * vincenty_distance (NaN where it gives NaN). */
inline double distance(const Point &a, const Point &b) noexcept {
  return vincenty_distance(a.lat, a.lon, b.lat, b.lon);
}

/** A resolution text in metres, as str2resolution; an Error naming the text
 * when it is no resolution. */
inline double parse_resolution(const std::string &text) {
  const double metres = str2resolution(text.c_str());
  if (metres == -32767.0) throw Error("satutil: \"" + text + "\" is not a resolution\n");
  return metres;
}

}  // namespace satutil

#endif
