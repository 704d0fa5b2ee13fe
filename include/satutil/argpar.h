/* satutil: the component-based argument parser: records, flags, codes, parsing, text and JSON help. */
#ifndef SATUTIL_ARGPAR_H
#define SATUTIL_ARGPAR_H

#include <satutil/export.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif
