/** @file
 * satutil C++ interface: every C++ header (and through them the C headers
 * they wrap). The interface is header-only over the C functions, so the
 * shared library's ABI stays C; each header stands alone, so a program may
 * include only what it uses.
 */
#ifndef SATUTIL_SATUTIL_HPP
#define SATUTIL_SATUTIL_HPP

#include <satutil/arrays.hpp>
#include <satutil/error.hpp>
#include <satutil/geo.hpp>
#include <satutil/log.hpp>
#include <satutil/options.hpp>
#include <satutil/table.hpp>

#endif
