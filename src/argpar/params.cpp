// The built-in parameter-listing parser: records every name=value item of a
// parse with where it came from, and lists them sorted at the end.
#include <satutil/argpar.h>

#include <satutil/containers.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argpar_common.hpp"
#include "chain.hpp"
#include "params.hpp"
#include "util/errors.hpp"

namespace satutil::argpar::detail {

namespace {

// Values by name and sources by name; they live from the listing group's
// ARGPAR_KEY_INIT to its ARGPAR_KEY_FINI.
shash *all_known_params = nullptr;
shash *all_known_params_location = nullptr;

char failed_mark;
char silent_mark;
char kept_mark;
char no_memory_mark;

void drop_tables() noexcept {
  if (all_known_params != nullptr) shash_destroy(all_known_params);
  if (all_known_params_location != nullptr) shash_destroy(all_known_params_location);
  all_known_params = nullptr;
  all_known_params_location = nullptr;
}

int by_name(const void *a, const void *b) {
  return std::strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// A malloc'd array of the names of the first table, in table order; null
// for an empty table, and when memory runs out (*failed then).
const char **listed_names(size_t *count, bool *failed) noexcept {
  const int n = shash_rewind(all_known_params);
  *count = 0;
  if (n <= 0) return nullptr;
  auto names = static_cast<const char **>(std::malloc(size_t(n) * sizeof(const char *)));
  if (names == nullptr) {
    *failed = true;
    return nullptr;
  }
  const char *name = nullptr;
  while (*count < size_t(n) && shash_next(all_known_params, &name, nullptr) == 0)
    names[(*count)++] = name;
  shash_rewind(all_known_params);
  return names;
}

// false when memory ran out and nothing was listed.
bool print_listing() noexcept {
  size_t count = 0;
  bool failed = false;
  const char **names = listed_names(&count, &failed);
  if (names == nullptr) return !failed;
  std::qsort(names, count, sizeof *names, by_name);
  FILE *f = out_stream();
  for (size_t i = 0; i < count; ++i) {
    const char *source = shash_get(all_known_params_location, names[i]);
    std::fprintf(f, "%s = %s (%s)\n", names[i], shash_get(all_known_params, names[i]),
                 source != nullptr ? source : "<command line>");
  }
  std::free(names);
  return true;
}

// Stores value under name; false when memory ran out and the table does not
// hold it (a -1 from growth alone still stores the entry).
bool remember(shash *table, const char *name, const char *value) noexcept {
  if (shash_set(table, name, value) != -1) return true;
  const char *kept = shash_get(table, name);
  return kept != nullptr && std::strcmp(kept, value) == 0;
}

int params_parser(int key, char *arg, argpar_state *state) {
  switch (key) {
    case ARGPAR_KEY_INIT:
      drop_tables();
      all_known_params = shash_create();
      all_known_params_location = shash_create();
      if (all_known_params == nullptr || all_known_params_location == nullptr) {
        drop_tables();
        return ARGPAR_ERR_NOMEM;
      }
      return 0;
    case ARGPAR_KEY_PARAM:
      if (all_known_params == nullptr || state->opt_name == nullptr || arg == nullptr) return 0;
      // A listing without an item is no listing: the parse fails instead.
      if (!remember(all_known_params, state->opt_name, arg) ||
          !remember(all_known_params_location, state->opt_name,
                    state->parfile != nullptr ? state->parfile : "<command line>"))
        return ARGPAR_ERR_NOMEM;
      return 0;
    case ARGPAR_KEY_FINI: {
      if (all_known_params == nullptr) return 0;
      if (state->hook == &silent_mark) {
        drop_tables();
        return ARGPAR_ERR_PRINTED;
      }
      if (state->hook != &failed_mark && keeps_output(state)) {
        FILE *real = out_stream();
        satutil::util::detail::CapturedOutput out;
        bool listed = true;
        if (out.stream() != nullptr) {
          capture_scope scope(out.stream());
          listed = print_listing();
        }
        if (!listed) {
          drop_tables();
          state->hook = &no_memory_mark;
          return ARGPAR_ERR_NOMEM;
        }
        out.keep(0, running_entry(), stream_name(real));
        drop_tables();
        state->hook = &kept_mark;
        return ARGPAR_ERR_PRINTED;
      }
      const bool listed = print_listing();
      drop_tables();
      if (!listed && state->hook != &failed_mark) {
        state->hook = &no_memory_mark;  // the parse then fails with ARGPAR_ERR_NOMEM
        return ARGPAR_ERR_NOMEM;
      }
      if (state->hook == &failed_mark || (state->flags & ARGPAR_NO_EXIT) != 0)
        return ARGPAR_ERR_PRINTED;
      end_after_output(out_stream());
    }
    default: return 0;
  }
}

constexpr argpar_option argpar_params_options[] = {
    {"help", '?', nullptr, 0, "Print all params given to program", -1},
    {nullptr, 0, nullptr, 0, nullptr, 0}};

argpar argpar_params_argpar = {
    argpar_params_options, params_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

}  // namespace

argpar *params_record() noexcept { return &argpar_params_argpar; }

void *listing_failed_mark() noexcept { return &failed_mark; }

void *listing_silent_mark() noexcept { return &silent_mark; }

void *listing_kept_mark() noexcept { return &kept_mark; }

void *listing_no_memory_mark() noexcept { return &no_memory_mark; }

}  // namespace satutil::argpar::detail
