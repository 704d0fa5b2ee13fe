// Hash table with string keys and opaque pointer values.
#include <satutil/containers.h>

#include "containers/hashtable.hpp"

#include <type_traits>

namespace {

using satutil::containers::detail::phash_entry;
namespace detail = satutil::containers::detail;

static_assert(std::is_standard_layout_v<phash_entry> && std::is_trivially_copyable_v<phash_entry>);
static_assert(std::is_standard_layout_v<phash> && std::is_trivially_copyable_v<phash>);

// A copied key lives in the same block as its entry, so every entry is one
// allocation and one free whatever the flag says.
void free_entry(phash_entry *e) noexcept { std::free(e); }

}  // namespace

extern "C" phash *phash_create(int flags) {
  phash *h = detail::table_create<phash>();
  // Bits other than PHASH_BORROW_KEYS are dropped here.
  if (h != nullptr) h->flags = flags & PHASH_BORROW_KEYS;
  return h;
}

extern "C" int phash_destroy(phash *h) {
  // h must not be null, since the walk starts by reading its mask.
  detail::table_destroy(h, free_entry);
  return 0;
}

extern "C" int phash_set(phash *h, const char *key, void *value) {
  // Gives 0 for a new key, 1 for a replaced value, -1 on failure. The 43rd entry in 64 buckets
  // gives 4300 / 64 = 67, above 66, so the array doubles; if that fails, -1 comes back with the
  // entry already stored.
  return detail::table_set(
      h, key,
      [value](phash_entry *e) noexcept {
        // The old pointer is overwritten, not freed, and the entry keeps its first key pointer.
        e->value = value;
        return true;
      },
      [h, value](const char *k, size_t len, uint32_t hash) noexcept -> phash_entry * {
        phash_entry *e;
        if (h->flags & PHASH_BORROW_KEYS) {
          e = static_cast<phash_entry *>(std::malloc(sizeof(phash_entry)));
          // Later probes compare against this text, so it must stay alive and unchanged while the
          // entry exists.
          if (e != nullptr) e->key = k;
        } else {
          e = detail::alloc_with_key<phash_entry>(k, len);
        }
        if (e == nullptr) return nullptr;
        e->table = h;
        e->value = value;
        e->hash = hash;
        return e;
      });
}

// Null can also be a stored value.
extern "C" void *phash_get(const phash *h, const char *key) { return detail::table_get(h, key); }

extern "C" int phash_remove(phash *h, const char *key) {
  // Rewind before phash_next if this removes the cursor's entry, which is freed.
  return detail::table_remove(h, key, free_entry);
}

extern "C" int phash_rewind(phash *h) { return detail::table_rewind(h); }

extern "C" int phash_next(phash *h, const char **key, void **value) {
  return detail::table_next_out(h, key, value);
}

extern "C" int phash_size(const phash *h) { return h->count; }

extern "C" const char *phash_version(void) { return "phash 1.2.0, API 1.2.0"; }
