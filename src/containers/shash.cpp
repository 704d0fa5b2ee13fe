// Hash table with string keys and string values, both copied.
#include <satutil/containers.h>

#include "containers/hashtable.hpp"
#include "util/text_copy.hpp"

#include <type_traits>

namespace {

using satutil::containers::detail::shash_entry;
using satutil::util::detail::copy_text;
namespace detail = satutil::containers::detail;

static_assert(std::is_standard_layout_v<shash_entry> && std::is_trivially_copyable_v<shash_entry>);
static_assert(std::is_standard_layout_v<shash> && std::is_trivially_copyable_v<shash>);

// The key copy shares the entry's block; the value has its own so that a
// replacement reallocates only the value.
void free_entry(shash_entry *e) noexcept {
  std::free(e->value);
  std::free(e);
}

}  // namespace

extern "C" shash *shash_create(void) { return detail::table_create<shash>(); }

extern "C" int shash_destroy(shash *h) {
  detail::table_destroy(h, free_entry);
  return 0;
}

extern "C" int shash_set(shash *h, const char *key, const char *value) {
  return detail::table_set(
      h, key,
      [value](shash_entry *e) noexcept {
        // Copy first: value may be the entry's own text (from shash_get), and
        // a failed copy must leave the old value in place.
        char *copy = copy_text(value);
        if (copy == nullptr) return false;
        std::free(e->value);
        e->value = copy;
        return true;
      },
      [value](const char *k, size_t len, uint32_t hash) noexcept -> shash_entry * {
        char *copy = copy_text(value);
        if (copy == nullptr) return nullptr;
        auto *e = detail::alloc_with_key<shash_entry>(k, len);
        if (e == nullptr) {
          std::free(copy);
          return nullptr;
        }
        e->value = copy;
        e->hash = hash;
        return e;
      });
}

extern "C" const char *shash_get(const shash *h, const char *key) {
  return detail::table_get(h, key);
}

extern "C" int shash_remove(shash *h, const char *key) {
  return detail::table_remove(h, key, free_entry);
}

extern "C" int shash_rewind(shash *h) { return detail::table_rewind(h); }

extern "C" int shash_next(shash *h, const char **key, const char **value) {
  return detail::table_next_out(h, key, value);
}

extern "C" int shash_size(const shash *h) { return h->count; }

extern "C" const char *shash_version(void) { return "shash 1.2.0, API 1.2.0"; }
