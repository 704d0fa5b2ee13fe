// Records and chain logic shared by the two string-keyed hash tables.
//
// phash and shash differ only in what an entry owns, so every walk over the
// buckets and chains (lookup, insertion, growth, removal, the cursor) is one
// template here, and each table supplies how an entry is made and freed.
#pragma once

#include <satutil/containers.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace satutil::containers::detail {

// The fields a probe reads on every entry of a chain, next and hash, come
// first: malloc's blocks start on 16 bytes, so the two always share a cache
// line. (With hash last they lay on two lines whenever a block started 32
// or 48 bytes into a line, which a fill of same-sized blocks can do for
// nearly all of them, and a probe of a cold entry paid two memory loads.)
// The key copy follows the record, in the same block.
struct phash_entry {
  phash_entry *next;  // next entry of the same chain
  uint32_t hash;      // hash of key
  const char *key;    // the copy that follows this record, or the caller's text
  void *value;        // the caller's pointer, as given
  phash *table;       // owning table
};

struct shash_entry {
  shash_entry *next;
  uint32_t hash;
  const char *key;  // the copy that follows this record
  char *value;      // own allocation, so a value can be replaced on its own
};

static_assert(offsetof(phash_entry, hash) < 16 && offsetof(shash_entry, hash) < 16,
              "next and hash within the first 16 bytes of a block");

constexpr int32_t initial_buckets = 64;

// MurmurHash3, x86 32-bit form, seed 0, over len bytes of key.
inline uint32_t murmur3_32(const char *key, size_t len) noexcept {
  constexpr uint32_t c1 = 0xcc9e2d51u, c2 = 0x1b873593u;
  auto rotl = [](uint32_t x, int r) noexcept { return (x << r) | (x >> (32 - r)); };
  const auto *p = reinterpret_cast<const unsigned char *>(key);
  uint32_t h = 0;
  const size_t blocks = len / 4;
  for (size_t i = 0; i < blocks; ++i, p += 4) {
    uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64u;
  }
  uint32_t k = 0;
  switch (len & 3) {
    case 3: k ^= uint32_t(p[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(p[1]) << 8; [[fallthrough]];
    case 1:
      k ^= p[0];
      k *= c1;
      k = rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= static_cast<uint32_t>(len);
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

template <typename Table>
using entry_t = std::remove_pointer_t<decltype(Table::iter_entry)>;

template <typename Table>
inline entry_t<Table> **bucket_of(const Table *t, uint32_t hash) noexcept {
  return &t->buckets[hash & static_cast<uint32_t>(t->mask)];
}

// The link that points at the entry of key, or at the null ending its chain.
template <typename Table>
inline entry_t<Table> **find_link(const Table *t, const char *key, uint32_t hash) noexcept {
  auto **link = bucket_of(t, hash);
  for (auto *e = *link; e != nullptr; link = &e->next, e = *link)
    if (e->hash == hash && std::strcmp(e->key, key) == 0) break;
  return link;
}

// The entry of key, or null: the walk of find_link without keeping the link.
template <typename Table>
inline entry_t<Table> *find(const Table *t, const char *key) noexcept {
  const uint32_t hash = murmur3_32(key, std::strlen(key));
  for (auto *e = *bucket_of(t, hash); e != nullptr; e = e->next)
    if (e->hash == hash && std::strcmp(e->key, key) == 0) return e;
  return nullptr;
}

// A new table, or null with nothing left behind.
template <typename Table>
Table *table_create() noexcept {
  auto *t = static_cast<Table *>(std::calloc(1, sizeof(Table)));
  if (t == nullptr) return nullptr;
  t->buckets =
      static_cast<entry_t<Table> **>(std::calloc(initial_buckets, sizeof(entry_t<Table> *)));
  if (t->buckets == nullptr) {
    std::free(t);
    return nullptr;
  }
  t->mask = initial_buckets - 1;
  t->iter_bucket = -1;
  return t;
}

template <typename Table, typename FreeEntry>
void table_destroy(Table *t, FreeEntry free_entry) noexcept {
  const uint32_t n = static_cast<uint32_t>(t->mask) + 1;
  for (uint32_t i = 0; i < n; ++i) {
    for (auto *e = t->buckets[i]; e != nullptr;) {
      auto *next = e->next;
      free_entry(e);
      e = next;
    }
  }
  std::free(t->buckets);
  std::free(t);
}

// Doubles the bucket array and splits every chain once, without rehashing:
// entries that stay keep their order, moved ones are pushed onto the head of
// their new bucket. On failure the table keeps its size and stays usable.
template <typename Table>
bool table_grow(Table *t) noexcept {
  using Entry = entry_t<Table>;
  const uint32_t n = static_cast<uint32_t>(t->mask) + 1;
  if (n > (UINT32_C(1) << 30)) return true;  // mask would not fit its signed 32 bits
  auto **b = static_cast<Entry **>(std::realloc(t->buckets, 2 * size_t(n) * sizeof(Entry *)));
  if (b == nullptr) return false;
  std::memset(b + n, 0, n * sizeof(Entry *));
  const uint32_t mask = 2 * n - 1;
  t->buckets = b;
  t->mask = static_cast<int32_t>(mask);
  for (uint32_t i = 0; i < n; ++i) {
    Entry **link = &b[i];
    while (Entry *e = *link) {
      if ((e->hash & mask) == i) {
        link = &e->next;
      } else {
        *link = e->next;
        e->next = b[i + n];
        b[i + n] = e;
      }
    }
  }
  return true;
}

// Set: replace(entry) updates an existing entry's value and says whether it
// could; make(key, len, hash) returns a new entry with key and value stored,
// or null.
template <typename Table, typename Replace, typename Make>
int table_set(Table *t, const char *key, Replace replace, Make make) noexcept {
  if (t == nullptr) return -1;
  const size_t len = std::strlen(key);
  const uint32_t hash = murmur3_32(key, len);
  if (auto *e = *find_link(t, key, hash)) return replace(e) ? 1 : -1;
  if (t->count == INT32_MAX) return -1;
  auto *e = make(key, len, hash);
  if (e == nullptr) return -1;
  auto **head = bucket_of(t, hash);
  e->next = *head;
  *head = e;
  ++t->count;
  const int64_t buckets = int64_t(t->mask) + 1;
  if (int64_t(t->count) * 100 / buckets > 66 && !table_grow(t)) return -1;
  return 0;
}

template <typename Table, typename FreeEntry>
int table_remove(Table *t, const char *key, FreeEntry free_entry) noexcept {
  if (t == nullptr) return -1;
  auto **link = find_link(t, key, murmur3_32(key, std::strlen(key)));
  auto *e = *link;
  if (e == nullptr) return 1;
  *link = e->next;
  --t->count;
  free_entry(e);
  return 0;
}

template <typename Table>
int table_rewind(Table *t) noexcept {
  t->iter_bucket = -1;
  t->iter_entry = nullptr;
  return t->count;
}

// Advances the cursor; the current entry, or null (cursor reset) at the end.
template <typename Table>
entry_t<Table> *table_next(Table *t) noexcept {
  if (t->iter_entry != nullptr && t->iter_entry->next != nullptr) {
    t->iter_entry = t->iter_entry->next;
    return t->iter_entry;
  }
  for (int64_t i = int64_t(t->iter_bucket) + 1; i <= t->mask; ++i) {
    if (t->buckets[i] != nullptr) {
      t->iter_bucket = static_cast<int32_t>(i);
      t->iter_entry = t->buckets[i];
      return t->iter_entry;
    }
  }
  table_rewind(t);
  return nullptr;
}

// next: delivers the cursor's next entry through the outputs that are set.
template <typename Table, typename Value>
int table_next_out(Table *t, const char **key, Value *value) noexcept {
  if (t == nullptr) return -1;
  const auto *e = table_next(t);
  if (key != nullptr) *key = e != nullptr ? e->key : nullptr;
  if (value != nullptr) *value = e != nullptr ? e->value : nullptr;
  return e != nullptr ? 0 : 1;
}

template <typename Table>
auto table_get(const Table *t, const char *key) noexcept -> decltype(t->iter_entry->value) {
  if (t == nullptr) return nullptr;
  const auto *e = find(t, key);
  return e != nullptr ? e->value : nullptr;
}

// Room for an entry record followed by a copy of len key bytes; null when
// the size does not fit or memory runs out.
template <typename Entry>
Entry *alloc_with_key(const char *key, size_t len) noexcept {
  if (len > SIZE_MAX - sizeof(Entry) - 1) return nullptr;
  auto *e = static_cast<Entry *>(std::malloc(sizeof(Entry) + len + 1));
  if (e == nullptr) return nullptr;
  char *copy = reinterpret_cast<char *>(e + 1);
  std::memcpy(copy, key, len + 1);
  e->key = copy;
  return e;
}

}  // namespace satutil::containers::detail

// Table records, fields in their documented order.
struct phash {
  satutil::containers::detail::phash_entry **buckets;    // chain heads, mask + 1 slots
  int32_t mask;                                          // bucket count - 1 (a power of two - 1)
  int32_t count;                                         // entries stored
  int32_t iter_bucket;                                   // cursor's bucket, -1 when idle
  int32_t flags;                                         // bit 0: keys are borrowed
  satutil::containers::detail::phash_entry *iter_entry;  // entry last returned, null when idle
};

struct shash {
  satutil::containers::detail::shash_entry **buckets;
  int32_t mask;
  int32_t count;
  int32_t iter_bucket;
  satutil::containers::detail::shash_entry *iter_entry;
};
