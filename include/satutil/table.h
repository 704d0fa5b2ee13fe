/* satutil: numeric text tables, matrix printing, number parsing, interpolation. */
#ifndef SATUTIL_TABLE_H
#define SATUTIL_TABLE_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
