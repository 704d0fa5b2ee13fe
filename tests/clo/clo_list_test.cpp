// Option lists and records: built-in options, look-up precedence, key
// normalisation, array growth, copies and the process-wide settings.
#include <satutil/clo.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "clo/clo_private.hpp"
#include "clo_fixture.hpp"

using clo_test::CloTest;
using satutil_test::run_captured;

namespace {

// Builds option lists through the library's calls and reads the records' fields directly, so
// storage, order and ownership are pinned as well as answers. Most tests work on the list that
// CloTest makes before them; those that need another list create it and delete it themselves. The
// switches are process-wide, so a test that changes one counts on the fixture to restore it. Calls
// expected to end the process go through expectFailure, which runs them in a child and leaves the
// parent's list as it was. Two tests check type names, one of them against the script of the
// browser form.
std::string keyOf(const clo_option *option) { return option == nullptr ? "(null)" : option->key; }

}  // namespace

// Record i is compared with expected[i], so the table is the contract for order as well as
// content. A built-in option added or removed also shifts the 6s and 5s that other tests here
// count with.
TEST_F(CloTest, NewListHoldsTheBuiltinOptionsInOrder) {
  struct Builtin {
    const char *key;
    clo_dataType type;
    const char *help;
    const char *defaultVal;
    clo_optionCb callback;
  } expected[] = {
      {"help", CLO_DT_BOOLEAN, "print usage information", "false", clo_helpOptionCb},
      {"version", CLO_DT_BOOLEAN, "print the version\n        information", "false",
       clo_versionOptionCb},
      {"dump_options", CLO_DT_BOOLEAN, "print\n        information about each option", "false",
       nullptr},
      {"dump_options_paramfile", CLO_DT_OFILE,
       "print\n        information about each option to paramfile", nullptr, nullptr},
      {"dump_options_xmlfile", CLO_DT_OFILE,
       "print\n        information about each option to XML file", nullptr, nullptr},
      {"par", CLO_DT_IFILE, "input parameter file", nullptr, clo_parOptionCb},
  };
  // An ASSERT, since the loop dereferences six records and clo_getOption gives null past the end.
  ASSERT_EQ(clo_getNumOptions(list), 6);
  for (int i = 0; i < 6; ++i) {
    const clo_option *o = clo_getOption(list, i);
    const Builtin &b = expected[i];
    SCOPED_TRACE(b.key);
    EXPECT_STREQ(o->key, b.key);
    EXPECT_EQ(o->dataType, b.type);
    EXPECT_STREQ(o->helpStr, b.help);
    // No default and the text "false" are different states: help has the text,
    // dump_options_paramfile has a null pointer.
    if (b.defaultVal == nullptr)
      EXPECT_EQ(o->defaultVal, nullptr);
    else
      EXPECT_STREQ(o->defaultVal, b.defaultVal);
    EXPECT_EQ(o->callback, b.callback);
    // Callback data is the list that holds the record. Options without a callback, such as
    // dump_options, carry null.
    EXPECT_EQ(o->callbackData, b.callback != nullptr ? list : nullptr);
    // The mark starts at 1 for par and at 0 for the other five; reading a command line that names
    // a file is expected to bring par's down to 0.
    EXPECT_EQ(o->readParFile, std::strcmp(b.key, "par") == 0 ? 1 : 0);
    EXPECT_EQ(o->valStr, nullptr);
    EXPECT_STREQ(o->source, "default");
    EXPECT_EQ(o->count, 0);  // the stand-in "false" is not parsed
    EXPECT_EQ(o->values, nullptr);
    // -1 marks an ordinary option; position options are numbered from 0.
    EXPECT_EQ(o->position, -1);
  }
  const clo_option *help = clo_getOption(list, 0);
  ASSERT_EQ(help->numAliases, 1);
  EXPECT_STREQ(help->aliases[0], "h");
  EXPECT_EQ(list->numPositionOptions, 0);
  EXPECT_EQ(list->positionOptions, nullptr);

  // The switch has to change before clo_createList, which decides there whether par goes in: 6
  // built-in options less par leaves 5.
  clo_setEnableParOption(0);
  clo_list *noPar = clo_createList();
  EXPECT_EQ(clo_getNumOptions(noPar), 5);
  EXPECT_EQ(clo_findOption(noPar, "par"), nullptr);
  clo_deleteList(noPar);
}

// "(null)" is what keyOf returns for no record. " --HELP" is trimmed to "HELP", which finds help
// while case is ignored and nothing otherwise. "hel" and "helpx" show that neither a shortened nor
// a lengthened key is accepted.
TEST_F(CloTest, LookupNormalisesKeysAndFollowsTheCaseSwitch) {
  struct Case {
    const char *key;
    int ignoreCase;
    const char *found;
  } cases[] = {
      {" --HELP", 1, "help"}, {" --HELP", 0, "(null)"}, {"h", 0, "help"},
      {"-h", 1, "help"},      {"-h", 0, "help"},        {"H", 1, "help"},
      {"H", 0, "(null)"},     {"\t--par\n", 1, "par"},  {"- -version", 1, "version"},
      {"hel", 1, "(null)"},   {"helpx", 1, "(null)"},   {"", 1, "(null)"},
  };
  for (const auto &c : cases) {
    // The switch changes between look-ups on one list, so a look-up must follow the present
    // setting and not the one in force when the list was made.
    clo_setIgnoreKeyCase(c.ignoreCase);
    EXPECT_EQ(keyOf(clo_findOption(list, c.key)), c.found)
        << "[" << c.key << "] ignoreCase " << c.ignoreCase;
  }
}

TEST_F(CloTest, KeyMatchBeatsAliasesAndTheLastAliasMatchWins) {
  // With case ignored, "x" matches the alias x of first and the alias X of second, and the later
  // record wins. With case respected just first is left.
  clo_option *first = clo_addOption(list, "first", CLO_DT_INT, nullptr, nullptr);
  clo_option *second = clo_addOption(list, "second", CLO_DT_INT, nullptr, nullptr);
  clo_addOptionAlias(first, "x");
  // An alias is normalised when it is stored: dashes and the trailing blank go, the capital stays.
  clo_addOptionAlias(second, "--X ");
  EXPECT_STREQ(second->aliases[0], "X");
  EXPECT_EQ(clo_findOption(list, "x"), second);
  clo_setIgnoreKeyCase(0);
  EXPECT_EQ(clo_findOption(list, "x"), first);
  clo_setIgnoreKeyCase(1);
  // An alias can be added through another alias.
  clo_addAlias(list, "X", "y");
  EXPECT_EQ(clo_findOption(list, "y"), second);

  // A key wins wherever it stands, before or after the aliases.
  clo_list *other = clo_createList();
  // Here the record with the key stands before the one with the alias; the insertion further down
  // tries the opposite order.
  clo_option *keyed = clo_addOption(other, "x", CLO_DT_INT, nullptr, nullptr);
  clo_addOptionAlias(clo_addOption(other, "a", CLO_DT_INT, nullptr, nullptr), "x");
  EXPECT_EQ(clo_findOption(other, "x"), keyed);
  clo_deleteList(other);
  // clo_insertOption is used because clo_addOption refuses a key that an alias already answers to,
  // and x is an alias of two options by now.
  clo_insertOption(list, clo_createOption("x", CLO_DT_STRING, nullptr, nullptr));
  EXPECT_EQ(keyOf(clo_findOption(list, "x")), "x");
  // The type tells the inserted record from first and second, which are both CLO_DT_INT.
  EXPECT_EQ(clo_findOption(list, "x")->dataType, CLO_DT_STRING);
}

// Dashes and white space are stripped from the front in any mixture, but from the end just white
// space: "- -x" becomes "x", while "x-" keeps its dash. Dashes inside the text stay, so "-a -b"
// becomes "a -b".
TEST(CloTrimDashes, Cases) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"  --ifile ", "ifile"},  {"- -x", "x"}, {"---", ""}, {"a-b", "a-b"},    {"x-", "x-"},
      {"\t-\n-key\r\n", "key"}, {"", ""},      {"   ", ""}, {"-a -b", "a -b"},
  };
  for (const auto &c : cases) {
    // The in-place form writes into its argument, so it gets a copy and not the string literal.
    std::string buf = c.in;
    clo_trimDashes(buf.data());
    EXPECT_STREQ(buf.c_str(), c.out) << "[" << c.in << "]";
    char *dup = clo_trimDashesDup(c.in);
    EXPECT_STREQ(dup, c.out);
    std::free(dup);
  }
  // Null gives an empty string that the caller still has to free; the in-place form is expected
  // simply to return.
  char *empty = clo_trimDashesDup(nullptr);
  EXPECT_STREQ(empty, "");
  std::free(empty);
  clo_trimDashes(nullptr);
}

TEST(CloAddToArray, GrowsInStepsOf32WithNullSlots) {
  char **array = nullptr;
  int storage = 0, count = 0;
  // Supplies 70 distinct addresses to store. The array holds pointers it does not own, so freeing
  // the array at the end is enough.
  static char items[70];
  // The return value is the index the item went to, so the first call gives 0 and leaves count at
  // 1.
  EXPECT_EQ(clo_addToArray(&array, &storage, &count, &items[0]), 0);
  EXPECT_EQ(storage, 32);
  EXPECT_EQ(count, 1);
  // Unused slots must be null after each growth, which lets callers treat the array as
  // null-terminated while it has room.
  for (int i = 1; i < 32; ++i) EXPECT_EQ(array[i], nullptr);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(clo_addToArray(&array, &storage, &count, &items[i]), i);
  EXPECT_EQ(storage, 32);
  // Growth at the 33rd item is expected to move the array, so a pointer taken before a call must
  // not be used after it.
  char **before = array;
  EXPECT_EQ(clo_addToArray(&array, &storage, &count, &items[32]), 32);
  EXPECT_EQ(storage, 64);
  EXPECT_NE(array, before);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(array[i], &items[i]);
  for (int i = 33; i < 64; ++i) EXPECT_EQ(array[i], nullptr);
  std::free(array);
}

// The list's own array doubles (clo_addToArray's callers get 32 more).
TEST_F(CloTest, The33rdOptionRaisesTheListCapacityTo64AndThe65thTo128) {
  // The six built-in options already take part of the first 32 slots, which is why the loop starts
  // at 6: o6 to o31 are 26 more and fill the array exactly.
  EXPECT_EQ(list->storageSize, 32);
  for (int i = 6; i < 32; ++i)
    clo_addOption(list, ("o" + std::to_string(i)).c_str(), CLO_DT_INT, nullptr, nullptr);
  EXPECT_EQ(list->storageSize, 32);
  // Index 32, the 33rd option, is the first that does not fit.
  clo_addOption(list, "o32", CLO_DT_INT, nullptr, nullptr);
  EXPECT_EQ(clo_getNumOptions(list), 33);
  EXPECT_EQ(list->storageSize, 64);
  EXPECT_EQ(keyOf(clo_getOption(list, 32)), "o32");
  // Both ends are checked: -1 and the count itself give null instead of a read outside the array.
  EXPECT_EQ(clo_getOption(list, -1), nullptr);
  EXPECT_EQ(clo_getOption(list, clo_getNumOptions(list)), nullptr);
  // o33 to o64 bring the count to 65. This step tells doubling from adding 32: the first growth
  // gives 64 either way, the second gives 128 and not 96.
  for (int i = 33; i < 65; ++i)
    clo_addOption(list, ("o" + std::to_string(i)).c_str(), CLO_DT_INT, nullptr, nullptr);
  EXPECT_EQ(list->storageSize, 128);
  EXPECT_EQ(keyOf(clo_getOption(list, 64)), "o64");
}

TEST_F(CloTest, FailuresOfListBuilding) {
  // h is an alias of help and no key, yet it is refused: the check for duplicates looks at aliases
  // too.
  expectFailure([&] { clo_addOption(list, "h", CLO_DT_INT, nullptr, nullptr); },
                "-E- clo_addOption: option with key=h already exists.\n");
  // The comparison uses the normalised key but the message quotes the caller's text, so the
  // trailing blank shows as two spaces before "already".
  expectFailure([&] { clo_addOption(list, "--Help ", CLO_DT_INT, nullptr, nullptr); },
                "-E- clo_addOption: option with key=--Help  already exists.\n");
  expectFailure([&] { clo_addAlias(list, "nope", "n"); },
                "-E- clo_addAlias: key=nope does not exist.\n");
  // A default is parsed while the option is being added, so a bad one ends the program there and
  // not at the first read.
  expectFailure([&] { clo_addOption(list, "n", CLO_DT_INT, "1.5", nullptr); },
                "-E- clo_parseOption: Invalid integer value=1.5 for option key=n\n");
  expectFailure(
      [] {
        clo_option blank{};
        clo_copyOption(&blank);
      },
      "-E- clo_copyOption: can not copy an option with a NULL key\n");
}

TEST_F(CloTest, DefaultsAreParsedAtCreationAndCopies) {
  // A boolean without a default gets the text "false" but no parsed value. Copying parses that
  // text, so the copy has count 1 and value 0 where the original has none.
  clo_option *flag = clo_addOption(list, "flag", CLO_DT_BOOLEAN, nullptr, nullptr);
  EXPECT_STREQ(flag->defaultVal, "false");
  EXPECT_EQ(flag->count, 0);
  EXPECT_EQ(flag->values, nullptr);
  clo_option *flagCopy = clo_copyOption(flag);
  EXPECT_EQ(flagCopy->count, 1);
  EXPECT_EQ(static_cast<int *>(flagCopy->values)[0], 0);
  clo_deleteOption(flagCopy);

  clo_option *ints = clo_addOption(list, "ints", CLO_DT_INT, "1,2,3", "three");
  ASSERT_EQ(ints->count, 3);
  const int *v = static_cast<int *>(ints->values);
  // Folds the three values into one number, 1*100 + 2*10 + 3 = 123, so a wrong value or a wrong
  // order fails.
  EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 123);

  // Setting a string replaces the three parsed defaults by two values; blanks separate values as
  // commas do.
  clo_setOptionString(ints, "7 8", "somewhere");
  clo_addOptionAlias(ints, "i");
  clo_addOptionAlias(ints, "j");
  // Set to 1 first, so that the 0 expected in the copy shows a reset and not a value that was 0
  // all along.
  ints->readParFile = 1;
  clo_option *copy = clo_copyOption(ints);
  // The copy has its own key and values, so either record can be deleted without harming the
  // other.
  EXPECT_NE(copy->key, ints->key);
  EXPECT_STREQ(copy->key, "ints");
  EXPECT_STREQ(copy->defaultVal, "1,2,3");
  EXPECT_STREQ(copy->helpStr, "three");
  EXPECT_STREQ(copy->valStr, "7 8");
  EXPECT_STREQ(copy->source, "somewhere");
  EXPECT_EQ(copy->readParFile, 0);
  ASSERT_EQ(copy->numAliases, 2);
  EXPECT_STREQ(copy->aliases[1], "j");
  ASSERT_EQ(copy->count, 2);
  EXPECT_EQ(static_cast<int *>(copy->values)[1], 8);
  EXPECT_NE(copy->values, ints->values);
  clo_deleteOption(copy);
}

TEST_F(CloTest, CopyListPutsFreshBuiltinsFirstAndCopiesPositionOptions) {
  clo_addOption(list, "user", CLO_DT_STRING, "u", "a user option");
  clo_setOptionString(clo_addPositionOption(list), "first", "command line");
  clo_setOptionString(clo_addPositionOption(list), "second", "command line");
  clo_list *copy = clo_copyList(list);
  // clo_copyList starts with 6 fresh built-in options and then copies the source's 7 records, its
  // own built-in options included. Keys such as help therefore stand twice, at i and at i + 6.
  ASSERT_EQ(clo_getNumOptions(copy), 6 + 7);
  for (int i = 0; i < 6; ++i)
    EXPECT_STREQ(clo_getOption(copy, i)->key, clo_getOption(copy, i + 6)->key);
  EXPECT_STREQ(clo_getOption(copy, 12)->key, "user");
  clo_option *help = clo_findOption(copy, "help");
  // The first key match wins, so a look-up meets the fresh help, whose callback data is the copy.
  // The copied help at index 6 still points at the source list; were it found first, its callback
  // would be handed the wrong list.
  EXPECT_EQ(help, clo_getOption(copy, 0));
  EXPECT_EQ(help->callbackData, copy);
  EXPECT_EQ(clo_getOption(copy, 6)->callbackData, list);
  ASSERT_EQ(clo_getPositionNumOptions(copy), 2);
  EXPECT_STREQ(clo_getPositionString(copy, 1), "second");
  EXPECT_EQ(clo_getPositionOption(copy, 1)->position, 1);
  EXPECT_EQ(clo_getNumOptions(list), 7);
  EXPECT_EQ(clo_getPositionNumOptions(list), 2);
  clo_deleteList(copy);
}

TEST_F(CloTest, PositionOptionsAreNumberedAndClearedWithoutShrinking) {
  clo_option *p0 = clo_addPositionOption(list);
  clo_option *p1 = clo_addPositionOption(list);
  EXPECT_STREQ(p0->key, "pos");
  EXPECT_EQ(p0->dataType, CLO_DT_POSITION);
  EXPECT_STREQ(p0->helpStr, "position parameter");
  EXPECT_EQ(p0->defaultVal, nullptr);
  EXPECT_STREQ(p0->source, "default");
  EXPECT_EQ(p0->position, 0);
  EXPECT_EQ(p1->position, 1);
  EXPECT_EQ(clo_getPositionOption(list, 1), p1);
  EXPECT_EQ(clo_getPositionOption(list, 2), nullptr);
  EXPECT_EQ(clo_getPositionOption(list, -1), nullptr);
  // Position options live in an array of their own, so their shared key "pos" is not found among
  // the ordinary options.
  EXPECT_EQ(clo_findOption(list, "pos"), nullptr);
  clo_clearPositionOptions(list);
  EXPECT_EQ(clo_getPositionNumOptions(list), 0);
  // Clearing resets the count but keeps the 32 slots, and numbering starts again at 0.
  EXPECT_EQ(list->positionStorageSize, 32);
  EXPECT_EQ(clo_addPositionOption(list)->position, 0);
}

TEST(CloDataType, Names) {
  const char *names[] = {"boolean", "int",   "int64",      "float",    "double",     "string",
                         "ifile",   "ofile", "helpString", "position", "unknownType"};
  // The names stand in the order of the enum's values, 0 to 9. The value 10 and, below, -1 must
  // both give "unknownType" and not read outside a table.
  for (int i = 0; i <= 10; ++i)
    EXPECT_STREQ(clo_dataTypeToString(static_cast<clo_dataType>(i)), names[i]);
  EXPECT_STREQ(clo_dataTypeToString(static_cast<clo_dataType>(-1)), "unknownType");
}

// The browser form keeps its own list of the types whose options it shows
// as fields; a type added to or renamed in the library must reach it too.
TEST(CloDataType, TheFormListsTheTypesThatHoldValues) {
  std::ifstream in(SATUTIL_PARAMFORM_JS);
  ASSERT_TRUE(in) << SATUTIL_PARAMFORM_JS;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch list;
  ASSERT_TRUE(std::regex_search(page, list, std::regex(R"(const CLO_TYPES = \[([^\]]*)\];)")));
  std::vector<std::string> form;
  // A named copy, because the regex iterators point into the string they walk; quoted is a named
  // object for the same reason.
  const std::string items = list[1];
  const std::regex quoted("'([^']*)'");
  for (std::sregex_iterator it(items.begin(), items.end(), quoted), end; it != end; ++it)
    form.push_back((*it)[1]);
  std::vector<std::string> library;
  for (const auto &type : satutil::clo::detail::dataTypes) {
    // Types that hold values are collected in table order, and the final comparison is sensitive
    // to order too. The others must appear in the page as a test by name, for example type ===
    // 'position' if that type holds none.
    if (type.holdsValues)
      library.push_back(type.name);
    else  // the form passes these over by name
      EXPECT_NE(page.find(std::string("type === '") + type.name + "'"), std::string::npos)
          << type.name;
  }
  EXPECT_EQ(form, library);
}

TEST_F(CloTest, SettingsKeepWhatTheirSettersStore) {
  EXPECT_EQ(clo_getIgnoreKeyCase(), 1);
  EXPECT_EQ(clo_getEnableDumpOptions(), 1);
  EXPECT_EQ(clo_getEnableParOption(), 1);
  EXPECT_EQ(clo_getEnableExtraOptions(), 0);
  EXPECT_EQ(clo_getEnablePositionOptions(), 0);
  // This setter stores a truth value, so 7 reads back as 1. The dump, extra and position setters
  // keep the number as given: 7, -2 and 3.
  clo_setIgnoreKeyCase(7);
  EXPECT_EQ(clo_getIgnoreKeyCase(), 1);
  clo_setIgnoreKeyCase(0);
  EXPECT_EQ(clo_getIgnoreKeyCase(), 0);
  clo_setEnableDumpOptions(7);
  EXPECT_EQ(clo_getEnableDumpOptions(), 7);
  clo_setEnableExtraOptions(-2);
  EXPECT_EQ(clo_getEnableExtraOptions(), -2);
  clo_setEnablePositionOptions(3);
  EXPECT_EQ(clo_getEnablePositionOptions(), 3);
  clo_setEnableParOption(0);
  EXPECT_EQ(clo_getEnableParOption(), 0);

  const char *keys[] = {"a", nullptr};
  clo_setSelectOptionKeys(keys);
  // The same pointer comes back, so the array is not copied and must outlive its use. The fixture
  // sets it back to null after the test.
  EXPECT_EQ(clo_getSelectOptionKeys(), keys);

  EXPECT_EQ(clo_getHelpStr(), nullptr);
  std::string text = "my help";
  clo_setHelpStr(text.c_str());
  // Changing the caller's buffer after the call shows that the help text was copied.
  text[0] = 'X';
  EXPECT_STREQ(clo_getHelpStr(), "my help");
  // The argument is the stored text itself, so freeing the old text before copying the new one
  // would read freed memory.
  clo_setHelpStr(clo_getHelpStr());  // replacing a text with itself
  EXPECT_STREQ(clo_getHelpStr(), "my help");
  clo_setHelpStr(nullptr);
  EXPECT_EQ(clo_getHelpStr(), nullptr);
  clo_setVersion("v1");
  EXPECT_STREQ(clo_getVersion(), "v1");
}

TEST_F(CloTest, Version2AddsTheBuildDateAndTime) {
  clo_setVersion2("prog", "1.0");
  // The date has the form of __DATE__, where a day below 10 is padded with a blank; hence [ 123]
  // for its first character.
  EXPECT_THAT(clo_getVersion(),
              ::testing::MatchesRegex(
                  "prog 1\\.0 \\((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                  "[ 123][0-9] [0-9][0-9][0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\)"));
  std::string longName(3000, 'n');
  clo_setVersion2(longName.c_str(), "2");
  // 3000 characters of name plus " 2 " make 3003: a long name is not cut. The comparison stops
  // there because the date after it varies.
  EXPECT_EQ(std::string(clo_getVersion()).substr(0, 3003), longName + " 2 ");
}
