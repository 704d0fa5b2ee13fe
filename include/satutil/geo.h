/** @file
 * satutil: grid-resolution names and conversions, geodesic distance.
 *
 * A resolution is a number of metres (double). Texts name one by a suite
 * name ("1km", "qkm", "smi", "thirddeg", ...), by a number with a unit
 * ("250m", "4.5km", "0.25deg") or by a plain run of digits (metres).
 * Degrees and metres are related through the length of the equator,
 * 40075016.6856 m, so that one degree is that length divided by 360.
 *
 * @par Threads
 * Every function: any thread. The only state is the result buffer of
 * resolution2str, one per thread, and the ellipsoid of the geodesic library
 * that vincenty_distance falls back on, built once (thread-safely) and
 * never changed; everything else is stateless.
 *
 * @par Example
 * @include geo_example.c
 * It prints:
 * @verbinclude geo_example.out
 */
#ifndef SATUTIL_GEO_H
#define SATUTIL_GEO_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

/** @name Resolutions
 * Any thread.
 * @{ */

/** Metres to degrees of arc along the equator: resolution / 40075016.6856 * 360. */
SATUTIL_API double resolution2degrees(double resolution);

/** Degrees of arc along the equator to metres: degrees / 360 * 40075016.6856. */
SATUTIL_API double degrees2resolution(double degrees);

/** Reads a resolution text (not null), as string2resolution below. Returns
 * -32767 for a text that is no resolution, and also when memory for the
 * working copy cannot be had. */
SATUTIL_API double str2resolution(const char *text);

/** The text of resolution2string below. The text lives in a buffer of the
 * library that belongs to the calling thread, overwritten by that thread's
 * next call: the pointer stays valid and its text unchanged until then, and
 * never after the thread ends. Calls on other threads leave it alone. Never
 * null; the caller must not free it. */
SATUTIL_API const char *resolution2str(double resolution);

/** @} */

/** @name Geodesic distance
 * Any thread.
 * @{ */

/** Length in metres of the shortest path on the WGS 84 ellipsoid between two
 * points given in degrees (latitude, longitude of the first point, then of
 * the second), by Vincenty's inverse method (tolerance 1e-12 rad on the
 * longitude on the auxiliary sphere, at most 1000 iterations). Identical
 * points give exactly 0.
 *
 * Near the antipode. For points nearly antipodal (within about 100 km of
 * each other's antipode) Vincenty's iteration may never settle: it runs in
 * a cycle, or shrinks too slowly to settle within its 1000 steps. There the
 * distance is that of GeographicLib's geodesic inverse
 * (Geodesic::WGS84().Inverse), which converges for every pair. A pair whose
 * iteration settles gets Vincenty's result exactly as the method gives it,
 * after as many steps as it takes (up to 1000); one that will not settle is
 * recognised after a few steps (when each change of the longitude is more
 * than 0.9 times the one two steps before and the changes cannot shrink to
 * the tolerance within 1500 steps at that rate), so it costs little more
 * than GeographicLib's call.
 *
 * Accuracy: within 0.081 mm of GeographicLib's distance (itself good to
 * about 15 nm) on every pair, measured over 8 million pairs within 1 degree
 * of the antipode, 0.1 m to 200 km from it, and on the equator within 1
 * degree of 180 degrees of longitude, and 7500 pairs over the globe, near
 * the poles and near the antipode in the test suite; where the iteration
 * settles (everywhere but near the antipode) the distance is Vincenty's own.
 *
 * NaN (quiet) when a latitude is outside [-90, 90] or any argument is not
 * finite (NaN or an infinity), identical points included. Any finite
 * longitude is valid.
 *
 * Cost: no allocation; about 0.35 times GeographicLib's time on random and
 * short pairs (a few iterations, each one sine and cosine, a square root
 * and an arctangent), about 1.3 times on pairs within 1 km of the antipode,
 * up to 50 times (1000 iterations) on the rare pairs that settle only after
 * hundreds of steps. The first pair that needs GeographicLib builds its
 * ellipsoid once, thread-safely. */
SATUTIL_API double vincenty_distance(double lat1, double lon1, double lat2, double lon2);

/** @} */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>

/** @name From C++
 * Any thread.
 * @{ */

/** Reads a resolution text. The text is normalised first (white space of the
 * POSIX locale removed everywhere, ASCII letters turned to lower case; bytes
 * above 127 are left as they are, whatever the global locale). Then, in this
 * order: a suite name gives its metres; a text ending in "km", "m" or "deg"
 * gives the number before the unit (read as atof reads it; nothing readable
 * is 0) in kilometres, metres or degrees; a plain run of digits gives
 * metres (the empty text gives 0). Anything else gives -32767.
 * Throws std::bad_alloc when memory runs out. */
SATUTIL_API double string2resolution(std::string text);

/** "Unknown" when resolution is not above 0 (or not a number); otherwise the
 * number written with `"%f"` and the unit " m", or, above 1000 metres, the
 * kilometres with " km" ("1.159578 km"). Throws std::bad_alloc when memory
 * runs out. */
SATUTIL_API std::string resolution2string(double resolution);

/** True when every character of text is a decimal digit 0 to 9; true for the
 * empty text. */
SATUTIL_API bool is_digits(const std::string &text);
/** @} */

#endif

#endif
