// Hash tables (phash, shash) against the plainest table of their design in
// two forms (baseline_hash.hpp: the key copy behind the entry record, and in
// a block of its own), std::unordered_map and absl::flat_hash_map.
//
// Every table case runs on the same keys: "key%d" or random printable keys of
// 8 to 32 bytes, N distinct ones; lookups go in shuffled order. Each
// implementation takes the keys in its natural form: the maps get the
// std::string, the library its c_str().
#include <satutil/containers.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "baseline_hash.hpp"
#include "bench_common.hpp"

namespace {

// ---- key sets ----

struct Keys {
  std::vector<std::string> keys;    // N distinct keys, insertion order
  std::vector<std::string> values;  // the shash value of each key
  std::vector<std::string> misses;  // N keys not among them
  std::vector<std::size_t> hit_order, miss_order;
};

std::string random_text(std::mt19937_64 &rng) {
  std::uniform_int_distribution<int> length(8, 32), ch(33, 126);
  std::string s(static_cast<std::size_t>(length(rng)), ' ');
  for (char &c : s) c = static_cast<char>(ch(rng));
  return s;
}

Keys make_keys(bool random, std::size_t n) {
  Keys k;
  std::mt19937_64 rng(20261220 + n + (random ? 1 : 0));
  char buf[32];
  if (random) {
    std::unordered_set<std::string> seen;
    while (k.keys.size() < n) {
      std::string s = random_text(rng);
      if (seen.insert(s).second) k.keys.push_back(std::move(s));
    }
    while (k.misses.size() < n) {
      std::string s = random_text(rng);
      if (seen.insert(s).second) k.misses.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < n; ++i) k.values.push_back(random_text(rng));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "key%zu", i);
      k.keys.emplace_back(buf);
      std::snprintf(buf, sizeof buf, "key%zu", i + n);
      k.misses.emplace_back(buf);
      std::snprintf(buf, sizeof buf, "val%zu", i);
      k.values.emplace_back(buf);
    }
  }
  for (std::size_t i = 0; i < n; ++i) k.hit_order.push_back(i);
  k.miss_order = k.hit_order;
  std::shuffle(k.hit_order.begin(), k.hit_order.end(), rng);
  std::shuffle(k.miss_order.begin(), k.miss_order.end(), rng);
  return k;
}

// Every key set is made once and kept: the cases may run in any order
// (bench/run interleaves their repetitions).
const Keys &keys_for(bool random, std::size_t n) {
  static std::map<std::pair<bool, std::size_t>, Keys> sets;
  auto it = sets.find({random, n});
  if (it == sets.end()) it = sets.emplace(std::make_pair(random, n), make_keys(random, n)).first;
  return it->second;
}

// ---- the implementations, behind one face ----
// set(i) stores key i with its value; get(s) looks a key up and returns
// something non-null when found; walk() visits every entry once.

void *value_of(std::size_t i) {
  return reinterpret_cast<void *>(static_cast<std::uintptr_t>(i + 1));
}

struct Phash {
  static constexpr const char *name = "satutil";
  const Keys &k;
  phash *h = phash_create(0);
  explicit Phash(const Keys &keys) : k(keys) {}
  ~Phash() { phash_destroy(h); }
  void set(std::size_t i) { phash_set(h, k.keys[i].c_str(), value_of(i)); }
  const void *get(const std::string &s) const { return phash_get(h, s.c_str()); }
  void erase(std::size_t i) { phash_remove(h, k.keys[i].c_str()); }
  std::uintptr_t walk() {
    std::uintptr_t sum = 0;
    const char *key;
    void *value;
    phash_rewind(h);
    while (phash_next(h, &key, &value) == 0)
      sum += static_cast<unsigned char>(key[0]) + reinterpret_cast<std::uintptr_t>(value);
    return sum;
  }
};

struct Shash {
  static constexpr const char *name = "satutil";
  const Keys &k;
  shash *h = shash_create();
  explicit Shash(const Keys &keys) : k(keys) {}
  ~Shash() { shash_destroy(h); }
  void set(std::size_t i) { shash_set(h, k.keys[i].c_str(), k.values[i].c_str()); }
  const void *get(const std::string &s) const { return shash_get(h, s.c_str()); }
  void erase(std::size_t i) { shash_remove(h, k.keys[i].c_str()); }
  std::uintptr_t walk() {
    std::uintptr_t sum = 0;
    const char *key, *value;
    shash_rewind(h);
    while (shash_next(h, &key, &value) == 0)
      sum += static_cast<unsigned char>(key[0]) + static_cast<unsigned char>(value[0]);
    return sum;
  }
};

// The plain table of the same design, keys and values given as the library
// gets them: "baseline" with each key copy behind its record, as the library
// keeps it, "plain" with the key copy in a block of its own.
template <baseline::KeyBlock keys>
constexpr const char *base_name = keys == baseline::KeyBlock::behind ? "baseline" : "plain";

template <baseline::KeyBlock keys>
struct BasePhash {
  static constexpr const char *name = base_name<keys>;
  const Keys &k;
  baseline::Table<void *, keys> h;
  explicit BasePhash(const Keys &keys_) : k(keys_) {}
  void set(std::size_t i) { h.set(k.keys[i].c_str(), value_of(i)); }
  const void *get(const std::string &s) const { return h.get(s.c_str()); }
  void erase(std::size_t i) { h.remove(k.keys[i].c_str()); }
  std::uintptr_t walk() {
    std::uintptr_t sum = 0;
    const char *key;
    void *value;
    h.rewind();
    while (h.next(&key, &value) == 0)
      sum += static_cast<unsigned char>(key[0]) + reinterpret_cast<std::uintptr_t>(value);
    return sum;
  }
};

template <baseline::KeyBlock keys>
struct BaseShash {
  static constexpr const char *name = base_name<keys>;
  const Keys &k;
  baseline::Table<char *, keys> h;
  explicit BaseShash(const Keys &keys_) : k(keys_) {}
  void set(std::size_t i) { h.set(k.keys[i].c_str(), k.values[i].c_str()); }
  const void *get(const std::string &s) const { return h.get(s.c_str()); }
  void erase(std::size_t i) { h.remove(k.keys[i].c_str()); }
  std::uintptr_t walk() {
    std::uintptr_t sum = 0;
    const char *key;
    char *value;
    h.rewind();
    while (h.next(&key, &value) == 0)
      sum += static_cast<unsigned char>(key[0]) + static_cast<unsigned char>(value[0]);
    return sum;
  }
};

// The maps, with void* or std::string values. What a walk adds up and what
// a lookup hands back mirror the library's tables.
inline std::uintptr_t mark(void *value) { return reinterpret_cast<std::uintptr_t>(value); }
inline std::uintptr_t mark(const std::string &value) {
  return static_cast<unsigned char>(value[0]);
}
inline const void *found(void *value) { return value; }
inline const void *found(const std::string &value) { return value.c_str(); }

template <class Map>
struct MapImpl {
  const Keys &k;
  Map m;
  explicit MapImpl(const Keys &keys) : k(keys) {}
  void set(std::size_t i) {
    if constexpr (std::is_same_v<typename Map::mapped_type, void *>)
      m.emplace(k.keys[i], value_of(i));
    else
      m.emplace(k.keys[i], k.values[i]);
  }
  const void *get(const std::string &s) const {
    auto it = m.find(s);
    return it == m.end() ? nullptr : found(it->second);
  }
  void erase(std::size_t i) { m.erase(k.keys[i]); }
  std::uintptr_t walk() {
    std::uintptr_t sum = 0;
    for (const auto &[key, value] : m) sum += static_cast<unsigned char>(key[0]) + mark(value);
    return sum;
  }
};
template <class Value>
struct StdMap : MapImpl<std::unordered_map<std::string, Value>> {
  static constexpr const char *name = "std_unordered_map";
  using MapImpl<std::unordered_map<std::string, Value>>::MapImpl;
};
template <class Value>
struct AbslMap : MapImpl<absl::flat_hash_map<std::string, Value>> {
  static constexpr const char *name = "absl_flat_hash_map";
  using MapImpl<absl::flat_hash_map<std::string, Value>>::MapImpl;
};

template <class Impl>
std::unique_ptr<Impl> filled(const Keys &k) {
  auto t = std::make_unique<Impl>(k);
  for (std::size_t i = 0; i < k.keys.size(); ++i) t->set(i);
  return t;
}

std::string case_name(const char *table, bool random, std::size_t n) {
  return std::string(table) + "/" + (random ? "random" : "key%d") + "/" + std::to_string(n);
}

// One repetition runs the five operations in turn on one table: insert the
// N keys into a fresh table, look every key up (hits) and N absent keys
// (misses) in shuffled order, walk it once, erase every key in shuffled
// order. Each operation's time is a counter "time:<op>" (seconds per
// iteration), which bench/summarise.py turns into the case <table>_<op>; a
// table of 1e6 entries is thus built once per repetition, not once per
// operation.
template <class Impl>
void register_table(const char *table, bool random, std::size_t n) {
  bench::add_manual(case_name(table, random, n), Impl::name, [random, n](benchmark::State &state) {
    const Keys &k = keys_for(random, n);
    auto t = std::make_unique<Impl>(k);
    double insert = 0, hit = 0, miss = 0, walk = 0, erase = 0;
    insert = bench::seconds([&] {
      for (std::size_t i = 0; i < n; ++i) t->set(i);
    });
    hit = bench::seconds([&] {
      std::size_t found = 0;
      for (std::size_t i : k.hit_order) found += t->get(k.keys[i]) != nullptr;
      if (found != n) state.SkipWithError("a key was not found");
    });
    miss = bench::seconds([&] {
      std::size_t found = 0;
      for (std::size_t i : k.miss_order) found += t->get(k.misses[i]) != nullptr;
      if (found != 0) state.SkipWithError("an absent key was found");
    });
    walk = bench::seconds([&] { benchmark::DoNotOptimize(t->walk()); });
    erase = bench::seconds([&] {
      for (std::size_t i : k.hit_order) t->erase(i);
    });
    benchmark::DoNotOptimize(t.get());
    using C = benchmark::Counter;
    const std::pair<const char *, double> times[] = {{"time:insert", insert},
                                                     {"time:hit", hit},
                                                     {"time:miss", miss},
                                                     {"time:walk", walk},
                                                     {"time:erase", erase}};
    for (const auto &[name, seconds] : times) {
      auto it = state.counters.find(name);
      const double before = it == state.counters.end() ? 0.0 : it->second.value;
      state.counters[name] = C(before + seconds, C::kAvgIterations);
    }
    // Once per case, untimed: allocations and heap bytes per entry of a
    // fill.
    static std::map<std::pair<bool, std::size_t>, bench_alloc::Figures> figures;
    auto f = figures.find({random, n});
    if (f == figures.end()) {
      t.reset();
      f = figures
              .emplace(std::make_pair(random, n),
                       bench_alloc::measure([&] { t = filled<Impl>(k); }))
              .first;
    }
    state.counters["allocs_per_entry"] =
        static_cast<double>(f->second.calls) / static_cast<double>(n);
    state.counters["bytes_per_entry"] =
        static_cast<double>(f->second.peak) / static_cast<double>(n);
    return insert + hit + miss + walk + erase;
  });
}

const int registered = [] {
  // Freed memory stays in the heap: the tables of 1e6 entries would
  // otherwise go back to the system after every repetition and come back
  // through page faults, a kernel cost of no implementation's making.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  for (std::size_t n : {std::size_t{1000}, std::size_t{100000}, std::size_t{1000000}}) {
    for (bool random : {false, true}) {
      register_table<Phash>("phash", random, n);
      register_table<BasePhash<baseline::KeyBlock::behind>>("phash", random, n);
      register_table<BasePhash<baseline::KeyBlock::own>>("phash", random, n);
      register_table<StdMap<void *>>("phash", random, n);
      register_table<AbslMap<void *>>("phash", random, n);
      register_table<Shash>("shash", random, n);
      register_table<BaseShash<baseline::KeyBlock::behind>>("shash", random, n);
      register_table<BaseShash<baseline::KeyBlock::own>>("shash", random, n);
      register_table<StdMap<std::string>>("shash", random, n);
      register_table<AbslMap<std::string>>("shash", random, n);
    }
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
