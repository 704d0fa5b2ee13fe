/* satutil: command-line options: option lists, records, values, reading, listings, writers. */
#ifndef SATUTIL_CLO_H
#define SATUTIL_CLO_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
