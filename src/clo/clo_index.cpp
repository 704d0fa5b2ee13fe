// The look-up index of option lists: a hash of every key and alias of a list
// made by clo_createList, so that clo_findOption need not compare the key
// with every option.
//
// The index answers exactly as the walk over the list does: the first option
// in list order whose key matches, else the last one with a matching alias.
// It is a cache of the list, never the truth: each entry names a position in
// the list and an alias number, and a look-up compares the text that the list
// holds there now. Before each look-up it catches up with the list: options
// appended since (by clo_addOption, clo_insertOption or clo_addToArray), and
// aliases appended to options already indexed, which it learns from a short
// log of appends kept here because an option does not know its list. Anything
// it cannot follow (a shorter list, a log that overflowed, another case
// switch or locale) makes it start again from the list.
//
// What the index may assume, and every function of the subsystem keeps to:
// - a list's options array only grows at its end or shrinks (shrinking
//   starts the index again); the records at the positions already indexed
//   stay there, and their keys and the aliases indexed keep their texts;
// - an option's aliases array grows only through detail::appendAlias or
//   detail::appendToAnyArray (clo_addToArray), which log the append: no
//   other code appends to it, so no append goes unseen. An alias array may
//   shrink: an entry beyond its end is passed over;
// - one thread at a time uses the subsystem (clo.h), so the log and the
//   indexes need no lock.
//
// Running out of memory for the index only costs speed: the list is then
// walked, as it always is for a list that the caller built itself.
#include <ctype.h>

#include <climits>
#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "clo/clo_private.hpp"

namespace detail = satutil::clo::detail;

namespace {

// The aliases arrays that grew, newest last: (address of the array field,
// index of the new alias). A ring of the last kLogSize appends.
constexpr uint64_t kLogSize = 64;
struct Append {
  const void *array;
  int index;
};
Append appendLog[kLogSize];
uint64_t appendCount = 0;

// Called by appendAlias and appendToAnyArray, the only ways an alias array
// grows.
void noteAppend(const void *array, int index) noexcept {
  appendLog[appendCount % kLogSize] = {array, index};
  ++appendCount;
}

// What letter case folds to, as strcasecmp sees it in this thread's locale;
// null when that cannot be known, and then case-blind look-ups walk the list.
const int32_t *foldTable() noexcept {
#ifdef __GLIBC__
  return *__ctype_tolower_loc();
#else
  return nullptr;
#endif
}

// FNV-1a over the bytes, folded when fold is given: texts that compare equal
// hash alike.
uint32_t hashText(const char *text, size_t length, const int32_t *fold) noexcept {
  uint32_t h = 2166136261u;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  if (fold != nullptr) {
    for (size_t i = 0; i < length; ++i) h = (h ^ static_cast<uint32_t>(fold[p[i]])) * 16777619u;
  } else {
    for (size_t i = 0; i < length; ++i) h = (h ^ p[i]) * 16777619u;
  }
  return h;
}

uint32_t hashPointer(const void *p) noexcept {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
  bits *= 0x9e3779b97f4a7c15u;
  return static_cast<uint32_t>(bits >> 32);
}

class Index {
 public:
  // Sets *found as the walk over the list would; false when the index cannot
  // be used now (the caller walks the list).
  bool find(const clo_list *list, const char *key, size_t length, bool ignoreCase,
            clo_option **found) noexcept {
    const int32_t *fold = ignoreCase ? foldTable() : nullptr;
    if (ignoreCase && fold == nullptr) return false;
    try {
      catchUp(list, ignoreCase, fold);
    } catch (...) {  // out of memory: walk the list until the next try
      valid_ = false;
      return false;
    }
    const uint32_t hash = hashText(key, length, fold_);
    int byKey = INT_MAX;
    int byAlias = -1;
    for (uint32_t i = heads_[hash & (heads_.size() - 1)]; i != 0; i = entries_[i - 1].next) {
      const Entry &e = entries_[i - 1];
      if (e.hash != hash) continue;
      if (e.alias < 0 ? e.position >= byKey : e.position <= byAlias) continue;
      const clo_option *option = list->options[e.position];
      const char *text = e.alias < 0                    ? option->key
                         : e.alias < option->numAliases ? option->aliases[e.alias]
                                                        : nullptr;
      if (text == nullptr || !detail::sameKey(text, key, length, ignoreCase)) continue;
      if (e.alias < 0)
        byKey = e.position;
      else
        byAlias = e.position;
    }
    if (byKey != INT_MAX)
      *found = list->options[byKey];
    else
      *found = byAlias >= 0 ? list->options[byAlias] : nullptr;
    return true;
  }

 private:
  struct Entry {
    uint32_t hash;
    int32_t position;  // in the list's options
    int32_t alias;     // index among the option's aliases, -1 for its key
    uint32_t next;     // 1 + the next entry of the chain, 0 at its end
  };

  void catchUp(const clo_list *list, bool ignoreCase, const int32_t *fold) {
    bool restart = !valid_ || ignoreCase != ignoreCase_ || fold != fold_ ||
                   list->numOptions < indexed_ || appendCount - seen_ > kLogSize;
    for (uint64_t n = seen_; !restart && n != appendCount; ++n) {
      const Append &append = appendLog[n % kLogSize];
      // The option whose aliases field the array is, if it is one of this
      // list's: only then is it read.
      const auto address =
          reinterpret_cast<uintptr_t>(append.array) - offsetof(clo_option, aliases);
      const int position = positionOf(list, reinterpret_cast<const clo_option *>(address));
      if (position < 0) continue;
      if (duplicates_) {
        restart = true;
        break;
      }
      if (append.index < list->options[position]->numAliases) add(list, position, append.index);
    }
    seen_ = appendCount;
    if (restart) {
      entries_.clear();
      heads_.assign(64, 0);
      optionHeads_.assign(64, 0);
      optionNext_.clear();
      indexed_ = 0;
      duplicates_ = false;
      ignoreCase_ = ignoreCase;
      fold_ = fold;
      valid_ = true;
    }
    while (indexed_ < list->numOptions) {
      const int position = indexed_;
      const clo_option *option = list->options[position];
      if (positionOf(list, option) >= 0) duplicates_ = true;
      addPosition(list, position);
      if (option->key != nullptr) add(list, position, -1);
      for (int a = 0; a < option->numAliases; ++a) add(list, position, a);
      ++indexed_;
    }
  }

  void add(const clo_list *list, int position, int alias) {
    const clo_option *option = list->options[position];
    const char *text = alias < 0 ? option->key : option->aliases[alias];
    const uint32_t hash = hashText(text, std::strlen(text), fold_);
    if (entries_.size() >= heads_.size()) {
      heads_.assign(heads_.size() * 2, 0);
      for (size_t i = 0; i < entries_.size(); ++i) link(i);
    }
    entries_.push_back({hash, position, alias, 0});
    link(entries_.size() - 1);
  }

  void link(size_t i) noexcept {
    uint32_t &head = heads_[entries_[i].hash & (heads_.size() - 1)];
    entries_[i].next = head;
    head = static_cast<uint32_t>(i + 1);
  }

  // The first position of option among the options indexed, or -1.
  int positionOf(const clo_list *list, const clo_option *option) const noexcept {
    if (optionHeads_.empty()) return -1;
    int first = -1;
    for (uint32_t p = optionHeads_[hashPointer(option) & (optionHeads_.size() - 1)]; p != 0;
         p = optionNext_[p - 1]) {
      if (list->options[p - 1] == option) first = static_cast<int>(p - 1);
    }
    return first;
  }

  void addPosition(const clo_list *list, int position) {
    if (optionNext_.size() >= optionHeads_.size()) {
      optionHeads_.assign(optionHeads_.size() * 2, 0);
      for (size_t p = 0; p < optionNext_.size(); ++p) linkPosition(list, p);
    }
    optionNext_.push_back(0);
    linkPosition(list, static_cast<size_t>(position));
  }

  void linkPosition(const clo_list *list, size_t position) noexcept {
    uint32_t &head = optionHeads_[hashPointer(list->options[position]) & (optionHeads_.size() - 1)];
    optionNext_[position] = head;
    head = static_cast<uint32_t>(position + 1);
  }

  std::vector<uint32_t> heads_;  // 1 + the first entry of each chain, 0 for none
  std::vector<Entry> entries_;
  std::vector<uint32_t> optionHeads_;  // options by address: 1 + a position, 0 for none
  std::vector<uint32_t> optionNext_;   // for each position, 1 + the next of its chain
  int indexed_ = 0;                    // options[0, indexed_) are in the index
  bool duplicates_ = false;            // an option stands at two positions
  bool valid_ = false;
  bool ignoreCase_ = false;
  const int32_t *fold_ = nullptr;
  uint64_t seen_ = 0;  // appendCount when the log was last read
};

}  // namespace

namespace {

// The indexes of the lists that clo_createList made, by list; made with the
// first list and released with the last, so that a program that deletes its
// lists leaves nothing behind.
using Registry = std::unordered_map<const clo_list *, std::unique_ptr<Index>>;
Registry *registry = nullptr;
const clo_list *lastList = nullptr;  // the list of the last look-up, and its index
Index *lastIndex = nullptr;

}  // namespace

namespace satutil::clo::detail {

void indexAdopt(const clo_list *list) noexcept {
  try {
    if (registry == nullptr) registry = new Registry;
    // A list of the same address that was never deleted (its memory was
    // taken from under it) left its index here: start afresh.
    (*registry)[list] = std::make_unique<Index>();
  } catch (...) {  // out of memory: this list is walked
    if (registry != nullptr) registry->erase(list);
  }
  lastList = nullptr;
  lastIndex = nullptr;
}

void indexForget(const clo_list *list) noexcept {
  lastList = nullptr;
  lastIndex = nullptr;
  if (registry == nullptr) return;
  registry->erase(list);
  if (registry->empty()) {
    delete registry;
    registry = nullptr;
  }
}

void forgetListIndexes() noexcept {
  lastList = nullptr;
  lastIndex = nullptr;
  delete registry;
  registry = nullptr;
}

int appendAlias(clo_option *option, char *alias) {
  const int index =
      addToArray(&option->aliases, &option->aliasStorageSize, &option->numAliases, alias);
  noteAppend(&option->aliases, index);
  return index;
}

int appendToAnyArray(void ***array, int *storageSize, int *count, void *ptr) {
  const int index = addToArray(array, storageSize, count, ptr, Growth::kBy32);
  noteAppend(array, index);
  return index;
}

bool indexFind(const clo_list *list, const char *key, size_t length, bool ignoreCase,
               clo_option **found) noexcept {
  if (list != lastList) {
    if (registry == nullptr) return false;
    auto it = registry->find(list);
    if (it == registry->end()) return false;
    lastList = list;
    lastIndex = it->second.get();
  }
  return lastIndex->find(list, key, length, ignoreCase, found);
}

}  // namespace satutil::clo::detail
