/* satutil: contiguous arrays of two to five dimensions. */
#ifndef SATUTIL_ARRAYS_H
#define SATUTIL_ARRAYS_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
