/** @file
 * satutil: every public header of the library.
 *
 * @par Threads
 * Each header states the thread contract of its functions: argpar.h and
 * clo.h are used from one thread at a time; the hash tables and the queue of
 * containers.h one object per thread; everything else from any thread, but
 * for what table.h and paths.h name (the matrix printers share std::cout;
 * the path helpers read the environment and the working directory). */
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
