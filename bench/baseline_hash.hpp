// The plainest chained hash table of the library's design, the yardstick of
// phash and shash: a power-of-two bucket array of singly linked entries, the
// 32-bit MurmurHash3 of the key stored in each entry and compared before the
// key, growth by doubling past 66 % load with each chain split once, a cursor
// for walks. The entry records of the library (a pointer-valued entry also
// points back to its table, for the borrow flag), one allocation per entry:
// the record with its key copy behind it; a string value has a block of its
// own, so that replacing it frees the old copy. Written the obvious way, with
// no tuning.
//
// Table<Value, KeyBlock::own> is the design as plainly as it can be written:
// the same records, the key copied into a block of its own (two allocations
// per entry, three for a string value).
//
// Its operations are kept out of line, as the library's are (each is a call
// into the library), so that both pay one call per operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace baseline {

#define BASELINE_CALL __attribute__((noinline))

// Where an entry's key copy lives: behind the record, or in a block of its own.
enum class KeyBlock { behind, own };

inline uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t murmur3_32(const char *key, size_t len) {
  const auto *data = reinterpret_cast<const unsigned char *>(key);
  const size_t nblocks = len / 4;
  uint32_t h = 0;
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  for (size_t i = 0; i < nblocks; i++) {
    uint32_t k;
    std::memcpy(&k, data + i * 4, 4);  // little-endian machines only
    k *= c1;
    k = rotl32(k, 15);
    k *= c2;
    h ^= k;
    h = rotl32(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const unsigned char *tail = data + nblocks * 4;
  uint32_t k = 0;
  switch (len & 3) {
    case 3: k ^= uint32_t(tail[2]) << 16; [[fallthrough]];
    case 2: k ^= uint32_t(tail[1]) << 8; [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = rotl32(k, 15);
      k *= c2;
      h ^= k;
  }
  h ^= uint32_t(len);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

// Value is void * (a phash) or char * (a shash: the table owns a copy).
template <typename Value, KeyBlock keys = KeyBlock::behind>
class Table {
 public:
  static constexpr bool owns_values = std::is_same_v<Value, char *>;
  using ValueIn = std::conditional_t<owns_values, const char *, Value>;

  struct Entry;
  struct PointerEntry {
    Table *table;
    Entry *next;
    const char *key;  // the copy (behind this record, or its own block)
    Value value;
    uint32_t hash;
  };
  struct StringEntry {
    Entry *next;
    const char *key;
    Value value;
    uint32_t hash;
  };
  struct Entry : std::conditional_t<owns_values, StringEntry, PointerEntry> {};

  BASELINE_CALL Table() {
    buckets_ = static_cast<Entry **>(std::calloc(64, sizeof(Entry *)));
    mask_ = 63;
  }
  BASELINE_CALL ~Table() {
    for (uint32_t i = 0; i <= mask_; i++) {
      Entry *e = buckets_[i];
      while (e != nullptr) {
        Entry *next = e->next;
        free_entry(e);
        e = next;
      }
    }
    std::free(buckets_);
  }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  // 0 added, 1 replaced, -1 out of memory.
  BASELINE_CALL int set(const char *key, ValueIn value_in) {
    size_t len = std::strlen(key);
    uint32_t hash = murmur3_32(key, len);
    for (Entry *e = buckets_[hash & mask_]; e != nullptr; e = e->next) {
      if (e->hash == hash && std::strcmp(e->key, key) == 0) {
        if constexpr (owns_values) {
          char *copy = strdup(value_in);
          if (copy == nullptr) return -1;
          std::free(e->value);
          e->value = copy;
        } else {
          e->value = value_in;
        }
        return 1;
      }
    }
    const size_t behind = keys == KeyBlock::behind ? len + 1 : 0;
    Entry *e = static_cast<Entry *>(std::malloc(sizeof(Entry) + behind));
    if (e == nullptr) return -1;
    char *key_copy = keys == KeyBlock::behind ? reinterpret_cast<char *>(e + 1)
                                              : static_cast<char *>(std::malloc(len + 1));
    if (key_copy == nullptr) {
      std::free(e);
      return -1;
    }
    std::memcpy(key_copy, key, len + 1);
    e->key = key_copy;
    if constexpr (owns_values) {
      e->value = strdup(value_in);
      if (e->value == nullptr) {
        if constexpr (keys == KeyBlock::own) std::free(key_copy);
        std::free(e);
        return -1;
      }
    } else {
      e->value = value_in;
      e->table = this;
    }
    e->hash = hash;
    e->next = buckets_[hash & mask_];
    buckets_[hash & mask_] = e;
    count_++;
    if (uint64_t(count_) * 100 / (uint64_t(mask_) + 1) > 66) grow();
    return 0;
  }

  BASELINE_CALL Value get(const char *key) const {
    uint32_t hash = murmur3_32(key, std::strlen(key));
    for (Entry *e = buckets_[hash & mask_]; e != nullptr; e = e->next)
      if (e->hash == hash && std::strcmp(e->key, key) == 0) return e->value;
    return nullptr;
  }

  // 0 removed, 1 absent.
  BASELINE_CALL int remove(const char *key) {
    uint32_t hash = murmur3_32(key, std::strlen(key));
    Entry **link = &buckets_[hash & mask_];
    for (Entry *e = *link; e != nullptr; link = &e->next, e = *link) {
      if (e->hash == hash && std::strcmp(e->key, key) == 0) {
        *link = e->next;
        free_entry(e);
        count_--;
        return 0;
      }
    }
    return 1;
  }

  BASELINE_CALL int rewind() {
    iter_bucket_ = -1;
    iter_entry_ = nullptr;
    return static_cast<int>(count_);
  }

  // 0 and the next entry, or 1 at the end (the cursor starts again).
  BASELINE_CALL int next(const char **key, Value *value) {
    if (iter_entry_ != nullptr && iter_entry_->next != nullptr) {
      iter_entry_ = iter_entry_->next;
    } else {
      iter_entry_ = nullptr;
      for (int64_t i = iter_bucket_ + 1; i <= int64_t(mask_); i++) {
        if (buckets_[i] != nullptr) {
          iter_bucket_ = i;
          iter_entry_ = buckets_[i];
          break;
        }
      }
      if (iter_entry_ == nullptr) {
        rewind();
        if (key != nullptr) *key = nullptr;
        if (value != nullptr) *value = nullptr;
        return 1;
      }
    }
    if (key != nullptr) *key = iter_entry_->key;
    if (value != nullptr) *value = iter_entry_->value;
    return 0;
  }

 private:
  static void free_entry(Entry *e) {
    if constexpr (owns_values) std::free(e->value);
    if constexpr (keys == KeyBlock::own) std::free(const_cast<char *>(e->key));
    std::free(e);
  }

  void grow() {
    uint32_t n = mask_ + 1;
    Entry **b = static_cast<Entry **>(std::realloc(buckets_, 2 * size_t(n) * sizeof(Entry *)));
    if (b == nullptr) return;
    for (uint32_t i = n; i < 2 * n; i++) b[i] = nullptr;
    buckets_ = b;
    mask_ = 2 * n - 1;
    for (uint32_t i = 0; i < n; i++) {
      Entry **link = &b[i];
      while (*link != nullptr) {
        Entry *e = *link;
        if ((e->hash & mask_) == i) {
          link = &e->next;
        } else {
          *link = e->next;
          e->next = b[i + n];
          b[i + n] = e;
        }
      }
    }
  }

  Entry **buckets_;
  uint32_t mask_;
  uint32_t count_ = 0;
  int64_t iter_bucket_ = -1;
  Entry *iter_entry_ = nullptr;
};

#undef BASELINE_CALL

}  // namespace baseline
