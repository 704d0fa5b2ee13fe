/* satutil: string-keyed hash tables (phash, shash) and a priority queue (pqueue). */
#ifndef SATUTIL_CONTAINERS_H
#define SATUTIL_CONTAINERS_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
