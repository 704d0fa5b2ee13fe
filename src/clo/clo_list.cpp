// Option lists and option records: creation, look-up, aliases, copies,
// position options, and the process-wide settings of the subsystem.
#include <satutil/clo.h>

#include <satutil/util.h>
#include <strings.h>

#include <memory>

#include "clo/clo_private.hpp"

namespace detail = satutil::clo::detail;

using detail::dupText;
using detail::entry;

namespace {

// Builds lists of named options, finds options by key or alias, and keeps the settings shared by
// the whole process. Public functions that allocate run their work inside entry, which is given
// the fallback result, while the helpers hold half-built records in owning pointers until a list
// or the caller takes them over. Keys and aliases are normalised when these helpers store them and
// again when they are looked up, so both sides compare alike. A look-up asks the index first and
// walks the list when the index declines.
int ignoreKeyCaseSetting = 1;
int enableDumpOptionsSetting = 1;
int enableExtraOptionsSetting = 0;
int enablePositionOptionsSetting = 0;
int enableParOptionSetting = 1;
// Borrowed from the caller, unlike the two strings below, which are owned here and freed when
// replaced.
const char *const *selectOptionKeys = nullptr;
char *helpString = nullptr;
char *versionString = nullptr;

// The normalised form of a key without copying it: [*begin, *begin + *length).
void normalizedBounds(const char *key, const char **begin, size_t *length) noexcept {
  // The end is trimmed of blanks alone, the start of blanks and dashes, so " --in-file " gives
  // "in-file" with length 7: inner dashes stay. A key of dashes only gives length 0.
  size_t end = std::strlen(key);
  while (end > 0 && detail::isLocaleSpace(key[end - 1])) --end;
  size_t start = 0;
  while (start < end && (key[start] == '-' || detail::isLocaleSpace(key[start]))) ++start;
  *begin = key + start;
  *length = end - start;
}

// The key must not be null, because normalizedBounds measures it with strlen.
char *normalizedCopy(const char *key) {
  const char *begin;
  size_t length;
  normalizedBounds(key, &begin, &length);
  return dupText(begin, length);
}

void setText(char **slot, const char *text) {
  // Copying before freeing lets text point at the very string being replaced.
  char *copy = dupText(text);
  std::free(*slot);
  *slot = copy;
}

// What the running function owns until it hands it on: a failure on the way
// deletes it, so return mode leaves no half-made record behind.
struct OptionDeleter {
  // Works on a half-filled record too: it came zeroed from calloc, so unset pointers are null and
  // the counts are 0.
  void operator()(clo_option *option) const noexcept { clo_deleteOption(option); }
};
using OwnedOption = std::unique_ptr<clo_option, OptionDeleter>;

// Deleting through clo_deleteList also drops the list's index, so a failure inside createList
// leaves none behind.
struct ListDeleter {
  void operator()(clo_list *list) const noexcept { clo_deleteList(list); }
};
using OwnedList = std::unique_ptr<clo_list, ListDeleter>;

using OwnedText = std::unique_ptr<char, detail::FreeDeleter>;

clo_option *createOption(const char *key, clo_dataType dataType, const char *defaultVal,
                         const char *helpStr) {
  OwnedOption option(static_cast<clo_option *>(detail::checkedCalloc(1, sizeof(clo_option))));
  // Zero would be a real position, since clo_addPositionOption numbers from 0.
  option->position = -1;
  option->key = normalizedCopy(key);
  option->dataType = dataType;
  if (defaultVal != nullptr)
    option->defaultVal = dupText(defaultVal);
  else if (dataType == CLO_DT_BOOLEAN)
    option->defaultVal = dupText("false");
  option->helpStr = dupText(helpStr);
  option->source = dupText("default");
  // The stand-in "false" of a boolean is not parsed: count stays 0 until a
  // value is set.
  if (defaultVal != nullptr) clo_parseOption(option.get());
  return option.release();
}

// Appends option to the options (or the position options) of the list, or
// deletes it when the array cannot grow.
void insertOwned(clo_list *list, clo_option *option) {
  // Ownership is given up after addToArray has returned; until then a failure would delete the
  // option. No append is logged, because the index notices new options by comparing numOptions
  // with what it has indexed.
  OwnedOption owned(option);
  detail::addToArray(&list->options, &list->storageSize, &list->numOptions, option);
  owned.release();
}

// Position options live in an array of their own that clo_findOption does not search, so they may
// all share one key.
void insertPositionOwned(clo_list *list, clo_option *option) {
  OwnedOption owned(option);
  detail::addToArray(&list->positionOptions, &list->positionStorageSize, &list->numPositionOptions,
                     option);
  owned.release();
}

clo_option *addOption(clo_list *list, const char *key, clo_dataType dataType,
                      const char *defaultVal, const char *helpStr) {
  // The look-up covers aliases as well, so a new key equal to an existing alias is refused: "h" is
  // taken once createList has given it to help. The current case setting applies too.
  if (clo_findOption(list, key) != nullptr)
    detail::fail("-E- clo_addOption: option with key=%s already exists.\n", key);
  clo_option *option = createOption(key, dataType, defaultVal, helpStr);
  insertOwned(list, option);
  return option;
}

void addOptionAlias(clo_option *option, const char *alias) {
  OwnedText copy(normalizedCopy(alias));
  // The append has to go through appendAlias, which logs it; otherwise an index that already
  // covers this option would miss the new alias. Nothing checks whether another option has the
  // same alias.
  detail::appendAlias(option, copy.get());
  copy.release();
}

// Duplicates the texts and aliases, but not count, strings or values, which start out empty in the
// new record. clo_parseOption therefore runs last, when the texts it may need are in place.
clo_option *copyOption(const clo_option *option) {
  if (option->key == nullptr)
    // Text kept as is: "can not"; callers match the message word for word.
    detail::fail("-E- clo_copyOption: can not copy an option with a NULL key\n");
  OwnedOption copy(static_cast<clo_option *>(detail::checkedCalloc(1, sizeof(clo_option))));
  copy->key = dupText(option->key);
  copy->dataType = option->dataType;
  copy->defaultVal = dupText(option->defaultVal);
  copy->helpStr = dupText(option->helpStr);
  copy->valStr = dupText(option->valStr);
  copy->source = dupText(option->source);
  copy->sourceLine = option->sourceLine;
  copy->callback = option->callback;
  // Copied as a pointer, so both records share whatever it refers to.
  copy->callbackData = option->callbackData;
  copy->position = option->position;
  for (int i = 0; i < option->numAliases; ++i) {
    OwnedText alias(dupText(option->aliases[i]));
    detail::appendAlias(copy.get(), alias.get());
    alias.release();
  }
  clo_parseOption(copy.get());
  return copy.release();
}

clo_option *addBuiltin(clo_list *list, const char *key, clo_dataType type, const char *help,
                       clo_optionCb callback) {
  clo_option *option = addOption(list, key, type, nullptr, help);
  if (callback != nullptr) {
    // The callback receives its list through callbackData; entries without a callback keep both
    // fields null.
    option->callback = callback;
    option->callbackData = list;
  }
  return option;
}

clo_list *createList() {
  OwnedList owned(static_cast<clo_list *>(detail::checkedCalloc(1, sizeof(clo_list))));
  clo_list *list = owned.get();
  // This comes before the first addBuiltin because addOption already looks keys up in the list.
  detail::indexAdopt(list);
  clo_option *help =
      addBuiltin(list, "help", CLO_DT_BOOLEAN, "print usage information", clo_helpOptionCb);
  addOptionAlias(help, "h");
  // Text kept as is: the line break and eight blanks inside these help texts;
  // the usage listing has always shown these entries on two lines.
  addBuiltin(list, "version", CLO_DT_BOOLEAN, "print the version\n        information",
             clo_versionOptionCb);
  addBuiltin(list, "dump_options", CLO_DT_BOOLEAN, "print\n        information about each option",
             nullptr);
  addBuiltin(list, "dump_options_paramfile", CLO_DT_OFILE,
             "print\n        information about each option to paramfile", nullptr);
  addBuiltin(list, "dump_options_xmlfile", CLO_DT_OFILE,
             "print\n        information about each option to XML file", nullptr);
  // The setting is consulted while the list is being made; changing it afterwards neither adds par
  // to existing lists nor removes it.
  if (enableParOptionSetting != 0) {
    clo_option *par =
        addBuiltin(list, "par", CLO_DT_IFILE, "input parameter file", clo_parOptionCb);
    par->readParFile = 1;
  }
  return owned.release();
}

void setVersion2(const char *programName, const char *version) {
  // __DATE__ is "Mmm dd yyyy" (day padded with a blank), __TIME__ "hh:mm:ss".
  const char *format = "%s %s (%s %s)";
  // The first call measures and the second writes. For "app" and "1.2" the text has 30 characters,
  // so 31 bytes are requested to hold the terminator.
  int length = std::snprintf(nullptr, 0, format, programName, version, __DATE__, __TIME__);
  if (length < 0) detail::outOfMemory();
  auto *text = static_cast<char *>(detail::checkedMalloc(static_cast<size_t>(length) + 1));
  std::snprintf(text, static_cast<size_t>(length) + 1, format, programName, version, __DATE__,
                __TIME__);
  // Freed after formatting, so version may be the string that clo_getVersion returned.
  std::free(versionString);
  versionString = text;
}

}  // namespace

const char *const *detail::selectedKeys() noexcept { return selectOptionKeys; }

extern "C" {

// Returns the index of the new element, or -1 on failure in return mode. The append is logged
// because the array may be the aliases field of an indexed option.
int clo_addToArray(void *array, int *storageSize, int *count, void *ptr) {
  return entry(-1, [&] {
    // Every object pointer type shares the representation of void *.
    return detail::appendToAnyArray(static_cast<void ***>(array), storageSize, count, ptr);
  });
}

void clo_trimDashes(char *str) {
  if (str == nullptr) return;
  const char *begin;
  size_t length;
  normalizedBounds(str, &begin, &length);
  // Source and target overlap, hence memmove. "--ab " becomes "ab": two characters move to the
  // front and the terminator goes to str[2]. The result is no longer than the input, so it fits.
  std::memmove(str, begin, length);
  str[length] = '\0';
}

char *clo_trimDashesDup(const char *str) {
  // A null str is accepted here, whereas normalizedCopy needs real text.
  return entry<char *>(nullptr, [&] { return normalizedCopy(str == nullptr ? "" : str); });
}

const char *clo_dataTypeToString(clo_dataType dataType) {
  const detail::DataType *type = detail::dataTypeOf(dataType);
  return type != nullptr ? type->name : "unknownType";
}

clo_option *clo_createOption(const char *key, clo_dataType dataType, const char *defaultVal,
                             const char *helpStr) {
  return entry<clo_option *>(nullptr,
                             [&] { return createOption(key, dataType, defaultVal, helpStr); });
}

// Frees the record and everything it owns, but not callbackData. The option must not be null, and
// one that stands in a list is left to clo_deleteList, since nothing here removes it from the
// list.
void clo_deleteOption(clo_option *option) {
  std::free(option->key);
  std::free(option->defaultVal);
  std::free(option->helpStr);
  std::free(option->valStr);
  std::free(option->source);
  for (int i = 0; i < option->count; ++i) std::free(option->strings[i]);
  std::free(option->strings);
  std::free(option->values);
  for (int i = 0; i < option->numAliases; ++i) std::free(option->aliases[i]);
  std::free(option->aliases);
  std::free(option);
}

clo_option *clo_copyOption(const clo_option *option) {
  return entry<clo_option *>(nullptr, [&] { return copyOption(option); });
}

clo_list *clo_createList(void) {
  return entry<clo_list *>(nullptr, [] { return createList(); });
}

void clo_deleteList(clo_list *list) {
  // Clears the index and the remembered last list before the memory goes, so neither keeps the
  // address of a freed list.
  detail::indexForget(list);
  for (int i = 0; i < list->numOptions; ++i) clo_deleteOption(list->options[i]);
  std::free(list->options);
  for (int i = 0; i < list->numPositionOptions; ++i) clo_deleteOption(list->positionOptions[i]);
  std::free(list->positionOptions);
  std::free(list);
}

clo_list *clo_copyList(const clo_list *list) {
  return entry<clo_list *>(nullptr, [&] {
    OwnedList copy(createList());
    for (int i = 0; i < list->numOptions; ++i)
      insertOwned(copy.get(), copyOption(list->options[i]));
    // copyOption keeps the position numbers, and appending in order to a still empty array keeps
    // them equal to the indexes.
    for (int i = 0; i < list->numPositionOptions; ++i)
      insertPositionOwned(copy.get(), copyOption(list->positionOptions[i]));
    return copy.release();
  });
}

clo_option *clo_addOption(clo_list *list, const char *key, clo_dataType dataType,
                          const char *defaultVal, const char *helpStr) {
  return entry<clo_option *>(nullptr,
                             [&] { return addOption(list, key, dataType, defaultVal, helpStr); });
}

// Hands the option to the list, which will delete it. Unlike clo_addOption there is no check for
// an existing key; with two equal keys the earlier option is found. If the array cannot grow, the
// option stays with the caller.
void clo_insertOption(clo_list *list, clo_option *option) {
  entry([&] { detail::addToArray(&list->options, &list->storageSize, &list->numOptions, option); });
}

void clo_addOptionAlias(clo_option *option, const char *alias) {
  entry([&] { addOptionAlias(option, alias); });
}

void clo_addAlias(clo_list *list, const char *key, const char *alias) {
  entry([&] {
    // The key may itself be an alias of the option.
    clo_option *option = clo_findOption(list, key);
    if (option == nullptr) detail::fail("-E- clo_addAlias: key=%s does not exist.\n", key);
    addOptionAlias(option, alias);
  });
}

clo_option *clo_findOption(const clo_list *list, const char *key) {
  const char *wanted;
  size_t length;
  normalizedBounds(key, &wanted, &length);
  const bool ignoreCase = ignoreKeyCaseSetting != 0;
  clo_option *found;
  // False means that the list has no index or that it cannot be used now; found is then unset and
  // the walk below decides.
  if (detail::indexFind(list, wanted, length, ignoreCase, &found)) return found;
  // A key beats an alias wherever it stands: if option 0 has alias "o" and option 1 has key "o",
  // "-o" finds option 1. Among equal aliases the last option wins, which the index must reproduce.
  clo_option *byAlias = nullptr;
  for (int i = 0; i < list->numOptions; ++i) {
    clo_option *option = list->options[i];
    if (option->key != nullptr && detail::sameKey(option->key, wanted, length, ignoreCase))
      return option;
    for (int a = 0; a < option->numAliases; ++a) {
      if (detail::sameKey(option->aliases[a], wanted, length, ignoreCase)) {
        byAlias = option;
        // Ends this option's alias scan, not the walk, as a later key may still match.
        break;
      }
    }
  }
  return byAlias;
}

clo_option *clo_getOption(const clo_list *list, int index) {
  return index < 0 || index >= list->numOptions ? nullptr : list->options[index];
}

int clo_getNumOptions(const clo_list *list) { return list->numOptions; }

clo_option *clo_addPositionOption(clo_list *list) {
  return entry<clo_option *>(nullptr, [&] {
    clo_option *option = createOption("pos", CLO_DT_POSITION, nullptr, "position parameter");
    // The count before insertion is the index the option will get, so the first one has position
    // 0.
    option->position = list->numPositionOptions;
    insertPositionOwned(list, option);
    return option;
  });
}

// Pointers obtained from clo_getPositionOption are invalid afterwards. The array and its storage
// size are kept for reuse, and numbering starts again at 0.
void clo_clearPositionOptions(clo_list *list) {
  for (int i = 0; i < list->numPositionOptions; ++i) {
    clo_deleteOption(list->positionOptions[i]);
    list->positionOptions[i] = nullptr;
  }
  list->numPositionOptions = 0;
}

int clo_getPositionNumOptions(const clo_list *list) { return list->numPositionOptions; }

clo_option *clo_getPositionOption(const clo_list *list, int index) {
  return index < 0 || index >= list->numPositionOptions ? nullptr : list->positionOptions[index];
}

// Stored as 0 or 1, so 5 reads back as 1; the setters below keep the value as given. An index
// built under the other setting is rebuilt at its next look-up.
void clo_setIgnoreKeyCase(int val) { ignoreKeyCaseSetting = val != 0 ? 1 : 0; }
int clo_getIgnoreKeyCase(void) { return ignoreKeyCaseSetting; }
void clo_setEnableDumpOptions(int val) { enableDumpOptionsSetting = val; }
int clo_getEnableDumpOptions(void) { return enableDumpOptionsSetting; }
void clo_setEnableExtraOptions(int val) { enableExtraOptionsSetting = val; }
int clo_getEnableExtraOptions(void) { return enableExtraOptionsSetting; }
void clo_setEnablePositionOptions(int val) { enablePositionOptionsSetting = val; }
int clo_getEnablePositionOptions(void) { return enablePositionOptionsSetting; }
void clo_setEnableParOption(int val) { enableParOptionSetting = val; }
int clo_getEnableParOption(void) { return enableParOptionSetting; }
// Keeps the pointer without copying, so the array must outlive its use here.
void clo_setSelectOptionKeys(const char *const *keys) { selectOptionKeys = keys; }
const char *const *clo_getSelectOptionKeys(void) { return selectOptionKeys; }
void clo_setHelpStr(const char *str) {
  entry([&] { setText(&helpString, str); });
}
// The pointer stays owned here and is invalid after the next clo_setHelpStr.
const char *clo_getHelpStr(void) { return helpString; }
void clo_setVersion(const char *str) {
  entry([&] { setText(&versionString, str); });
}
const char *clo_getVersion(void) { return versionString; }

void clo_setVersion2(const char *programName, const char *version) {
  entry([&] { setVersion2(programName, version); });
}

}  // extern "C"
