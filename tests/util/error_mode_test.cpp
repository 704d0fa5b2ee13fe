// Return mode: every place that ends the program in exit mode instead stores
// its text and status and returns a failure value, and the same call in exit
// mode prints that text and ends with that status.
#include <satutil/argpar.h>
#include <satutil/clo.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::run_captured;

namespace {

// A block no allocator can give: half the address space (all of it would
// be a size that valgrind reports as a negative value).
constexpr size_t kTooBig = SIZE_MAX / 2;

// Switches the test's thread to return mode and back, with no error left.
class ReturnMode {
 public:
  // The old mode is kept before anything else, so nested objects unwind in order. The clear comes
  // after the switch, so that a text left by an earlier call cannot pass for one stored by the
  // code under test.
  ReturnMode() : previous_(satutil_set_error_mode(SATUTIL_ERRORS_RETURN)) { satutil_clear_error(); }
  ~ReturnMode() {
    satutil_clear_error();
    satutil_set_error_mode(previous_);
  }
  // A copy would put the old mode back a second time, when its own life ends.
  ReturnMode(const ReturnMode &) = delete;
  ReturnMode &operator=(const ReturnMode &) = delete;

 private:
  int previous_;
};

// A missing error becomes a visible text, since a std::string must not be built from a null
// pointer; a failed comparison then prints "<null>".
std::string storedText() {
  const char *text = satutil_last_error();
  return text != nullptr ? text : "<null>";
}

}  // namespace

// A refused value gives -1 and leaves the mode alone: after 7 and -1 the next call still reports
// return mode as the previous one. The test ends in exit mode, which other tests here take as
// their starting point.
TEST(ErrorMode, SetReturnsThePreviousModeAndRefusesOthers) {
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_RETURN), SATUTIL_ERRORS_EXIT);
  EXPECT_EQ(satutil_set_error_mode(7), -1);
  EXPECT_EQ(satutil_set_error_mode(-1), -1);
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_RETURN);
  EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_EXIT);
}

TEST(ErrorMode, NothingStoredAtFirstAndAfterClear) {
  ReturnMode mode;
  EXPECT_EQ(satutil_last_error(), nullptr);
  EXPECT_EQ(satutil_last_status(), 0);
  // The outputs start with values that are not the empty answer, so the checks below show that the
  // call overwrites them even when nothing is stored. As the last call shows, each of the three
  // pointers may also be null.
  const char *key = "x", *source = "x";
  int line = 9;
  EXPECT_EQ(satutil_last_error_origin(&key, &source, &line), 0);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(source, nullptr);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(satutil_last_error_origin(nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(allocateMemory(kTooBig, "big"), nullptr);
  EXPECT_NE(satutil_last_error(), nullptr);
  // A later successful call leaves the error stored, as errno does.
  void *block = allocateMemory(8, "small");
  ASSERT_NE(block, nullptr);
  std::free(block);
  EXPECT_EQ(storedText(), "-E- allocateMemory line 11 : error allocating memory for big.\n");
  EXPECT_EQ(satutil_last_status(), 1);
  satutil_clear_error();
  EXPECT_EQ(satutil_last_error(), nullptr);
  EXPECT_EQ(satutil_last_status(), 0);
}

TEST(ErrorMode, ExitModeStillEndsTheProgram) {
  // No ReturnMode object lives here, so the failed allocation ends the captured run. Text and
  // status are the same as the ones the test before reads from the stored error.
  const auto r = run_captured([] { allocateMemory(kTooBig, "big"); });
  EXPECT_CAPTURED_EXIT(r, 1, "-E- allocateMemory line 11 : error allocating memory for big.\n", "");
}

// ---- The table of exit points -------------------------------------------

namespace {

// What one exit point does in both modes. The stored text is `message` with
// " (<note>)" before its final newline when a note is given (where the value
// came from); exit mode prints `message` alone.
struct ExitPoint {
  const char *name;
  // The call, on a fresh fixture; what it returned, as text.
  std::function<std::string()> call;
  // Compared in return mode only; in exit mode the call does not come back.
  std::string returned;
  // Left empty when the text is long or may change; checkExitPoints then fills it from the
  // exit-mode run, so the two modes are compared with each other instead of with a literal.
  std::string message;
  std::string note;
  // The exit status and also the stored one. It is 0 for help, version and dumps, which end the
  // program without being failures but are stored all the same.
  int status;
  bool onStdout;  // exit mode prints the message on stdout (else stderr)
  // Afterwards, in return mode: what the call worked on still works.
  std::function<void()> stillUsable;
  // What exit mode writes on the other stream (a writer's warning).
  std::string otherStream = {};
};

// For example "x needs to be set\n" with the note "source=default" becomes "x needs to be set
// (source=default)\n". A text without a final newline gets the note at its very end.
std::string stored(const ExitPoint &p) {
  if (p.note.empty()) return p.message;
  std::string text = p.message;
  const size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
  return text.insert(end, " (" + p.note + ")");
}

// Runs every exit point in exit mode in a child, then in return mode: the
// text stored is what the child printed (with the note), byte for byte. An
// empty message takes what the child printed as the message (a help text, a
// message that names a source line).
void checkExitPoints(const std::vector<ExitPoint> &points, const std::function<void()> &setUp,
                     const std::function<void()> &tearDown) {
  for (const ExitPoint &given : points) {
    SCOPED_TRACE(given.name);
    // The fixture is built inside the captured run because the call ends that process: what it
    // changes does not reach this one, and no tearDown is needed for it.
    const auto r = run_captured([&] {
      setUp();
      given.call();
    });
    // A copy, since the table is const and an empty message is filled in below.
    ExitPoint p = given;
    if (p.message.empty()) p.message = p.onStdout ? r.out : r.err;
    // Guards the filled-in case: if the exit-mode run had printed nothing, the comparisons below
    // would agree on an empty text and prove nothing.
    EXPECT_FALSE(p.message.empty());
    const std::string &out = p.onStdout ? p.message : p.otherStream;
    const std::string &err = p.onStdout ? p.otherStream : p.message;
    EXPECT_CAPTURED_EXIT(r, p.status, out, err);

    // Built before the switch to return mode, so that a failure in the fixture itself ends the
    // program instead of being stored and mistaken for the result of the call.
    setUp();
    {
      ReturnMode mode;
      // Return mode prints nothing but the warnings that are not exits.
      std::fflush(stdout);
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const std::string returned = p.call();
      // Text still in the C buffer would miss the capture and show up later as output of something
      // else.
      std::fflush(stdout);
      const std::string printedOut = testing::internal::GetCapturedStdout();
      const std::string printedErr = testing::internal::GetCapturedStderr();
      // The streams are joined because the message must be on neither of them; what is left is the
      // warning, if the row has one.
      EXPECT_EQ(printedOut + printedErr, p.otherStream);
      EXPECT_EQ(returned, p.returned);
      // Text and status are read before stillUsable, which may clear the error or cause another
      // one.
      EXPECT_EQ(storedText(), stored(p));
      EXPECT_EQ(satutil_last_status(), p.status);
      // Still inside the ReturnMode scope, so a library call that fails in here is stored and does
      // not end the test program.
      if (p.stillUsable) p.stillUsable();
    }
    tearDown();
  }
}

}  // namespace

namespace {

// Addresses differ from run to run, so a pointer is reduced to null or not null. Pointers to char
// take the next overload and show their text; an array of strings, a char **, lands here.
std::string shown(const void *p) { return p == nullptr ? "null" : "pointer"; }
std::string shown(const char *text) { return text == nullptr ? "null" : std::string(text); }
std::string shown(int value) { return std::to_string(value); }
std::string shown(int64_t value) { return std::to_string(value); }
// NaN is the failure value of the floating-point getters and does not equal itself, so it is
// compared as a word.
std::string shown(double value) { return std::isnan(value) ? "nan" : std::to_string(value); }
const std::string kVoid = "void";

// argv of a command line: the program name, then the arguments.
struct CommandLine {
  // The pointers are taken only after all texts are in place, because a growing vector moves its
  // strings and would leave earlier pointers dangling. The closing null is not part of argc: for
  // "s=1" and "zz", argc is 3 and pointers holds 4 entries.
  explicit CommandLine(std::vector<std::string> args) : texts{"prog"} {
    texts.insert(texts.end(), args.begin(), args.end());
    for (auto &t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts.size()) - 0; }
  char *const *argv() const { return pointers.data(); }
  // Owns the characters that pointers refers to. A copied CommandLine would still point into the
  // strings of the first one, so each object is used where it is made.
  std::vector<std::string> texts;
  std::vector<char *> pointers;
};

// These settings belong to no list, as the calls take none, so deleting a list does not undo them.
// The fixture resets them before and after each test.
void resetOptionSettings() {
  clo_setEnableExtraOptions(0);
  clo_setEnablePositionOptions(0);
  clo_setVersion(nullptr);
  clo_setHelpStr(nullptr);
}

}  // namespace

// Option callbacks as a C program writes them: they reach the list through
// callbackData and cannot report anything but through the stored error.
extern "C" void readsAnUnknownKey(clo_option *option) {
  // No list here has this key, so the read fails and leaves its error stored. The table below
  // expects the clo_setString that ran the callback to return -1 because of it.
  clo_getInt(static_cast<clo_list *>(option->callbackData), "nope");
}
// The same failure, but the error is gone when the callback returns, and the surrounding
// clo_setString then counts as a success.
extern "C" void readsAnUnknownKeyAndForgetsIt(clo_option *option) {
  clo_getInt(static_cast<clo_list *>(option->callbackData), "nope");
  satutil_clear_error();
}

class ErrorModeOptions : public satutil_test::ScratchTest {
 protected:
  void SetUp() override { resetOptionSettings(); }
  void TearDown() override { resetOptionSettings(); }

  // Only n has a value, the default 5; the rows about options that are not set rely on the others
  // having none. The old pointer is overwritten, so each makeList needs its own dropList before
  // the next one.
  void makeList() {
    list = clo_createList();
    clo_addOption(list, "n", CLO_DT_INT, "5", "an int");
    clo_addOption(list, "x", CLO_DT_DOUBLE, nullptr, "a double");
    clo_addOption(list, "f", CLO_DT_FLOAT, nullptr, "a float");
    clo_addOption(list, "s", CLO_DT_STRING, nullptr, "a string");
    clo_addOption(list, "big", CLO_DT_INT64, nullptr, "an int64");
  }
  void dropList() {
    clo_deleteList(list);
    list = nullptr;
  }
  // The list still takes and gives values.
  void expectListWorks() {
    // This changes s, so a check that nothing was changed has to compare state() before calling
    // here.
    EXPECT_EQ(clo_setString(list, "s", "fine", "test"), 0);
    EXPECT_STREQ(clo_getString(list, "s"), "fine");
    // Without a stored text the status has to be 0; while an error is stored, any status passes.
    EXPECT_EQ(satutil_last_status(), satutil_last_error() == nullptr ? 0 : satutil_last_status());
  }
  // Options and their values as a text, to show that a failure changed none.
  std::string state() {
    // Each option gives key=value@source:line/count; with "-" for a missing value. Source and line
    // are included so that a failed call which kept the value but changed its origin is noticed
    // too.
    std::string text;
    for (int i = 0; i < clo_getNumOptions(list); ++i) {
      const clo_option *o = clo_getOption(list, i);
      text += std::string(o->key) + "=" + (o->valStr != nullptr ? o->valStr : "-") + "@" +
              o->source + ":" + std::to_string(o->sourceLine) + "/" + std::to_string(o->count) +
              ";";
    }
    return text;
  }

  // Freed by dropList, not by TearDown, so a test that calls makeList must also drop the list
  // itself.
  clo_list *list = nullptr;
};

TEST_F(ErrorModeOptions, EveryExitPoint) {
  const std::string bad = scratch.write("bad.par", "# comment\ns = one\nn = abc\nx = 2\n");
  const std::string includes =
      scratch.write("includes.par", "s = two\npar = " + scratch.file("missing.par") + "\n");
  // The file names itself, so its path is needed before its text can be written.
  const std::string cycle = scratch.file("cycle.par");
  satutil_test::write_file(cycle, "s = three\npar=" + cycle + "\n");
  const std::string unknown = scratch.write("unknown.par", "\n\nzz = 1\n");
  const std::string paramOut = scratch.file("out.par");
  const std::string xmlOut = scratch.file("no/such/dir/out.xml");
  std::string before;
  // The order matters, since expectListWorks writes s. It fits only rows whose call stored a fresh
  // snapshot in before, either through run or by hand.
  auto unchanged = [&] {
    EXPECT_EQ(state(), before);
    expectListWorks();
  };
  auto works = [&] { expectListWorks(); };
  // Taken from a list with the same options as the rows use, so the expected help text follows any
  // change to makeList. The list is dropped again, because each row builds its own.
  const std::string usage = [&] {
    makeList();
    testing::internal::CaptureStdout();
    clo_printUsage(list);
    dropList();
    return testing::internal::GetCapturedStdout();
  }();

  // For calls that return nothing: takes the snapshot, makes the call and gives back a fixed word.
  // Failure then shows only in the stored error.
  auto run = [&](std::function<void()> call) {
    before = state();
    call();
    return kVoid;
  };
  // Arguments before the failing one may already be set, as in "s=1" followed by "zz", so rows
  // built with this check that the list works, not that it is unchanged.
  auto readArgs = [&](std::vector<std::string> args) {
    return run([&, args] {
      CommandLine line(args);
      clo_readArgs(list, line.argc(), line.argv());
    });
  };
  auto at = [](const std::string &source, int line) {
    return "source=" + source + ", line " + std::to_string(line);
  };

  // The lambdas read list through the fixture when they run, not when the table is built; at this
  // point list is null, and makeList gives each run a new one.
  const std::vector<ExitPoint> points = {
      {"getInt, unknown key", [&] { return shown(clo_getInt(list, "nope")); }, "0",
       "-E- clo_getInt: option=nope not found\n", "", 1, false, works},
      {"getInt64, unknown key", [&] { return shown(clo_getInt64(list, "nope")); }, "0",
       "-E- clo_getInt: option=nope not found\n", "", 1, false, works},
      {"getOptionInt, wrong type",
       [&] { return shown(clo_getOptionInt(clo_findOption(list, "x"))); }, "0",
       "-E- clo_getOptionInt: option=x is not an integer option\n", "", 1, false, works},
      {"getDouble, not set", [&] { return shown(clo_getDouble(list, "x")); }, "nan",
       "-E- clo_getOptionDouble: option=x needs to be set\n", "source=default", 1, false, works},
      {"getFloat, two values",
       [&] {
         // The comma makes two values. Setting them succeeds, and only the read that wants a
         // single value fails.
         clo_setString(list, "f", "1,2", "command line");
         return shown(static_cast<double>(clo_getFloat(list, "f")));
       },
       "nan", "-E- clo_getOptionFloat: option=f count needs to be 1\n", "source=command line", 1,
       false, works},
      {"getString, two tokens",
       [&] {
         // The quotes are part of the value. It is accepted when set, and the failure comes from
         // reading it back as one string.
         clo_setString(list, "s", "\"a b\"", "command line");
         return shown(clo_getString(list, "s"));
       },
       "null", "-E- clo_getOptionString: option=s needs to be set with only one value\n",
       "source=command line", 1, false, works},
      {"getStrings, null count", [&] { return shown(clo_getStrings(list, "s", nullptr)); }, "null",
       "-E- clo_getStrings: count is NULL\n", "", 1, false, works},
      {"getInts, wrong type",
       [&] {
         // A real count is passed so that the call gets past the null check of the row above and
         // reaches the type check.
         int count = 0;
         return shown(clo_getInts(list, "x", &count));
       },
       "null", "-E- clo_getOptionInts: option=x is not an integer option\n", "", 1, false, works},
      {"getRawString, not set", [&] { return shown(clo_getRawString(list, "s")); }, "null",
       "-E- clo_getOptionRawString: option=s needs to be set\n", "source=default", 1, false, works},
      {"getPositionString, no such position", [&] { return shown(clo_getPositionString(list, 3)); },
       "null", "-E- clo_getPositionString: option 3 not found on command line\n", "", 1, false,
       works},
      {"setOptionString, invalid value keeps the old one",
       [&] {
         // Called directly and not through run, because here the return value is checked too; the
         // snapshot is therefore taken by hand.
         before = state();
         return shown(clo_setOptionString(clo_findOption(list, "n"), "abc", "here"));
       },
       "-1", "-E- clo_parseOption: Invalid integer value=abc for option key=n\n", "source=here", 1,
       false,
       [&] {
         unchanged();
         // The rejected text must not have cleared the option first: n still reads as its default
         // 5, not as 0 or unset.
         EXPECT_EQ(clo_getInt(list, "n"), 5);
       }},
      {"setOptionString, no value for an int",
       [&] {
         before = state();
         // The null source is reported as "undefined" in the note.
         return shown(clo_setOptionString(clo_findOption(list, "n"), nullptr, nullptr));
       },
       "-1", "-E- clo_setOptionString: No value given for option key=n\n", "source=undefined", 1,
       false, unchanged},
      {"setString, invalid value",
       [&] {
         before = state();
         // 1e400 is well formed but beyond the largest double, about 1.8e308, so this tests the
         // range and not the syntax.
         return shown(clo_setString(list, "x", "1e400", "command line"));
       },
       "-1", "-E- clo_parseOption: Invalid double value=1e400 for option key=x\n",
       "source=command line", 1, false, unchanged},
      {"addOption, key taken by an alias",
       [&] {
         before = state();
         // makeList adds no option called h; the key is refused because the list already knows it
         // by another route.
         return shown(clo_addOption(list, "h", CLO_DT_INT, nullptr, nullptr));
       },
       "null", "-E- clo_addOption: option with key=h already exists.\n", "", 1, false, unchanged},
      {"addOption, invalid default",
       [&] {
         before = state();
         // The option is new and only its default is wrong, so the call could fail halfway. The
         // check wants no trace of m in the list afterwards.
         return shown(clo_addOption(list, "m", CLO_DT_INT, "zz", nullptr));
       },
       "null", "-E- clo_parseOption: Invalid integer value=zz for option key=m\n", "source=default",
       1, false,
       [&] {
         unchanged();
         EXPECT_EQ(clo_findOption(list, "m"), nullptr);
       }},
      {"createOption, invalid default",
       [&] { return shown(clo_createOption("m", CLO_DT_BOOLEAN, "maybe", nullptr)); }, "null",
       "-E- clo_parseOption: Invalid boolean value=maybe for option key=m\n", "source=default", 1,
       false, works},
      {"addAlias, unknown key", [&] { return run([&] { clo_addAlias(list, "nope", "q"); }); },
       kVoid, "-E- clo_addAlias: key=nope does not exist.\n", "", 1, false, unchanged},
      {"copyOption, no key",
       [&] {
         // The key is taken away only for the call and put back at once, since works looks options
         // up by key and the list is deleted later with this option in it.
         clo_option *o = clo_findOption(list, "s");
         char *key = o->key;
         o->key = nullptr;
         std::string result = shown(clo_copyOption(o));
         o->key = key;
         return result;
       },
       "null", "-E- clo_copyOption: can not copy an option with a NULL key\n", "", 1, false, works},
      {"readString, unknown option",
       [&] { return run([&] { clo_readString(list, "zz=1", "command line"); }); }, kVoid,
       "-E- clo_readString: unknown option \"zz=1\" from command line\n", "source=command line", 1,
       false, unchanged},
      {"readFile, unknown option on a line",
       [&] { return run([&] { clo_readFile(list, unknown.c_str()); }); }, kVoid,
       "-E- clo_readString: unknown option \"zz = 1\n\" from " + unknown + "\n", at(unknown, 3), 1,
       false, unchanged},
      {"readFile, cannot open",
       [&] { return run([&] { clo_readFile(list, "/no/such/file.par"); }); }, kVoid,
       "-E- clo_readFile: Can't open parameter file - /no/such/file.par\n", "", 1, false,
       unchanged},
      {"readFile, invalid value on line 3: the lines before it stay read",
       [&] { return run([&] { clo_readFile(list, bad.c_str()); }); }, kVoid,
       "-E- clo_parseOption: Invalid integer value=abc for option key=n\n", at(bad, 3), 1, false,
       [&] {
         EXPECT_STREQ(clo_getString(list, "s"), "one");
         EXPECT_EQ(clo_findOption(list, "s")->sourceLine, 2);
         EXPECT_EQ(clo_getInt(list, "n"), 5);
         EXPECT_EQ(clo_isSet(list, "x"), 0);
         const char *key = nullptr, *source = nullptr;
         int line = 0;
         EXPECT_EQ(satutil_last_error_origin(&key, &source, &line), 1);
         EXPECT_STREQ(key, "n");
         EXPECT_EQ(shown(source), bad);
         EXPECT_EQ(line, 3);
         works();
       }},
      {"readArgs, a file that names a missing one", [&] { return readArgs({"par=" + includes}); },
       kVoid, "-E- clo_readFile: Can't open parameter file - " + scratch.file("missing.par") + "\n",
       at(includes, 2), 1, false, works},
      {"readFile, an include cycle",
       [&] { return run([&] { clo_readFile(list, cycle.c_str()); }); }, kVoid,
       "-E- clo_readFile: parameter file - " + cycle +
           " is already being read (par include cycle)\n",
       at(cycle, 2), 1, false,
       [&] {
         // The reader forgot the files it was reading: the same file read
         // again finds the cycle at the same depth.
         satutil_clear_error();
         clo_readFile(list, cycle.c_str());
         EXPECT_EQ(storedText(), "-E- clo_readFile: parameter file - " + cycle +
                                     " is already being read (par include cycle) (" + at(cycle, 2) +
                                     ")\n");
         works();
       }},
      {"readArgs, unknown option",
       [&] {
         return readArgs({"s=1", "zz"});
       },
       kVoid, "-E- clo_readString: unknown option \"zz\" from command line\n",
       "source=command line", 1, false, works},
      {"readArgs, help with two values", [&] { return readArgs({"help=1,1"}); }, kVoid,
       "-E- clo_getOptionBool: option=help count needs to be 1\n", "source=command line", 1, false,
       works},
      {"readArgs, help",
       [&] {
         return readArgs({"s=1", "help"});
       },
       kVoid, usage, "", 0, true, works},
      {"readArgs, version", [&] { return readArgs({"-version"}); }, kVoid,
       "Version String not set.\n", "", 0, true, works},
      {"readArgs, dump_options",
       [&] {
         // The dump has no literal here: the empty message takes what exit mode printed, and
         // return mode must store the same bytes.
         return readArgs({"n=7", "dump_options"});
       },
       kVoid, "", "", 0, true, works},
      {"readFile, a directory",
       [&] { return run([&] { clo_readFile(list, scratch.path().c_str()); }); }, kVoid,
       "-E- clo_readFile: error reading parameter file - " + scratch.path() + "\n", "", 1, false,
       unchanged},
      {"readArgs, dump_options_paramfile",
       [&] {
         return readArgs({"n=7", "dump_options_paramfile=" + paramOut});
       },
       kVoid, "writing options param file to " + paramOut + "\n", "", 0, true,
       [&] {
         // Only n appears in the file, as the other options of makeList have no value.
         EXPECT_EQ(satutil_test::read_file(paramOut), "n = 7\n");
         works();
       }},
      {"readArgs, dump_options_xmlfile that cannot be written",
       [&] { return readArgs({"dump_options_xmlfile=" + xmlOut}); }, kVoid,
       "writing options XML file to " + xmlOut + "\n", "", 1, true, works,
       "clo_writeXmlFile - Could not open \"" + xmlOut + "\" for writing.\n"},
      {"an option callback that leaves an error stored",
       [&] {
         // The value is valid, so the -1 can only come from the error the callback leaves stored.
         // callbackData is how the callback gets at the list.
         clo_option *o = clo_findOption(list, "s");
         o->callback = readsAnUnknownKey;
         o->callbackData = list;
         return shown(clo_setString(list, "s", "v", "test"));
       },
       "-1", "-E- clo_getInt: option=nope not found\n", "", 1, false,
       [&] {
         // The value was set before the callback ran.
         EXPECT_STREQ(clo_findOption(list, "s")->valStr, "v");
       }},
  };
  // makeList and dropList run around each row, so no row sees values set by another.
  checkExitPoints(
      points, [&] { makeList(); }, [&] { dropList(); });
}

TEST_F(ErrorModeOptions, ACallbackThatClearsTheErrorLetsTheCallSucceed) {
  ReturnMode mode;
  makeList();
  clo_option *o = clo_findOption(list, "s");
  o->callback = readsAnUnknownKeyAndForgetsIt;
  o->callbackData = list;
  // Success is judged by what is stored once the callback has returned, so a callback can handle a
  // failure by clearing it.
  EXPECT_EQ(clo_setString(list, "s", "v", "test"), 0);
  EXPECT_EQ(satutil_last_error(), nullptr);
  dropList();
}

// Values remember the parameter-file line they came from; the command line
// and defaults give 0, and copies keep it.
TEST_F(ErrorModeOptions, ValuesCarryTheirLine) {
  // Runs in exit mode, so an unexpected error ends the program instead of passing unseen.
  makeList();
  const std::string file = scratch.write("run.par", "\n# note\n  s = a\nn=3\n");
  clo_readFile(list, file.c_str());
  EXPECT_EQ(clo_findOption(list, "s")->sourceLine, 3);
  EXPECT_EQ(clo_findOption(list, "n")->sourceLine, 4);
  EXPECT_EQ(clo_findOption(list, "x")->sourceLine, 0);
  // The copy belongs to the caller and is deleted apart from the list.
  clo_option *copy = clo_copyOption(clo_findOption(list, "n"));
  EXPECT_EQ(copy->sourceLine, 4);
  clo_deleteOption(copy);
  clo_list *replayed = clo_copyList(list);
  // Replays the values of list into its copy; the line must come from the original value and not
  // be reset on the way.
  clo_readOptions(replayed, list);
  EXPECT_EQ(clo_findOption(replayed, "s")->sourceLine, 3);
  clo_deleteList(replayed);
  clo_readString(list, "n=4", "command line");
  EXPECT_EQ(clo_findOption(list, "n")->sourceLine, 0);
  dropList();
}

// ---- The other subsystems ----------------------------------------------

namespace {

const argpar_option kRows[] = {{"a", 'a', nullptr, 0, "an item", 0}, {}};
// Keys other than 'a' are handed back as unknown, which leaves them to the parser itself.
int takeA(int key, char *, argpar_state *) { return key == 'a' ? 0 : ARGPAR_ERR_UNKNOWN; }
argpar kParser = {kRows, takeA, nullptr, "a small parser", nullptr, nullptr, 0, nullptr};

// The parser works on a copy of the pointer array, and the clean-up comes before the return, so
// one call leaves nothing for the next. In exit mode a call that ends the program does not get
// that far.
int parse(std::vector<std::string> args, int flags) {
  CommandLine line(std::move(args));
  std::vector<char *> argv(line.pointers);
  const int rc = argpar_parse_args(&kParser, line.argc(), argv.data(), flags, nullptr, nullptr);
  argpar_clean(&kParser);
  return rc;
}

}  // namespace

class ErrorModeOthers : public satutil_test::ScratchTest {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    // A variable that was not set before is removed, not set to an empty text, as the two are
    // different to getenv.
    if (savedRoot_.has_value())
      setenv("MRDATAROOT", savedRoot_->c_str(), 1);
    else
      unsetenv("MRDATAROOT");
  }
  // These are globals of the parser library, shared by all tests in the program.
  void reset() {
    argpar_ostream = nullptr;
    argpar_program_name = "prog";
    argpar_program_version = nullptr;
    argpar_program_version_hook = nullptr;
  }
  // Read when the fixture is constructed, before a test changes the variable, and held as a string
  // because setenv may invalidate the pointer from getenv.
  std::optional<std::string> savedRoot_ = getenv("MRDATAROOT") != nullptr
                                              ? std::optional<std::string>(getenv("MRDATAROOT"))
                                              : std::nullopt;
};

TEST_F(ErrorModeOthers, EveryExitPoint) {
  // Both knots are 1.0, so the interval between them has zero width and neither spline function
  // can divide by it.
  const float flat[] = {1.0f, 1.0f}, ys[] = {2.0f, 3.0f}, y2[] = {0.0f, 0.0f};
  float result = 0.0f;
  float curvature[2] = {0.0f, 0.0f};
  const std::string noTable = scratch.path() + "/none";
  const std::string goodTable = scratch.path() + "/good";
  satutil_test::write_file(scratch.path() + "/good.txt", "");
  std::filesystem::create_directories(goodTable + "/common");
  // One record with two colons; looking up "hdf" gives the middle part, "HDF".
  satutil_test::write_file(goodTable + "/common/file_formats.txt", "1:HDF:hdf\n");
  const std::string badTable = scratch.path() + "/bad";
  std::filesystem::create_directories(badTable + "/common");
  // The first record is good and the second lacks its second colon, so the reader fails after it
  // has already taken one record.
  satutil_test::write_file(badTable + "/common/file_formats.txt", "1:HDF:hdf\n2:onlyone\n");
  char out[SATUTIL_FILE_NAME_SIZE] = "x";
  // 1100 characters, over the 1023 that the error text names as the limit.
  const std::string longName(1100, 'a');

  const std::vector<ExitPoint> points = {
      {"splint, an interval of zero length",
       [&] {
         // Reset before the call, so that the NaN can only come from this one.
         result = 0.0f;
         splint(flat, ys, y2, 2, 1.0f, &result);
         return shown(static_cast<double>(result));
       },
       "nan", "", "", 1, false, nullptr},
      {"spline, knots that repeat",
       [&] {
         // The 7 is a marker: after the refusal both entries must still hold it, so the function
         // has to check the knots before it writes.
         curvature[0] = curvature[1] = 7.0f;
         spline(flat, ys, 2, 1.0e30f, 1.0e30f, curvature);
         return kVoid;
       },
       kVoid, "", "", 1, false,
       [&] {
         EXPECT_EQ(curvature[0], 7.0f);
         EXPECT_EQ(curvature[1], 7.0f);
       }},
      {"r8mat_uniform_01, a zero seed",
       [&] {
         int seed = 0;
         return shown(static_cast<const void *>(r8mat_uniform_01(2, 2, &seed)));
       },
       "null", "\nR8MAT_UNIFORM_01 - Fatal error!\n  Input value of SEED = 0.\n", "", 1, false,
       [&] {
         int seed = 1;
         double *r = r8mat_uniform_01(2, 2, &seed);
         EXPECT_NE(r, nullptr);
         table_free_r8(r);
       }},
      {"parse_file_name, a leading ~",
       [&] {
         parse_file_name("~/x", out);
         return shown(static_cast<const char *>(out));
       },
       "", "\nInterpretation of ~ is no longer supported.\n", "", 1, true, nullptr},
      {"parse_file_name, too long",
       [&] {
         parse_file_name(longName.c_str(), out);
         return shown(static_cast<const char *>(out));
       },
       "", "-E- parse_file_name: the expanded file name is longer than 1023 characters.\n", "", 1,
       true,
       [&] {
         parse_file_name("/a/./b", out);
         EXPECT_STREQ(out, "/a/b");
       }},
      // The first lookup loads the table; one that fails is tried again.
      {"getFileFormatName, no definition file",
       [&] {
         // This row must come before any successful lookup, since a table that is already loaded
         // would answer without opening the file.
         setenv("MRDATAROOT", noTable.c_str(), 1);
         return shown(getFileFormatName("hdf"));
       },
       "null",
       "Error - Could not open file format definition file " + noTable +
           "/common/file_formats.txt\n",
       "", 1, true,
       [&] {
         // The same lookup now succeeds, so the failure was not remembered. It also loads the
         // table that the next row needs.
         setenv("MRDATAROOT", goodTable.c_str(), 1);
         satutil_clear_error();
         EXPECT_STREQ(getFileFormatName("hdf"), "HDF");
         EXPECT_EQ(satutil_last_error(), nullptr);
       }},
      {"readFileFormats, a bad record keeps the table",
       [&] {
         // The table loaded by the row above has to survive the failed read; the check still finds
         // "HDF".
         setenv("MRDATAROOT", badTable.c_str(), 1);
         return shown(readFileFormats());
       },
       "-1",
       "-E- fileFormatUtils Line 110: did not find second ':' on line 2 of file " + badTable +
           "/common/file_formats.txt.\n",
       "", 1, true, [&] { EXPECT_STREQ(getFileFormatName("hdf"), "HDF"); }},
      {"argpar, help",
       [&] {
         return shown(parse({"a=1", "help=1"}, 0));
       },
       "-1", "", "", 0, false, nullptr},
      {"argpar, help=json", [&] { return shown(parse({"help=json"}, 0)); }, "-1", "", "", 0, false,
       nullptr},
      {"argpar, version",
       [&] {
         // Stays set for the later rows, as nothing resets it between them.
         argpar_program_version = "prog 1.0";
         return shown(parse({"version=1"}, 0));
       },
       "-1", "prog 1.0\n", "", 0, false, nullptr},
      {"argpar, a version hook prints to the stream it is handed",
       [&] {
         argpar_ostream = nullptr;  // handed to the hook as it is in exit mode
         // The version text from the row above is still set, yet only the hook's output is
         // expected, so the hook takes precedence.
         argpar_program_version_hook = [](FILE *stream, argpar_state *) {
           // In exit mode the null stream is passed on and the text goes to stdout, which is why
           // this row has onStdout set. In return mode nothing may be printed, so the hook must be
           // given a stream whose text is then stored.
           std::fputs("hooked\n", stream != nullptr ? stream : stdout);
         };
         return shown(parse({"version=1"}, 0));
       },
       "-1", "hooked\n", "", 0, true, nullptr},
      {"argpar, the parameter listing",
       [&] {
         return shown(parse({"a=1", "help=params"}, ARGPAR_LIST_PARAMS));
       },
       "-1", "a = 1 (<command line>)\nhelp = params (<command line>)\n", "", 0, false, nullptr},
      {"argpar, help with the listing on: the listing is not printed",
       [&] {
         return shown(parse({"a=1", "help=1"}, ARGPAR_LIST_PARAMS));
       },
       "-1", "", "", 0, false, nullptr},
  };
  // Nothing is rebuilt between these rows: environment, loaded table and parser globals carry
  // over, so their order matters.
  checkExitPoints(
      points, [] {}, [] {});
}

// Under ARGPAR_NO_EXIT nothing changes: the output is printed, nothing is
// stored.
TEST_F(ErrorModeOthers, ArgparNoExitPrintsAsBefore) {
  FILE *stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  // The flag must leave the output going here, where it can be read back, and not into the stored
  // error.
  argpar_ostream = stream;
  argpar_program_version = "prog 1.0";
  {
    ReturnMode mode;
    EXPECT_EQ(parse({"version=1"}, ARGPAR_NO_EXIT), ARGPAR_ERR_PRINTED);
    EXPECT_EQ(satutil_last_error(), nullptr);
  }
  EXPECT_EQ(satutil_test::stream_text(stream), "prog 1.0\n");
  // argpar_ostream still holds this pointer until TearDown resets it, so no parser call may
  // follow.
  std::fclose(stream);
}
