// The text printer of the help, shared with the tests of its wrapping.
#pragma once

#include <satutil/argpar.h>

#include "argpar_common.hpp"

#include <cstddef>
#include <cstdio>

namespace satutil::argpar::detail {

// Writes length bytes of text starting at column *col (0 when col is null),
// breaking lines so that none passes column 80; continuation lines start
// with indent blanks. *col receives the column where printing stopped.
void wrap_text(FILE *f, const char *text, size_t length, int *col, int indent) noexcept;

// Prints one help piece through rec's filter (key 0: unfiltered). Returns 0,
// -1 for a null text without filter, ARGPAR_ERR_NOMEM when the text could not be copied.
int print_text(FILE *f, const argpar *rec, const char *text, int *col, int indent,
               int key) noexcept;

// The whole text help of root on argpar_ostream (standard error when null).
int print_usage(const argpar *root) noexcept;

}  // namespace satutil::argpar::detail
