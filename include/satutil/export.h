/** @file
 * Export marker of the satutil library.
 *
 * Every public declaration starts with SATUTIL_API. The library is built with
 * hidden visibility, so only what carries this marker reaches the dynamic
 * symbol table. */
#ifndef SATUTIL_EXPORT_H
#define SATUTIL_EXPORT_H

/** @def SATUTIL_API
 * Gives a declaration default visibility, so that the shared library exports
 * it; empty for compilers without visibility attributes. */
#if defined(__GNUC__) || defined(__clang__)
#define SATUTIL_API __attribute__((visibility("default")))
#else
#define SATUTIL_API
#endif

#endif
