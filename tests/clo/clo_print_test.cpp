// Help, version and option listings, byte for byte.
#include <satutil/clo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clo_fixture.hpp"

using clo_test::CloTest;
using satutil_test::read_file;
using satutil_test::run_captured;

namespace {

// What fn writes on stdout, and that it writes nothing on stderr.
template <typename Fn>
std::string stdoutOf(Fn fn) {
  // A function that ends the process instead of returning fails here, even when its output is
  // right.
  auto r = run_captured(fn);
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.err, "");
  return r.out;
}

}  // namespace

TEST_F(CloTest, UsageOfANewList) {
  // The expected text is kept in a data file that the help test of clo_read_test.cpp compares with
  // as well, so a change to a built-in option's listing has to be made there.
  EXPECT_EQ(stdoutOf([&] { clo_printUsage(list); }),
            read_file(SATUTIL_TEST_DATA_DIR "/clo/usage_new_list.txt"));
}

TEST_F(CloTest, UsageWithVersionHelpTextAndHelpStrings) {
  clo_setVersion("prog 2.1");
  clo_setHelpStr("Usage: prog [options]");
  // Turned off before the list is created, so that it holds five built-in options, the number the
  // loop below runs over.
  clo_setEnableParOption(0);
  clo_list *small = clo_createList();
  for (int i = 0; i < 5; ++i) {
    // The record owns its help text as a malloc block. Setting the pointer to null after the free
    // keeps clo_deleteList from freeing it again, and takes the option out of the usage.
    std::free(small->options[i]->helpStr);
    small->options[i]->helpStr = nullptr;
  }
  clo_addOption(small, "sec", CLO_DT_HELPSTRING, nullptr, "-- a section --");
  // Neither a section without text nor, further down, an option without help such as hidden leaves
  // a line in the usage.
  clo_addOption(small, "nohelp", CLO_DT_HELPSTRING, nullptr, nullptr);
  clo_option *o = clo_addOption(small, "out", CLO_DT_OFILE, "x.txt", "output file");
  clo_addOptionAlias(o, "o");
  clo_addOptionAlias(o, "ofile");
  clo_addOption(small, "hidden", CLO_DT_INT, "1", nullptr);
  EXPECT_EQ(stdoutOf([&] { clo_printUsage(small); }),
            "prog 2.1\n"
            "Usage: prog [options]\n"
            "   -- a section --\n"
            "   out (ofile) (alias=o,ofile) (default=x.txt) = output file\n");
  // The same line as in the usage but without the newline, which the listing adds.
  EXPECT_EQ(stdoutOf([&] { clo_printOption(o); }),
            "   out (ofile) (alias=o,ofile) (default=x.txt) = output file");
  // The comma operator fixes the order: version first, then the help text.
  EXPECT_EQ(stdoutOf([] { clo_printVersion(), clo_printHelpString(); }),
            "prog 2.1\nUsage: prog [options]\n");
  clo_setHelpStr(nullptr);
  EXPECT_EQ(stdoutOf([] { clo_printHelpString(); }), "");
  clo_deleteList(small);
}

TEST_F(CloTest, ValueRenderings) {
  struct Case {
    clo_dataType type;
    const char *value;  // null: never set, no default
    const char *rendering;
  } cases[] = {
      {CLO_DT_INT, "1,2,3", "[1,2,3]"},
      {CLO_DT_INT, "5", "5"},
      {CLO_DT_INT, "0x10", "16"},
      {CLO_DT_FLOAT, "0.5", "0.500000"},
      {CLO_DT_DOUBLE, "2 -1e-7", "[2.000000,-0.000000]"},
      {CLO_DT_BOOLEAN, nullptr, "<noValue>"},
      {CLO_DT_BOOLEAN, "yes,off", "[true,false]"},
      {CLO_DT_INT64, "5000000000,7", "[5000000000,7]"},
      {CLO_DT_STRING, "a,b", "[a,b]"},
      {CLO_DT_IFILE, "f.txt", "f.txt"},
      {CLO_DT_OFILE, "", "<noValue>"},
      {CLO_DT_HELPSTRING, "a b", "[]"},
      {CLO_DT_HELPSTRING, nullptr, ""},
      {CLO_DT_POSITION, "word", "unknown type"},
      {CLO_DT_POSITION, nullptr, "unknown type"},
      {static_cast<clo_dataType>(42), "a b", "[unknown type]"},
  };
  // One value is printed bare and several go in brackets with commas. Numbers are printed from the
  // parsed value, not the text: "0x10" gives 16, and -1e-7 with six decimals gives -0.000000.
  for (const auto &c : cases) {
    // A new record for each row, so no value carries over. It belongs to no list and is deleted
    // here.
    clo_option *o = clo_createOption("k", c.type, nullptr, nullptr);
    // A null value leaves the option unset, which is not the same as setting an empty string: for
    // CLO_DT_HELPSTRING nothing is printed when unset.
    if (c.value != nullptr) clo_setOptionString(o, c.value, "t");
    EXPECT_EQ(stdoutOf([&] { clo_printOptionVal(o); }), c.rendering)
        << clo_dataTypeToString(c.type) << " " << (c.value ? c.value : "(unset)");
    clo_deleteOption(o);
  }
}

TEST_F(CloTest, PrintValsListsTheSetOptions) {
  clo_setString(list, "help", "0", "t");
  clo_addOption(list, "s", CLO_DT_STRING, "dflt", "s");
  clo_setString(list, "s", "a,b", "t");
  clo_addOption(list, "unset", CLO_DT_INT, "3", "u");
  clo_addOption(list, "sec", CLO_DT_HELPSTRING, nullptr, "section");
  clo_setString(list, "sec", "x", "t");
  // help was set to "0" and prints as false. unset has a default of 3 but was not set, and sec was
  // set but is a section heading, so neither appears.
  EXPECT_EQ(stdoutOf([&] { clo_printVals(list); }), "help=false\ns=[a,b]\n");
}

TEST_F(CloTest, SelectedKeysChooseAndOrderTheUsage) {
  clo_addOption(list, "a", CLO_DT_INT, nullptr, "first");
  clo_addOption(list, "b", CLO_DT_INT, nullptr, nullptr);
  // The null entry ends the array, which must stay alive while the library holds the pointer.
  const char *keys[] = {"b", "missing", "a", nullptr};
  clo_setSelectOptionKeys(keys);
  // Captured directly, since stdoutOf would reject the message on stderr. The missing key is
  // reported and the listing goes on to a; b is selected but has no help text, so it gives no
  // line.
  auto r = run_captured([&] { clo_printOptions(list); });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "   a (int) = first\n");
  EXPECT_EQ(r.err, "clo_printOptions - Could not find option \"missing\" in option list.\n");
}

TEST_F(CloTest, DumpLines) {
  clo_option *help = clo_findOption(list, "help");
  // Without a value that was set there is no "current" part, and the source stays "default".
  EXPECT_EQ(stdoutOf([&] { clo_dumpOption(help); }),
            "   help (boolean) (alias=h) (default=false) (source=default)");
  clo_option *n = clo_addOption(list, "n", CLO_DT_INT, "1", "a number");
  clo_setOptionString(n, "4,5", "run.par");
  EXPECT_EQ(stdoutOf([&] { clo_dumpOption(n); }),
            "   n (int) (default=1) (current=[4,5]) (source=run.par)");
  clo_setOptionString(n, "6", "command line");
  EXPECT_EQ(stdoutOf([&] { clo_dumpOption(n); }),
            "   n (int) (default=1) (current=6) (source=command line)");

  clo_setEnableParOption(0);
  clo_list *small = clo_createList();
  // The section heading and the position option are there to show that the dump leaves both out.
  clo_addOption(small, "sec", CLO_DT_HELPSTRING, nullptr, "section");
  clo_addPositionOption(small);
  clo_setVersion("v9");
  EXPECT_EQ(stdoutOf([&] { clo_dumpOptions(small); }),
            "v9\n"
            "   help (boolean) (alias=h) (default=false) (source=default)\n"
            "   version (boolean) (default=false) (source=default)\n"
            "   dump_options (boolean) (default=false) (source=default)\n"
            "   dump_options_paramfile (ofile) (source=default)\n"
            "   dump_options_xmlfile (ofile) (source=default)\n"
            "\n");
  clo_deleteList(small);
}
