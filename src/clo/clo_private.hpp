// Internals shared by the units of the options subsystem. Nothing here is
// exported. A failure ends the program in exit mode; in return mode it
// unwinds (util::detail::Failure) to the outermost exported function, which
// every exported function that can fail runs its work through (entry), so
// no exception reaches a caller. What can fail is therefore not noexcept,
// and whatever it holds while it runs is owned by something that releases
// it on the way out.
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

#include "util/errors.hpp"

static_assert(std::is_standard_layout_v<clo_option> && std::is_trivially_copyable_v<clo_option>);
static_assert(std::is_standard_layout_v<clo_list> && std::is_trivially_copyable_v<clo_list>);

namespace satutil::clo::detail {

// ---- support (clo_support.cpp) ----

using satutil::util::detail::entry;
using satutil::util::detail::Failure;
using satutil::util::detail::Origin;

// Prints format with its arguments on stderr, as given, and ends the program
// with status 1 (in return mode: stores the text and unwinds). It adds
// nothing: each caller's format is its whole message, the "-E- " and the
// line end included.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// As fail, for a message about the value of an option: the stored error
// names where the value came from (the option's source and line).
[[noreturn]] void failValue(const clo_option *option, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes a warning on stderr; the program goes on.
void warn(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

[[noreturn]] void outOfMemory();

// Checked allocation: the program ends when memory runs out.
void *checkedMalloc(size_t size);
void *checkedCalloc(size_t count, size_t size);
char *dupText(const char *text);  // null stays null
char *dupText(const char *text, size_t length);

// Owns a malloc'd block until it is released or handed on.
struct FreeDeleter {
  void operator()(void *block) const noexcept { std::free(block); }
};

// White space as the current locale classifies it, byte by byte: the
// subsystem trims keys and values as trimBlanks does. The help splitter's
// blank-or-line-end test and the table unit's C-locale set are narrower on
// purpose.
inline bool isLocaleSpace(char c) noexcept {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// How a full growable array takes more room. clo_addToArray promises its
// callers exactly 32 more slots; the subsystem's own arrays (options,
// position options, aliases, tokens, metadata) double, at least 32 more, so
// that n appends cost O(n) copying rather than O(n^2) (a parameter file of
// a million new keys with extra options on).
enum class Growth { kBy32, kDoubling };

// Appends ptr to a growable array of T pointers: a full array grows as
// growth says and the new slots are null.
// Nothing changes when the array cannot grow.
template <typename T>
int addToArray(T ***array, int *storageSize, int *count, T *ptr,
               Growth growth = Growth::kDoubling) {
  if (*count >= *storageSize) {
    int step = growth == Growth::kBy32 || *storageSize < 32 ? 32 : *storageSize;
    if (*storageSize > INT_MAX - step) step = INT_MAX - *storageSize;
    if (step < 1 || (growth == Growth::kBy32 && step < 32)) outOfMemory();
    int newSize = *storageSize + step;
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

  void append(const char *text, size_t length) {
    reserve(length);
    if (length > 0) std::memcpy(data_ + length_, text, length);
    length_ += length;
    data_[length_] = '\0';
  }
  void append(const char *text) { append(text, std::strlen(text)); }
  void append(char c) { append(&c, 1); }
  void clear() noexcept {
    length_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
  }
  size_t length() const noexcept { return length_; }
  // Always a valid text, empty before the first append.
  const char *text() const noexcept { return data_ != nullptr ? data_ : ""; }
  char *data() {
    reserve(0);
    return data_;
  }
  char *release() {
    reserve(0);
    char *result = data_;
    data_ = nullptr;
    length_ = capacity_ = 0;
    return result;
  }

 private:
  void reserve(size_t extra) {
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

// ---- data types (clo_list.cpp, clo_print.cpp, clo_value.cpp) ----

// The option data types, one row each in the order of clo_dataType: the name
// clo_dataTypeToString gives; whether an option of the type holds values
// that a parameter file, and the browser form, can set (the form's list
// CLO_TYPES in web/paramform/paramform.js names exactly these, and a test
// holds the two together); whether its values stay tokens, with no typed
// conversion.
struct DataType {
  clo_dataType type;
  const char *name;
  bool holdsValues;
  bool tokensOnly;
};
inline constexpr DataType dataTypes[] = {
    {CLO_DT_BOOLEAN, "boolean", true, false},
    {CLO_DT_INT, "int", true, false},
    {CLO_DT_INT64, "int64", true, false},
    {CLO_DT_FLOAT, "float", true, false},
    {CLO_DT_DOUBLE, "double", true, false},
    {CLO_DT_STRING, "string", true, true},
    {CLO_DT_IFILE, "ifile", true, true},
    {CLO_DT_OFILE, "ofile", true, true},
    {CLO_DT_HELPSTRING, "helpString", false, true},
    {CLO_DT_POSITION, "position", false, false},
};
inline constexpr int dataTypeCount = static_cast<int>(sizeof dataTypes / sizeof dataTypes[0]);

constexpr bool dataTypesInEnumOrder() noexcept {
  for (int i = 0; i < dataTypeCount; ++i)
    if (static_cast<int>(dataTypes[i].type) != i) return false;
  return true;
}
static_assert(dataTypesInEnumOrder(), "the rows of dataTypes follow clo_dataType");
static_assert(dataTypeCount == CLO_DT_POSITION + 1, "every clo_dataType has its row");

// The row of type; null for a value no data type has.
inline const DataType *dataTypeOf(clo_dataType type) noexcept {
  const int i = static_cast<int>(type);
  return i >= 0 && i < dataTypeCount ? &dataTypes[i] : nullptr;
}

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
int appendAlias(clo_option *option, char *alias);
int appendToAnyArray(void ***array, int *storageSize, int *count, void *ptr);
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
void forEachChosenOption(const clo_list *list, Visit visit, Missing missing) {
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

// ---- values (clo_value.cpp) ----

// clo_setOptionString with the parameter-file line of the value (0 for
// none), kept in the option's sourceLine and named by errors about it.
int setOptionValue(clo_option *option, const char *val, const char *source, int line);

// ---- reading (clo_read.cpp) ----

// clo_readString for an entry on a parameter-file line (0 for none).
void readEntry(clo_list *list, const char *str, const char *source, int line);

// For a caller that goes on after a program this subsystem ended (a harness
// that turns exit into a jump back out of the reading call): the records of
// the parameter files that were being read lived on the stack the jump
// abandoned, so the reader must forget them before it reads again, or the
// next file would be checked for include cycles against dead records. A
// program whose exit really ends it never needs this; return mode restores
// the records itself.
void forgetFilesBeingRead() noexcept;

// ---- printing (clo_print.cpp) ----

// The listings of help, version and dump_options, on the stream given.
void printVersion(FILE *out);
void printUsage(FILE *out, const clo_list *list);
void dumpOptions(FILE *out, const clo_list *list);

}  // namespace satutil::clo::detail
