/* satutil: every public header of the library. */
#ifndef SATUTIL_SATUTIL_H
#define SATUTIL_SATUTIL_H

#include <satutil/argpar.h>
#include <satutil/arrays.h>
#include <satutil/clo.h>
#include <satutil/containers.h>
#include <satutil/geo.h>
#include <satutil/olog.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <satutil/util.h>

#endif
