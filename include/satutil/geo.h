/* satutil: grid-resolution names and conversions, geodesic distance. */
#ifndef SATUTIL_GEO_H
#define SATUTIL_GEO_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
