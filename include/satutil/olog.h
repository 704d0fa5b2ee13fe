/* satutil: the leveled logger: core, backends, the default logger. */
#ifndef SATUTIL_OLOG_H
#define SATUTIL_OLOG_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
