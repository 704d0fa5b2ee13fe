// The per-thread handler of skipped data lines: a thread's choice, so that
// one caller that collects the lines (the C++ reader) leaves the warnings of
// every other thread as they are.
#include <satutil/table.h>

#include "table/table_core.hpp"

namespace {

thread_local satutil::table::detail::SkipHandler current = {nullptr, nullptr};

}  // namespace

namespace satutil::table::detail {

SkipHandler skip_handler() noexcept { return current; }

}  // namespace satutil::table::detail

extern "C" table_skip_handler table_set_skip_handler(table_skip_handler handler, void *context,
                                                     void **previous_context) {
  const table_skip_handler previous = current.handler;
  if (previous_context != nullptr) *previous_context = current.context;
  current = {handler, context};
  return previous;
}
