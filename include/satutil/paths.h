/* satutil: data-root substitution, file-name parsing, substring helpers, the file-format table. */
#ifndef SATUTIL_PATHS_H
#define SATUTIL_PATHS_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
