#include <satutil/containers.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "alloc_fail.hpp"
#include "containers/hashtable.hpp"

using satutil::containers::detail::murmur3_32;
using satutil_test::FailingAllocations;

namespace {

// Published MurmurHash3 x86_32 vectors with seed 0, one per tail length and
// across several blocks.
TEST(Murmur3, PublishedVectors) {
  struct Case {
    const char *bytes;
    size_t len;
    uint32_t hash;
  } cases[] = {
      {"", 0, 0},
      {"\x00", 1, 0x514E28B7u},
      {"\x00\x00", 2, 0x30F4C306u},
      {"\x00\x00\x00", 3, 0x85F0B427u},
      {"\x00\x00\x00\x00", 4, 0x2362F9DEu},
      {"\x21", 1, 0x72661CF4u},
      {"\x21\x43", 2, 0xA0F7B07Au},
      {"\x21\x43\x65", 3, 0x7E4A8634u},
      {"\x21\x43\x65\x87", 4, 0xF55B516Bu},
      {"\xff\xff\xff\xff", 4, 0x76293B50u},
      {"a", 1, 0x3C2569B2u},
      {"abc", 3, 0xB3DD93FAu},
      {"foo", 3, 0xF6A5C420u},
      {"test", 4, 0xBA6BD213u},
      {"hello", 5, 0x248BFA47u},
      {"hello world", 11, 0x5E928F0Fu},
      {"Hello, world!", 13, 0xC0363E43u},
      {"The quick brown fox jumps over the lazy dog", 43, 0x2E4FF723u},
  };
  for (const auto &c : cases) EXPECT_EQ(murmur3_32(c.bytes, c.len), c.hash) << "length " << c.len;
}

// One adapter per table, so that every shared behaviour is tested on both.
struct P {
  using table = phash;
  static phash *create() { return phash_create(0); }
  static int destroy(phash *h) { return phash_destroy(h); }
  static int set(phash *h, const char *k, const std::string &v) {
    // Values are stable texts owned by the test.
    return phash_set(h, k, const_cast<char *>(intern(v)));
  }
  static const char *get(phash *h, const char *k) {
    return static_cast<const char *>(phash_get(h, k));
  }
  static int remove(phash *h, const char *k) { return phash_remove(h, k); }
  static int rewind(phash *h) { return phash_rewind(h); }
  static int next(phash *h, const char **k, const char **v) {
    void *value = reinterpret_cast<void *>(1);
    int rc = phash_next(h, k, v != nullptr ? &value : nullptr);
    if (v != nullptr) *v = static_cast<const char *>(value);
    return rc;
  }
  static int size(phash *h) { return phash_size(h); }
  static const char *intern(const std::string &v) { return pool().insert(v).first->c_str(); }
  static std::set<std::string> &pool() {
    static std::set<std::string> p;
    return p;
  }
};

struct S {
  using table = shash;
  static shash *create() { return shash_create(); }
  static int destroy(shash *h) { return shash_destroy(h); }
  static int set(shash *h, const char *k, const std::string &v) {
    return shash_set(h, k, v.c_str());
  }
  static const char *get(shash *h, const char *k) { return shash_get(h, k); }
  static int remove(shash *h, const char *k) { return shash_remove(h, k); }
  static int rewind(shash *h) { return shash_rewind(h); }
  static int next(shash *h, const char **k, const char **v) { return shash_next(h, k, v); }
  static int size(shash *h) { return shash_size(h); }
};

template <typename T>
class HashTable : public ::testing::Test {
 protected:
  using table = typename T::table;
  void SetUp() override { h = T::create(); }
  void TearDown() override { EXPECT_EQ(T::destroy(h), 0); }
  // The bucket count that the walk shows. A walk goes through the buckets in
  // ascending order, so it is the count n under which the keys come out
  // sorted by bucket and under n / 2 do not (0 for too few keys to tell).
  int buckets() {
    std::vector<std::string> order = walk();
    auto sorted_under = [&](int n) {
      for (size_t i = 1; i < order.size(); ++i)
        if (bucket(order[i - 1], n) > bucket(order[i], n)) return false;
      return true;
    };
    for (int n = 4; n <= (1 << 20); n *= 2)
      if (sorted_under(n) && !sorted_under(n / 2)) return n;
    return 0;
  }
  static uint32_t bucket(const std::string &key, int buckets) {
    return murmur3_32(key.data(), key.size()) & static_cast<uint32_t>(buckets - 1);
  }
  std::vector<std::string> walk() {
    std::vector<std::string> keys;
    const char *k, *v;
    T::rewind(h);
    while (T::next(h, &k, &v) == 0) {
      EXPECT_EQ(std::string(v), "v" + std::string(k));
      keys.push_back(k);
    }
    return keys;
  }
  // Checks the walk visits every key of `keys` once, buckets of a table of
  // `buckets` ascending.
  void expect_full_walk(const std::vector<std::string> &keys, int buckets) {
    auto order = walk();
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()),
              std::set<std::string>(keys.begin(), keys.end()));
    EXPECT_EQ(order.size(), keys.size());
    for (size_t i = 1; i < order.size(); ++i)
      EXPECT_LE(bucket(order[i - 1], buckets), bucket(order[i], buckets));
  }
  table *h = nullptr;
};

using Tables = ::testing::Types<P, S>;
TYPED_TEST_SUITE(HashTable, Tables);

TYPED_TEST(HashTable, FreshTable) {
  using T = TypeParam;
  ASSERT_NE(this->h, nullptr);
  EXPECT_EQ(T::size(this->h), 0);
  EXPECT_EQ(T::rewind(this->h), 0);
  EXPECT_EQ(T::get(this->h, "a"), nullptr);
  const char *k = "x", *v = "y";
  EXPECT_EQ(T::next(this->h, &k, &v), 1);
  EXPECT_EQ(k, nullptr);
  EXPECT_EQ(v, nullptr);
  // The 64 buckets of a new table show once it holds keys: GrowthAndWalkOrder.
}

TYPED_TEST(HashTable, NullTable) {
  using T = TypeParam;
  EXPECT_EQ(T::set(nullptr, "a", "b"), -1);
  EXPECT_EQ(T::get(nullptr, "a"), nullptr);
  EXPECT_EQ(T::remove(nullptr, "a"), -1);
  EXPECT_EQ(T::next(nullptr, nullptr, nullptr), -1);
}

TYPED_TEST(HashTable, SetReplaceGetRemove) {
  using T = TypeParam;
  EXPECT_EQ(T::set(this->h, "key", "first"), 0);
  EXPECT_EQ(T::set(this->h, "key", "second"), 1);
  EXPECT_EQ(T::size(this->h), 1);
  EXPECT_STREQ(T::get(this->h, "key"), "second");
  EXPECT_EQ(T::get(this->h, "Key"), nullptr);  // case-sensitive
  EXPECT_EQ(T::get(this->h, "ke"), nullptr);
  EXPECT_EQ(T::remove(this->h, "absent"), 1);
  EXPECT_EQ(T::remove(this->h, "key"), 0);
  EXPECT_EQ(T::size(this->h), 0);
  EXPECT_EQ(T::get(this->h, "key"), nullptr);
  EXPECT_EQ(T::remove(this->h, "key"), 1);
}

// Keys whose bucket in a table of 64 is `b`, and whose hash bit 6
// (the one growth to 128 buckets looks at) is `bit6`.
std::vector<std::string> keys_in_bucket(uint32_t b, int bit6, size_t n, const std::string &prefix) {
  std::vector<std::string> out;
  for (int i = 0; out.size() < n; ++i) {
    std::string k = prefix + std::to_string(i);
    uint32_t hash = murmur3_32(k.data(), k.size());
    if ((hash & 63) == b && (bit6 < 0 || int((hash >> 6) & 1) == bit6)) out.push_back(k);
  }
  return out;
}

TYPED_TEST(HashTable, RemoveAnywhereInChain) {
  using T = TypeParam;
  auto keys = keys_in_bucket(9, -1, 3, "r");
  for (const auto &k : keys) ASSERT_EQ(T::set(this->h, k.c_str(), "v" + k), 0);
  // The chain is newest first: keys[2], keys[1], keys[0]. Remove its middle,
  // then its head, then its tail.
  std::set<std::string> left(keys.begin(), keys.end());
  for (int i : {1, 2, 0}) {
    EXPECT_EQ(T::remove(this->h, keys[i].c_str()), 0);
    left.erase(keys[i]);
    EXPECT_EQ(T::get(this->h, keys[i].c_str()), nullptr);
    for (const auto &k : left) EXPECT_STREQ(T::get(this->h, k.c_str()), ("v" + k).c_str());
    EXPECT_EQ(T::size(this->h), int(left.size()));
  }
  EXPECT_EQ(T::size(this->h), 0);
}

// The empty key hashes to 0: it is walked first, and stays first through a
// growth, which places entries by the hash they keep.
TYPED_TEST(HashTable, EmptyKeyLivesInBucketZero) {
  using T = TypeParam;
  ASSERT_NE(this->bucket("zz", 256), 0u);
  EXPECT_EQ(T::set(this->h, "zz", "vzz"), 0);
  EXPECT_EQ(T::set(this->h, "", "v"), 0);
  EXPECT_EQ(this->walk().front(), "");
  for (int i = 0; i < 84; ++i) {
    const std::string k = "e" + std::to_string(i);
    ASSERT_EQ(T::set(this->h, k.c_str(), "v" + k), 0);
  }
  EXPECT_EQ(this->buckets(), 256);
  EXPECT_EQ(this->walk().front(), "");
  EXPECT_STREQ(T::get(this->h, ""), "v");
}

// Growth at the 43rd and 86th key, reachability after each, and the split
// rule seen through the walk: of three keys that shared bucket 5, the one
// that stays keeps its place and the two moved to bucket 69 come out in the
// reverse of their chain order (which was newest first).
TYPED_TEST(HashTable, GrowthAndWalkOrder) {
  using T = TypeParam;
  auto stay = keys_in_bucket(5, 0, 2, "s");  // stay in bucket 5
  auto move = keys_in_bucket(5, 1, 2, "m");  // move to bucket 69
  std::vector<std::string> keys = {stay[0], move[0], move[1], stay[1]};
  for (int i = 0; keys.size() < 42; ++i) {
    std::string k = "f" + std::to_string(i);
    if (this->bucket(k, 64) != 5) keys.push_back(k);
  }
  for (const auto &k : keys) ASSERT_EQ(T::set(this->h, k.c_str(), "v" + k), 0);
  EXPECT_EQ(this->buckets(), 64);
  // Bucket 5 is newest first before growth.
  {
    auto order = this->walk();
    std::vector<std::string> in5;
    for (const auto &k : order)
      if (this->bucket(k, 64) == 5) in5.push_back(k);
    EXPECT_EQ(in5, (std::vector<std::string>{stay[1], move[1], move[0], stay[0]}));
  }
  keys.push_back("f-43");
  ASSERT_EQ(T::set(this->h, "f-43", "vf-43"), 0);
  EXPECT_EQ(this->buckets(), 128);
  this->expect_full_walk(keys, 128);
  {
    auto order = this->walk();
    std::vector<std::string> ours;
    for (const auto &k : order)
      if (k[0] != 'f') ours.push_back(k);
    // Bucket 5 keeps stay[1], stay[0]; bucket 69 receives move[1] and then
    // move[0] at its head: move[0], move[1].
    EXPECT_EQ(ours, (std::vector<std::string>{stay[1], stay[0], move[0], move[1]}));
  }
  while (keys.size() < 85) {
    keys.push_back("g" + std::to_string(keys.size()));
    ASSERT_EQ(T::set(this->h, keys.back().c_str(), "v" + keys.back()), 0);
  }
  EXPECT_EQ(this->buckets(), 128);
  keys.push_back("g-86");
  ASSERT_EQ(T::set(this->h, "g-86", "vg-86"), 0);
  EXPECT_EQ(this->buckets(), 256);
  EXPECT_EQ(T::size(this->h), 86);
  for (const auto &k : keys) EXPECT_STREQ(T::get(this->h, k.c_str()), ("v" + k).c_str()) << k;
  this->expect_full_walk(keys, 256);
}

TYPED_TEST(HashTable, WalkEndsThenRestarts) {
  using T = TypeParam;
  for (const char *k : {"a", "b", "c"}) T::set(this->h, k, "v" + std::string(k));
  EXPECT_EQ(T::rewind(this->h), 3);
  std::vector<std::string> first, second;
  const char *k;
  while (T::next(this->h, &k, nullptr) == 0) first.push_back(k);
  // The end resets the cursor: the next call starts a new walk.
  while (T::next(this->h, &k, nullptr) == 0) second.push_back(k);
  EXPECT_EQ(first.size(), 3u);
  EXPECT_EQ(first, second);
  // Replacing a value leaves a walk undisturbed.
  T::rewind(this->h);
  ASSERT_EQ(T::next(this->h, &k, nullptr), 0);
  std::string key0 = k;
  EXPECT_EQ(T::set(this->h, key0.c_str(), "v" + key0), 1);
  ASSERT_EQ(T::next(this->h, &k, nullptr), 0);
  EXPECT_EQ(k, first[1]);
}

TYPED_TEST(HashTable, CreateWithoutMemory) {
  using T = TypeParam;
  for (int successes : {0, 1}) {
    FailingAllocations fail(successes);
    EXPECT_EQ(T::create(), nullptr);  // nothing leaked (leak check)
  }
}

TYPED_TEST(HashTable, NewEntryWithoutMemory) {
  using T = TypeParam;
  T::set(this->h, "kept", "vkept");
  {
    FailingAllocations fail;
    EXPECT_EQ(T::set(this->h, "new", "vnew"), -1);
  }
  EXPECT_EQ(T::size(this->h), 1);
  EXPECT_EQ(T::get(this->h, "new"), nullptr);
  EXPECT_EQ(this->walk(), std::vector<std::string>{"kept"});
}

// The growth's reallocation fails: the 43rd entry is stored anyway, the
// table keeps 64 buckets and grows at the next new key.
TYPED_TEST(HashTable, GrowthWithoutMemory) {
  using T = TypeParam;
  std::vector<std::string> keys;
  for (int i = 0; i < 42; ++i) {
    keys.push_back("k" + std::to_string(i));
    T::set(this->h, keys.back().c_str(), "v" + keys.back());
  }
  // phash makes one allocation per entry, shash two.
  const int entry_allocations = std::is_same_v<TypeParam, P> ? 1 : 2;
  keys.push_back("k42");
  {
    FailingAllocations fail(entry_allocations);
    EXPECT_EQ(T::set(this->h, "k42", "vk42"), -1);
  }
  EXPECT_EQ(this->buckets(), 64);
  EXPECT_EQ(T::size(this->h), 43);
  for (const auto &k : keys) EXPECT_STREQ(T::get(this->h, k.c_str()), ("v" + k).c_str());
  this->expect_full_walk(keys, 64);
  keys.push_back("k43");
  EXPECT_EQ(T::set(this->h, "k43", "vk43"), 0);
  EXPECT_EQ(this->buckets(), 128);
  this->expect_full_walk(keys, 128);
}

TEST(PHash, CopiesKeysInOneBlock) {
  phash *h = phash_create(0);
  char key[] = "alpha";
  int value = 7;
  {
    // The entry and its key copy are a single allocation.
    FailingAllocations fail(1);
    EXPECT_EQ(phash_set(h, key, &value), 0);
  }
  key[0] = 'X';  // the table has its own copy
  EXPECT_EQ(phash_get(h, "alpha"), &value);
  EXPECT_EQ(phash_get(h, key), nullptr);
  const char *k;
  phash_rewind(h);
  ASSERT_EQ(phash_next(h, &k, nullptr), 0);
  EXPECT_NE(k, key);
  EXPECT_STREQ(k, "alpha");
  phash_destroy(h);
}

TEST(PHash, BorrowedKeys) {
  phash *h = phash_create(1);
  char key[] = "beta";
  ASSERT_EQ(phash_set(h, key, nullptr), 0);
  const char *k;
  void *v = &k;
  phash_rewind(h);
  ASSERT_EQ(phash_next(h, &k, &v), 0);
  EXPECT_EQ(k, key);      // the caller's pointer
  EXPECT_EQ(v, nullptr);  // a stored null value
  EXPECT_EQ(phash_get(h, "beta"), nullptr);
  EXPECT_EQ(phash_set(h, "beta", key), 1);  // yet the key is present
  EXPECT_EQ(phash_get(h, "beta"), key);
  EXPECT_EQ(phash_remove(h, "beta"), 0);
  ASSERT_EQ(phash_set(h, key, nullptr), 0);
  phash_destroy(h);
  EXPECT_STREQ(key, "beta");  // never freed or changed
}

// Values are handed back as given and never written, read or freed, through
// replacement, removal and destruction.
TEST(PHash, ValuesAreNeverTouched) {
  phash *h = phash_create(0);
  // A pointer that is no allocation at all: freeing or reading it would crash.
  auto *bogus = reinterpret_cast<void *>(0x10);
  char text[] = "untouched";
  EXPECT_EQ(phash_set(h, "a", bogus), 0);
  EXPECT_EQ(phash_set(h, "a", text), 1);
  EXPECT_EQ(phash_get(h, "a"), text);
  EXPECT_EQ(phash_set(h, "a", bogus), 1);
  EXPECT_EQ(phash_get(h, "a"), bogus);
  EXPECT_EQ(phash_set(h, "b", text), 0);
  EXPECT_EQ(phash_remove(h, "b"), 0);
  EXPECT_EQ(phash_set(h, "c", text), 0);
  EXPECT_EQ(phash_destroy(h), 0);
  EXPECT_STREQ(text, "untouched");
}

TEST(SHash, KeepsItsOwnCopies) {
  shash *h = shash_create();
  char key[] = "name", value[] = "value";
  EXPECT_EQ(shash_set(h, key, value), 0);
  key[0] = value[0] = 'X';
  const char *got = shash_get(h, "name");
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, value);
  EXPECT_STREQ(got, "value");
  // The text handed out may be passed back as the new value.
  EXPECT_EQ(shash_set(h, "name", got), 1);
  EXPECT_STREQ(shash_get(h, "name"), "value");
  shash_destroy(h);
}

TEST(SHash, ReplacementWithoutMemoryKeepsOldValue) {
  shash *h = shash_create();
  shash_set(h, "name", "old");
  {
    FailingAllocations fail;
    EXPECT_EQ(shash_set(h, "name", "new"), -1);
  }
  EXPECT_EQ(shash_size(h), 1);
  EXPECT_STREQ(shash_get(h, "name"), "old");
  shash_destroy(h);
}

TEST(SHash, NewEntryFailsAtEitherAllocation) {
  shash *h = shash_create();
  for (int successes : {0, 1}) {
    FailingAllocations fail(successes);
    EXPECT_EQ(shash_set(h, "name", "value"), -1);
  }
  EXPECT_EQ(shash_size(h), 0);
  EXPECT_EQ(shash_get(h, "name"), nullptr);
  shash_destroy(h);
}

TEST(HashVersions, Texts) {
  EXPECT_STREQ(phash_version(), "phash 1.2.0, API 1.2.0");
  EXPECT_STREQ(shash_version(), "shash 1.2.0, API 1.2.0");
}

}  // namespace
