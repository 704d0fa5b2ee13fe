// The built-in parameter-listing parser.
#pragma once

#include <satutil/argpar.h>

#include "argpar_common.hpp"

namespace satutil::argpar::detail {

// The listing parser's record.
argpar *params_record() noexcept;

// Put into the listing group's hook before the closing notice of a failed
// parse: the listing is still printed, and the parse returns its error
// instead of ending the process with a success status.
void *listing_failed_mark() noexcept;

// Put there instead when a built-in parser ended the parse in return mode
// (satutil_set_error_mode), keeping its output as the thread's error: exit
// mode would have ended the process before the listing, so nothing is
// printed.
void *listing_silent_mark() noexcept;

// Put there by the listing parser when it kept the listing in return mode
// instead of ending the process: the parse then returns ARGPAR_ERR_PRINTED.
void *listing_kept_mark() noexcept;

// Put there by the listing parser when memory ran out before anything was
// listed: the parse then returns ARGPAR_ERR_NOMEM rather than a success
// whose listing is missing.
void *listing_no_memory_mark() noexcept;

}  // namespace satutil::argpar::detail
