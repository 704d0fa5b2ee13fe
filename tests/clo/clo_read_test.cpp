// Reading command lines and parameter files: entry forms, two-pass
// precedence, includes, the built-in callbacks and the dump options.
#include <satutil/clo.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clo_fixture.hpp"

using clo_test::Args;
using clo_test::CloTest;
using satutil_test::read_file;
using satutil_test::run_captured;

namespace {

// Feeds entries from command lines, single strings and parameter files into a list and checks
// which value and which source each option ends with. The fixture adds six plain options to the
// built-in ones, and value() shows text and source together, so one comparison covers both. An
// entry that names a file through par leads to that file's entries being read into the same
// records. Readings expected to end the process run in a child, so what they change is lost to the
// parent; a test that needs values from a child prints them.
class CloReadTest : public CloTest {
 protected:
  // The base SetUp must come first, as it creates the list. One test calls this again in mid-run
  // and has to delete the old list before that, because the pointer is overwritten.
  void SetUp() override {
    CloTest::SetUp();
    clo_addOption(list, "a", CLO_DT_STRING, nullptr, "a");
    clo_addOption(list, "b", CLO_DT_STRING, nullptr, "b");
    clo_addOption(list, "c", CLO_DT_STRING, nullptr, "c");
    clo_addOption(list, "d", CLO_DT_STRING, nullptr, "d");
    clo_addOption(list, "n", CLO_DT_INT, nullptr, "n");
    clo_addOption(list, "flag", CLO_DT_BOOLEAN, nullptr, "flag");
  }

  // Gives "(unset)" or the text with its source, as in "1 @command line". The key must exist,
  // since the record is used without a null check.
  std::string value(const char *key) {
    clo_option *o = clo_findOption(list, key);
    return o->valStr == nullptr ? "(unset)" : std::string(o->valStr) + " @" + o->source;
  }
};

}  // namespace

TEST_F(CloReadTest, ParameterFileCommentsAndEntries) {
  clo_addOption(list, "key", CLO_DT_STRING, nullptr, nullptr);
  const char *path = SATUTIL_TEST_DATA_DIR "/clo/comments.par";
  clo_readFile(list, path);
  clo_option *key = clo_findOption(list, "key");
  // A # after other text belongs to the value. The text then splits at blanks into three values:
  // "x", "#" and "note".
  EXPECT_STREQ(key->valStr, "x # note");
  ASSERT_EQ(key->count, 3);
  EXPECT_STREQ(key->strings[1], "#");
  EXPECT_STREQ(key->source, path);
  EXPECT_EQ(clo_getInt(list, "n"), 3);
  EXPECT_EQ(clo_getBool(list, "flag"), 1);
}

TEST_F(CloReadTest, CommandLineValuesWinWhateverTheOrder) {
  std::string f = scratch.write("f.par", "a=2\nb=3\n");
  // The file says a=2 and the command line a=1. With par first or last, a must end as 1, while b,
  // which stands in the file alone, keeps the file's path as its source.
  for (bool parFirst : {false, true}) {
    // Each round needs a list without earlier values. SetUp makes a new one, and TearDown deletes
    // the last.
    clo_deleteList(list);
    SetUp();
    Args args = parFirst ? Args{"par=" + f, "a=1"} : Args{"a=1", "par=" + f};
    clo_readArgs(list, args.argc(), args.argv());
    EXPECT_EQ(value("a"), "1 @command line");
    EXPECT_EQ(value("b"), "3 @" + f);
    // The mark is 1 in a new list, so 0 shows that reading the arguments cleared it.
    EXPECT_EQ(clo_findOption(list, "par")->readParFile, 0);
  }
}

TEST_F(CloReadTest, EntryForms) {
  // The row with $CLO_R_KEY needs both variables: the key expands to c, and the value to
  // "expanded/x".
  setenv("CLO_R_KEY", "c", 1);
  setenv("CLO_R_VAL", "expanded", 1);
  // An entry is split at its first =, so "a=b=c" stores "b=c" under a. Blanks around key and value
  // go, as does one pair of enclosing quotes, and a bare name of a boolean option stores "true".
  struct Case {
    const char *entry, *key, *stored;
  } cases[] = {
      {"-flag", "flag", "true"},
      {"flag", "flag", "true"},
      {" flag\n", "flag", "true"},
      {"flag=", "flag", ""},
      {"a=b=c", "a", "b=c"},
      {" a = value ", "a", "value"},
      {"--a=v2", "a", "v2"},
      {"A=\"quoted\"", "a", "quoted"},
      {"$CLO_R_KEY=${CLO_R_VAL}/x", "c", "expanded/x"},
      {"b= x # y\r\n", "b", "x # y"},
  };
  // The rows share one list, so later rows overwrite earlier ones, and each checks just the key it
  // names.
  for (const auto &c : cases) {
    clo_readString(list, c.entry, "command line");
    EXPECT_STREQ(clo_findOption(list, c.key)->valStr, c.stored) << c.entry;
  }
  // The row "flag=" was the last to touch flag, so its empty text is what is read here.
  EXPECT_EQ(clo_getBool(list, "flag"), 0);  // an empty value reads as false
  // The dash makes the difference for an option that is not boolean: "-n" stands for the value
  // true, which an integer refuses, while the bare "n" below counts as given without a value.
  expectFailure([&] { clo_readString(list, "-n", "command line"); },
                "-E- clo_parseOption: Invalid integer value=true for option key=n\n");
  expectFailure([&] { clo_readString(list, "n", "command line"); },
                "-E- clo_setOptionString: No value given for option key=n\n");
}

TEST_F(CloReadTest, UnknownEntries) {
  std::string word = scratch.write("word.par", "word\n");
  std::string pair = scratch.write("pair.par", "zz=1\n");
  expectFailure([&] { clo_readString(list, "zz=1", "command line"); },
                "-E- clo_readString: unknown option \"zz=1\" from command line\n");
  // The message quotes the entry as it was read, so one from a file still has its newline inside
  // the quotes, unlike the argument above.
  expectFailure([&] { clo_readFile(list, pair.c_str()); },
                "-E- clo_readString: unknown option \"zz=1\n\" from " + pair + "\n");
  // On the command line a bare word is a position option or an error,
  // whatever the extra-option switch says.
  clo_setEnableExtraOptions(1);
  expectFailure([&] { clo_readString(list, "foo", "command line"); },
                "-E- clo_readString: unknown option \"foo\" from command line\n");
  // In a parameter file it is a new boolean option or an error, whatever the
  // position-option switch says.
  clo_setEnableExtraOptions(0);
  clo_setEnablePositionOptions(1);
  expectFailure([&] { clo_readFile(list, word.c_str()); },
                "-E- clo_readString: unknown option \"word\n\" from " + word + "\n");

  clo_setEnableExtraOptions(1);
  // Read in this process and not in a child, because the new option has to be in the list for the
  // checks that follow.
  clo_readFile(list, word.c_str());
  clo_option *added = clo_findOption(list, "word");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->dataType, CLO_DT_BOOLEAN);
  // This help text marks an option that was made by reading and not declared by the program.
  EXPECT_STREQ(added->helpStr, "UNDEFINED_OPTION");
  EXPECT_EQ(clo_getOptionBool(added), 1);
  // An unknown key with a value becomes a string option, and the dashed word below is stored with
  // the text "true". The bare word from the file became a boolean instead.
  clo_readString(list, "--new = 5", "command line");
  clo_readString(list, "-dashed", "command line");
  clo_option *newOption = clo_findOption(list, "new");
  ASSERT_NE(newOption, nullptr);
  EXPECT_EQ(newOption->dataType, CLO_DT_STRING);
  EXPECT_STREQ(newOption->helpStr, "UNDEFINED_OPTION");
  EXPECT_STREQ(newOption->valStr, "5");
  EXPECT_STREQ(clo_getString(list, "dashed"), "true");
  // The position switch is still on, yet neither the word from the file nor the dashed word was
  // taken as a position option.
  EXPECT_EQ(clo_getPositionNumOptions(list), 0);
}

TEST_F(CloReadTest, BareWordsBecomePositionOptionsInEveryPass) {
  clo_setEnablePositionOptions(1);
  setenv("CLO_R_VAL", "expanded", 1);
  Args args{"first", "a=1", "$CLO_R_VAL", "-flag"};
  clo_readArgs(list, args.argc(), args.argv());
  // The arguments are read in more than one pass, so the count shows that position options do not
  // pile up: two bare words give 2, not 4. The entries a=1 and -flag use up no number, so the
  // expanded word has position 1.
  ASSERT_EQ(clo_getPositionNumOptions(list), 2);
  EXPECT_STREQ(clo_getPositionString(list, 0), "first");
  EXPECT_STREQ(clo_getPositionString(list, 1), "expanded");
  const clo_option *p1 = clo_getPositionOption(list, 1);
  EXPECT_EQ(p1->position, 1);
  EXPECT_STREQ(p1->source, "command line");
  EXPECT_STREQ(p1->key, "pos");
  EXPECT_EQ(clo_getBool(list, "flag"), 1);
}

TEST_F(CloReadTest, IncludesAreReadInPlaceAgainstTheWorkingDirectory) {
  scratch.write("inner.par", "b=2\nc=2\nd=2\n");
  // A decoy: d would come out as "wrong" if the include were looked up beside the file that names
  // it instead of in the working directory.
  scratch.write("sub/inner.par", "d=wrong\n");
  scratch.write("sub/outer.par", "b=1\npar=inner.par\nc=3\npar = inner.par\n");
  // The change of directory stays in the child. The values are printed because the child's list
  // does not come back.
  auto r = run_captured([&] {
    if (chdir(scratch.path().c_str()) != 0) return;
    clo_readFile(list, "sub/outer.par");
    std::printf("%s|%s|%s\n", value("b").c_str(), value("c").c_str(), value("d").c_str());
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.err, "");
  // outer.par includes inner.par twice, and the second time comes after c=3, so c ends as 2 from
  // inner.par.
  EXPECT_EQ(r.out, "2 @inner.par|2 @inner.par|2 @inner.par\n");

  scratch.write("once.par", "b=1\npar=inner.par\nc=3\n");
  r = run_captured([&] {
    if (chdir(scratch.path().c_str()) != 0) return;
    clo_readFile(list, "once.par");
    std::printf("%s|%s|%s\n", value("b").c_str(), value("c").c_str(), value("d").c_str());
  });
  // With a single include before c=3 the later line wins for c, while b=1, which stands before the
  // include, is replaced by 2.
  EXPECT_EQ(r.out, "2 @inner.par|3 @once.par|2 @inner.par\n");
}

// A file that named itself through par used to recurse without end.
TEST_F(CloReadTest, IncludeCyclesAreRefused) {
  // file() gives the path before anything is written, so the file can name itself in its own text.
  std::string self = scratch.file("self.par");
  satutil_test::write_file(self, "a=1\npar=" + self + "\n");
  expectFailure([&] { clo_readFile(list, self.c_str()); },
                "-E- clo_readFile: parameter file - " + self +
                    " is already being read (par include cycle)\n");
  std::string first = scratch.file("first.par"), second = scratch.file("second.par");
  satutil_test::write_file(first, "par=" + second + "\n");
  // The way back to first.par is spelled with "/./", so comparing path texts would miss the cycle.
  // The message shows the path as the include wrote it.
  satutil_test::write_file(second, "b=1\npar=" + scratch.path() + "/./first.par\n");
  expectFailure([&] { clo_readFile(list, first.c_str()); },
                "-E- clo_readFile: parameter file - " + scratch.path() +
                    "/./first.par is already being read (par include cycle)\n");
}

// A chain of distinct files is read up to 64 files deep; one more is
// refused before it is opened, however it goes on.
TEST_F(CloReadTest, IncludesNestAtMost64Deep) {
  // File i names file i + 1 and the last one sets a, so chain(3) writes 1.par to 3.par with
  // "a=deepest" in 3.par.
  auto chain = [&](int files) {
    for (int i = 1; i <= files; ++i)
      satutil_test::write_file(
          scratch.file(std::to_string(i) + ".par"),
          i < files ? "par=" + scratch.file(std::to_string(i + 1) + ".par") + "\n" : "a=deepest\n");
  };
  // Exactly at the limit: the value from the 64th file must arrive.
  chain(64);
  clo_readFile(list, scratch.file("1.par").c_str());
  EXPECT_EQ(value("a"), "deepest @" + scratch.file("64.par"));
  // Rewrites the same names, so 64.par now includes 65.par instead of setting a. The message names
  // the 65th file, whatever the length of the rest.
  chain(3000);
  expectFailure([&] { clo_readFile(list, scratch.file("1.par").c_str()); },
                "-E- clo_readFile: parameter file - " + scratch.file("65.par") +
                    " is nested too deep (more than 64 files in a chain of par includes)\n");
}

// Out of descriptors, the file may well exist: the message says why.
TEST_F(CloReadTest, OutOfDescriptorsIsNamed) {
  const std::string path = scratch.write("exists.par", "a=1\n");
  expectFailure(
      [&] {
        // The low limit lets the loop below run out of descriptors after a few dozen calls. Both
        // happen in the child, so later tests keep theirs.
        const struct rlimit few = {64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
        // Copies stderr until no descriptor is left. Descriptor 2 itself stays open, so the
        // message can still be written.
        while (dup(2) >= 0) {
        }
        clo_readFile(list, path.c_str());
      },
      "-E- clo_readFile: Can't open parameter file - " + path + ": Too many open files\n");
}

// Lines of 2046 characters and more used to be cut into several entries.
TEST_F(CloReadTest, LongLinesAreReadWhole) {
  std::string longValue(5000, 'v');
  // A marker among equal characters, near the old cut: with "a=" in front it is at offset 2047 of
  // the line. Text lost or doubled before it would move it.
  longValue[2045] = 'X';
  std::string path = scratch.write("long.par", "a=" + longValue + "\nb=after\n");
  clo_readFile(list, path.c_str());
  EXPECT_EQ(clo_getString(list, "a"), longValue);
  // Shows that the line after the long one is still read as an entry of its own.
  EXPECT_STREQ(clo_getString(list, "b"), "after");
  // /dev/zero has neither a newline nor an end, so without a limit on the line length this read
  // would go on taking memory. It stops at 16777216 characters, which is 16 * 1024 * 1024.
  expectFailure([&] { clo_readString(list, "par=/dev/zero", "command line"); },
                "-E- clo_readFile: line 1 of parameter file - /dev/zero is longer than 16777216 "
                "characters\n");
}

TEST_F(CloReadTest, FilesThatCannotBeRead) {
  std::string missing = scratch.file("missing.par");
  expectFailure([&] { clo_readFile(list, missing.c_str()); },
                "-E- clo_readFile: Can't open parameter file - " + missing + "\n");
  // An empty name is not passed over: it is tried as a path, and the message ends with nothing
  // after the dash.
  expectFailure([&] { clo_readString(list, "par=", "command line"); },
                "-E- clo_readFile: Can't open parameter file - \n");
  // A directory can be opened for reading, but the read itself fails, hence a different message
  // from the one for a missing file.
  expectFailure([&] { clo_readFile(list, scratch.path().c_str()); },
                "-E- clo_readFile: error reading parameter file - " + scratch.path() + "\n");
}

TEST_F(CloReadTest, HelpAndVersion) {
  // Naming help or version with a false value must neither print nor end the program, also through
  // the alias h.
  for (const char *quiet : {"help=false", "help=0", "h=no", "version=off"}) {
    Args args{quiet};
    auto r = run_captured([&] { clo_readArgs(list, args.argc(), args.argv()); });
    EXPECT_TRUE(r.returned) << quiet;
    EXPECT_EQ(r.out + r.err, "") << quiet;
  }
  // The usage file describes a list with just the built-in options, so the fixture's list with its
  // extra ones would not match.
  clo_list *plain = clo_createList();
  std::string usage = read_file(SATUTIL_TEST_DATA_DIR "/clo/usage_new_list.txt");
  for (const char *ask : {"help", "-help", "--h", "help=yes"}) {
    SCOPED_TRACE(ask);
    // version=0 is passed over and help then ends the run. The last entry is an unknown option,
    // which would give status 1 if it were reached.
    Args args{"version=0", ask, "never=applied"};
    EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(plain, args.argc(), args.argv()); }), 0,
                         usage, "");
  }
  clo_deleteList(plain);
  // "1,1" parses to two values, and asking for a single boolean is then an error, not a yes.
  Args many{"help=1,1"};
  expectFailure([&] { clo_readArgs(list, many.argc(), many.argv()); },
                "-E- clo_getOptionBool: option=help count needs to be 1\n");
  // Without a version text a fixed line is printed, and the status is still 0.
  Args version{"version"};
  EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(list, version.argc(), version.argv()); }), 0,
                       "Version String not set.\n", "");
  clo_setVersion("prog 1.0");
  EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(list, version.argc(), version.argv()); }), 0,
                       "prog 1.0\n", "");
}

TEST_F(CloReadTest, DumpOptionsActAfterThePassThatReadsFiles) {
  clo_setEnableParOption(0);
  clo_list *small = clo_createList();
  clo_addOption(small, "a", CLO_DT_STRING, nullptr, "a");
  clo_setEnableParOption(1);
  // Added by hand after a, so par stands last in the listing below. It then needs the callback and
  // the list as callback data, which clo_createList sets for the built-in par.
  clo_option *par = clo_addOption(small, "par", CLO_DT_IFILE, nullptr, nullptr);
  par->callback = clo_parOptionCb;
  par->callbackData = small;
  std::string f = scratch.write("f.par", "a=2\n");
  std::string out = scratch.file("out.par"), xml = scratch.file("out.xml");
  clo_setVersion("v1");
  // The XML file is named first but written second: the order of the three dump actions does not
  // follow the arguments.
  Args args{"a=1", "dump_options_xmlfile=" + xml, "par=" + f, "dump_options",
            "dump_options_paramfile=" + out};
  // a=1 is on the command line, yet the dump shows 2 from the file. The dump acts after the pass
  // in which par read f.par, and before command line values are put back on top. After it the
  // program ends with status 0.
  EXPECT_CAPTURED_EXIT(
      run_captured([&] { clo_readArgs(small, args.argc(), args.argv()); }), 0,
      "v1\n"
      "   help (boolean) (alias=h) (default=false) (source=default)\n"
      "   version (boolean) (default=false) (source=default)\n"
      "   dump_options (boolean) (default=false) (current=true) (source=command line)\n"
      "   dump_options_paramfile (ofile) (current=" +
          out +
          ") (source=command line)\n"
          "   dump_options_xmlfile (ofile) (current=" +
          xml +
          ") (source=command line)\n"
          "   a (string) (current=2) (source=" +
          f +
          ")\n"
          "   par (ifile) (current=" +
          f +
          ") (source=command line)\n"
          "writing options param file to " +
          out +
          "\n"
          "writing options XML file to " +
          xml + "\n",
      "");
  // The parameter file leaves out the option that named it and par, while the other dump options
  // that were set are written.
  EXPECT_EQ(read_file(out), "dump_options = true\ndump_options_xmlfile = " + xml + "\na = 2\n");
  // rfind with position 0 tests for a prefix without searching the rest of the file.
  EXPECT_EQ(read_file(xml).rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", 0), 0u);
  clo_deleteList(small);
}

TEST_F(CloReadTest, DumpHandlingEdges) {
  std::string xml = scratch.file("out.xml");
  Args write{"dump_options_xmlfile=" + xml};
  // Writing a file ends the program too, even though no listing was asked for.
  EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(list, write.argc(), write.argv()); }), 0,
                       "writing options XML file to " + xml + "\n", "");
  // The directories do not exist, so opening fails. The notice on stdout comes before the attempt,
  // and the status is 1.
  std::string bad = scratch.file("no/dir/out.par");
  Args unwritable{"dump_options_paramfile=" + bad};
  EXPECT_CAPTURED_EXIT(
      run_captured([&] { clo_readArgs(list, unwritable.argc(), unwritable.argv()); }), 1,
      "writing options param file to " + bad + "\n",
      "clo_writeParameterFile - Could not open \"" + bad + "\" for writing.\n");
  // A blank separates values, so "a b" is two file names, and a single one is required.
  Args two{"dump_options_xmlfile=a b"};
  expectFailure(
      [&] { clo_readArgs(list, two.argc(), two.argv()); },
      "-E- clo_getOptionString: option=dump_options_xmlfile needs to be set with only one value\n");

  clo_setEnableDumpOptions(0);
  std::string stored = scratch.file("stored.xml");
  Args off{"dump_options_xmlfile=" + stored, "dump_options"};
  // With the switch off the dump entries are stored like other values and the call returns, so no
  // child is needed. The file must not have been filled.
  clo_readArgs(list, off.argc(), off.argv());
  EXPECT_STREQ(clo_getString(list, "dump_options_xmlfile"), stored.c_str());
  EXPECT_TRUE(read_file(stored).empty());
  clo_setEnableDumpOptions(1);

  // Zeroed by hand, so it has no built-in options. clo_readArgs asks for dump_options even when
  // there are no arguments, and ends with an error when the list lacks it.
  clo_list bare{};
  clo_insertOption(&bare, clo_createOption("x", CLO_DT_INT, nullptr, nullptr));
  Args none{};
  expectFailure([&] { clo_readArgs(&bare, none.argc(), none.argv()); },
                "-E- clo_getBool: option=dump_options not found\n");
  // bare lives on the stack, so its option and its array are released separately and not through
  // clo_deleteList.
  clo_deleteOption(bare.options[0]);
  std::free(bare.options);
}

TEST_F(CloReadTest, DumpFilesThatCannotBeWrittenEndWithStatus1) {
  // Both writers run, each reports, and the status tells a front end that
  // reads it that a file is missing or cut.
  Args full{"dump_options_paramfile=/dev/full", "dump_options_xmlfile=/dev/full"};
  // /dev/full can be opened but refuses what is written, so the messages say "Could not write" and
  // not "Could not open". The second writer runs although the first has failed.
  EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(list, full.argc(), full.argv()); }), 1,
                       "writing options param file to /dev/full\n"
                       "writing options XML file to /dev/full\n",
                       "clo_writeParameterFile - Could not write \"/dev/full\".\n"
                       "clo_writeXmlFile - Could not write \"/dev/full\".\n");
  // One failed writer is enough; the other file is still written.
  std::string xml = scratch.file("out.xml");
  Args one{"dump_options_paramfile=/dev/full", "dump_options_xmlfile=" + xml};
  EXPECT_CAPTURED_EXIT(run_captured([&] { clo_readArgs(list, one.argc(), one.argv()); }), 1,
                       "writing options param file to /dev/full\n"
                       "writing options XML file to " +
                           xml + "\n",
                       "clo_writeParameterFile - Could not write \"/dev/full\".\n");
  // The closing tag shows that the XML file was written to its end.
  EXPECT_NE(read_file(xml).find("</paramInfo>"), std::string::npos);
}

// Output on stdout that ends the program, sent to a full disk: a short text
// fails at the final flush, a long one (beyond stdio's buffer) in the writes.
TEST_F(CloReadTest, EndingOutputThatCannotBeWrittenEndsWithStatus1) {
  std::string xml = scratch.file("out.xml");
  struct Case {
    std::vector<std::string> args;
    const char *function;
  } cases[] = {
      {{"help"}, "clo_helpOptionCb"},
      {{"version"}, "clo_versionOptionCb"},
      {{"dump_options"}, "clo_readArgsPar"},
      {{"dump_options_xmlfile=" + xml}, "clo_readArgsPar"},
  };
  // The short text fits in stdio's buffer and fails when that is flushed; the one of 100000
  // characters fails earlier, while printing. Both must give the same message and status.
  for (const std::string &version : {std::string("prog 1.0"), std::string(100000, 'v')}) {
    clo_setVersion(version.c_str());
    for (const Case &c : cases) {
      SCOPED_TRACE(c.args[0] + (version.size() > 1000 ? " (long)" : " (short)"));
      auto r = run_captured([&] {
        // Done inside the child, so the test's own stdout is untouched. The captured output is
        // empty for the same reason, even for the notice about the XML file.
        satutil_test::redirect_stdout("/dev/full");
        // Built here and not with Args, as the arguments come from a vector in the table; that
        // table outlives the call, so the pointers stay good.
        std::vector<char *> argv{const_cast<char *>("prog")};
        for (const std::string &a : c.args) argv.push_back(const_cast<char *>(a.c_str()));
        clo_readArgs(list, static_cast<int>(argv.size()), argv.data());
      });
      EXPECT_CAPTURED_EXIT(
          r, 1, "", std::string("-E- ") + c.function + ": could not write to standard output\n");
    }
  }
  // The file itself was written: only stdout failed.
  EXPECT_NE(read_file(xml).find("</paramInfo>"), std::string::npos);
}

TEST_F(CloReadTest, ReadOptionsReplaysValuesAndPositionOptions) {
  clo_list *from = clo_createList();
  clo_addOption(from, "a", CLO_DT_STRING, nullptr, nullptr);
  clo_addOption(from, "n", CLO_DT_INT, "4", nullptr);
  // Exists in the source list alone. If options without a set value were replayed, this one would
  // be unknown to the target and end the program.
  clo_addOption(from, "unset", CLO_DT_INT, nullptr, nullptr);
  clo_setString(from, "a", "x y", "file.par");
  clo_setOptionString(clo_addPositionOption(from), "p0", "command line");
  // Two position options stand in the target beforehand, so the count of 1 after the call shows
  // that they were replaced and not added to.
  clo_addPositionOption(list);
  clo_addPositionOption(list);
  clo_readOptions(list, from);
  // The value arrives with its first source, not with one that names the replay.
  EXPECT_EQ(value("a"), "x y @file.par");
  // n has a default of 4 in the source list but was not set there, and defaults are not replayed.
  EXPECT_EQ(value("n"), "(unset)");
  ASSERT_EQ(clo_getPositionNumOptions(list), 1);
  EXPECT_STREQ(clo_getPositionString(list, 0), "p0");
  clo_deleteList(from);
}

TEST_F(CloReadTest, WrittenParameterFilesReadBack) {
  std::string longValue(6000, 'x');
  // Blanks at every seventh place give a writer many points to break the line. The indexes 0 and
  // 5999 = 7 * 857 are among them, so both ends are then set to a letter: blanks there would be
  // trimmed on reading.
  for (size_t i = 0; i < longValue.size(); i += 7) longValue[i] = ' ';
  longValue.front() = longValue.back() = 'e';
  struct Entry {
    const char *key;
    std::string value;
  } entries[] = {{"a", longValue},
                 {"b", "with = sign, # hash; and \"inner\" quotes"},
                 {"n", "1,2, 0x3"},
                 {"flag", "yes"}};
  for (const auto &e : entries) clo_setString(list, e.key, e.value.c_str(), "command line");
  std::string path = scratch.file("round.par");
  ASSERT_EQ(clo_writeParameterFile(list, path.c_str()), 0);
  clo_list *back = clo_createList();
  // n is read back as a string, so its text "1,2, 0x3" is compared as it was stored.
  for (const char *key : {"a", "b", "c", "d", "n"})
    clo_addOption(back, key, CLO_DT_STRING, nullptr, nullptr);
  clo_addOption(back, "flag", CLO_DT_BOOLEAN, nullptr, nullptr);
  clo_readFile(back, path.c_str());
  for (const auto &e : entries) {
    EXPECT_EQ(clo_findOption(back, e.key)->valStr, e.value) << e.key;
    EXPECT_EQ(clo_findOption(back, e.key)->source, path);
  }
  // c had no value, so it must be missing from the file; written as an empty entry it would come
  // back as "" and not as null.
  EXPECT_EQ(clo_findOption(back, "c")->valStr, nullptr);
  clo_deleteList(back);
}
