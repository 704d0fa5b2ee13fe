// Internals shared by the units of the options subsystem. Nothing here is
// exported; every function is noexcept and ends the program instead of
// throwing, so no exception can reach a C caller.
#pragma once

#include <satutil/clo.h>

#include <strings.h>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <type_traits>

static_assert(std::is_standard_layout_v<clo_option> && std::is_trivially_copyable_v<clo_option>);
static_assert(std::is_standard_layout_v<clo_list> && std::is_trivially_copyable_v<clo_list>);

namespace satutil::clo::detail {

// ---- support (clo_support.cpp) ----

// Writes one "-E- ..." line on stderr and ends the program with status 1.
[[noreturn]] void fail(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

// Writes a warning on stderr; the program goes on.
void warn(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

[[noreturn]] void outOfMemory() noexcept;

// Checked allocation: the program ends when memory runs out.
void *checkedMalloc(size_t size) noexcept;
void *checkedCalloc(size_t count, size_t size) noexcept;
char *dupText(const char *text) noexcept;  // null stays null
char *dupText(const char *text, size_t length) noexcept;

// White space as the current locale classifies it, byte by byte: the
// subsystem trims keys and values as trimBlanks does. The help splitter's
// blank-or-line-end test and the table unit's C-locale set are narrower on
// purpose.
inline bool isLocaleSpace(char c) noexcept {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Appends ptr to a growable array of T pointers: a full array grows by
// exactly 32 slots and the new slots are null.
template <typename T>
int addToArray(T ***array, int *storageSize, int *count, T *ptr) noexcept {
  if (*count >= *storageSize) {
    if (*storageSize > INT_MAX - 32) outOfMemory();
    int newSize = *storageSize + 32;
    auto **grown = static_cast<T **>(checkedCalloc(static_cast<size_t>(newSize), sizeof(T *)));
    if (*count > 0) std::memcpy(grown, *array, static_cast<size_t>(*count) * sizeof(T *));
    std::free(*array);
    *array = grown;
    *storageSize = newSize;
  }
  (*array)[*count] = ptr;
  return (*count)++;
}

// A growing text in malloc'd memory; release() hands it over to a caller
// that frees it.
class TextBuffer {
 public:
  TextBuffer() noexcept = default;
  ~TextBuffer() { std::free(data_); }
  TextBuffer(const TextBuffer &) = delete;
  TextBuffer &operator=(const TextBuffer &) = delete;

  void append(const char *text, size_t length) noexcept {
    reserve(length);
    if (length > 0) std::memcpy(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
  }
  void append(const char *text) noexcept { append(text, std::strlen(text)); }
  void append(char c) noexcept { append(&c, 1); }
  void clear() noexcept {
    length_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
  }
  size_t length() const noexcept { return length_; }
  // Always a valid text, empty before the first append.
  const char *text() const noexcept { return data_ != nullptr ? data_ : ""; }
  char *data() noexcept {
    reserve(0);
    return data_;
  }
  char *release() noexcept {
    reserve(0);
    char *result = data_;
    data_ = nullptr;
    length_ = capacity_ = 0;
    return result;
  }

 private:
  void reserve(size_t extra) noexcept {
    if (extra > SIZE_MAX - 1 - length_) outOfMemory();
    size_t needed = length_ + extra + 1;
    if (needed <= capacity_) return;
    size_t grown = capacity_ < 64 ? 64 : capacity_;
    while (grown < needed) grown = grown > SIZE_MAX / 2 ? needed : grown * 2;
    auto *bigger = static_cast<char *>(std::realloc(data_, grown));
    if (bigger == nullptr) outOfMemory();
    if (data_ == nullptr) bigger[0] = '\0';
    data_ = bigger;
    capacity_ = grown;
  }

  char *data_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

// ---- look-up (clo_list.cpp, clo_index.cpp) ----

// Whether a stored key or alias equals the normalised key [key, key + length).
inline bool sameKey(const char *stored, const char *key, size_t length, bool ignoreCase) noexcept {
  // Both compare a NUL of the shorter text with a character of the longer.
  int diff = ignoreCase ? strncasecmp(stored, key, length) : std::strncmp(stored, key, length);
  return diff == 0 && stored[length] == '\0';
}

// The look-up index of the lists made by clo_createList (clo_index.cpp).
// indexAdopt and indexForget start and end a list's index; indexFind sets
// *found as the walk over the list would and returns false when the list has
// no usable index.
//
// An alias array grows through appendAlias, or through appendToAnyArray when
// the array may be an option's aliases (clo_addToArray's, the caller's
// choice), and through nothing else: both tell the index of the append, which
// is how it learns of aliases added to options it holds. Both return the
// index of the new element.
void indexAdopt(const clo_list *list) noexcept;
void indexForget(const clo_list *list) noexcept;
int appendAlias(clo_option *option, char *alias) noexcept;
int appendToAnyArray(void ***array, int *storageSize, int *count, void *ptr) noexcept;
bool indexFind(const clo_list *list, const char *key, size_t length, bool ignoreCase,
               clo_option **found) noexcept;

// For a caller that goes on after a program this subsystem ended (a harness
// that turns exit into a jump and then releases the memory the call took):
// the lists made in that call are gone without clo_deleteList, and their
// indexes would stay behind. This drops every list's index; lists still in
// use are then walked until they are made again. A program whose exit really
// ends it never needs this.
void forgetListIndexes() noexcept;

// ---- lists (clo_list.cpp) ----

// The keys of the options to emit, or null for all: the process-wide
// selection that clo_setSelectOptionKeys made.
const char *const *selectedKeys() noexcept;

// Walks the options that the usage printer and the writers emit: the
// selected keys in order (a key without option is reported through
// `missing`), or every option of the list.
template <typename Visit, typename Missing>
void forEachChosenOption(const clo_list *list, Visit visit, Missing missing) noexcept {
  const char *const *keys = selectedKeys();
  if (keys != nullptr) {
    for (; *keys != nullptr; ++keys) {
      clo_option *option = clo_findOption(list, *keys);
      if (option == nullptr)
        missing(*keys);
      else
        visit(option);
    }
    return;
  }
  for (int i = 0; i < list->numOptions; ++i) visit(list->options[i]);
}

// ---- reading (clo_read.cpp) ----

// For a caller that goes on after a program this subsystem ended (a harness
// that turns exit into a jump back out of the reading call): the records of
// the parameter files that were being read lived on the stack the jump
// abandoned, so the reader must forget them before it reads again, or the
// next file would be checked for include cycles against dead records. A
// program whose exit really ends it never needs this.
void forgetFilesBeingRead() noexcept;

}  // namespace satutil::clo::detail
