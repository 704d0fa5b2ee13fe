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

}  // namespace satutil::argpar::detail
