/* satutil: every public header of the library. */
#ifndef SATUTIL_SATUTIL_H
#define SATUTIL_SATUTIL_H

#include <satutil/util.h>
#include <satutil/clo.h>
#include <satutil/argpar.h>
#include <satutil/containers.h>
#include <satutil/olog.h>
#include <satutil/geo.h>
#include <satutil/paths.h>
#include <satutil/arrays.h>
#include <satutil/table.h>

#endif
