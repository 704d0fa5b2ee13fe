// Parameter-file and ParamInfo XML writers, the tag writers and the program
// metadata.
#include <satutil/clo.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "clo_fixture.hpp"

using clo_test::CloTest;
using satutil_test::read_file;
using satutil_test::run_captured;
using satutil_test::stream_text;

namespace {

// This text stops inside programMetaData, which it leaves open: entries made with
// clo_addXmlProgramMetadata follow next, and the expected text that is appended must close the
// element.
const std::string xmlHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<paramInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "            xsi:noNamespaceSchemaLocation=\"http://" SATUTIL_SCHEMA_HOST
    "/software/schemas/ParamInfo-1.0.xsd\">\n"
    "    <programMetaData>\n"
    "        <hasParFile>true</hasParFile>\n"
    "        <parFileOptionName>par</parFileOptionName>\n";

// The tag writers take an open stream, so a temporary file stands between them and the returned
// text. The unique_ptr closes that file, and so removes it, after stream_text has read it.
std::string tagText(int level, const char *name, const char *text) {
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::tmpfile(), std::fclose);
  clo_writeXmlTag(file.get(), level, name, text);
  return stream_text(file.get());
}

// Sets par without reading the file it names.
void setParQuietly(clo_list *list, const char *value) {
  clo_option *par = clo_findOption(list, "par");
  // Cleared before the value is set, because setting par is what would start the read.
  par->readParFile = 0;
  clo_setOptionString(par, value, "command line");
}

}  // namespace

TEST(CloXmlTags, EscapingAndIndentation) {
  // Each level indents by four spaces, and null and empty text both give the empty element. An
  // ampersand or angle bracket moves the whole text into CDATA, while quotes, tabs and a bare "]]"
  // stay plain. A "]]>" would end a CDATA section early, so it is cut after the brackets: "]]"
  // closes one section and ">" opens the next. The \xe9 bytes go out unchanged, as a single byte
  // per character fits the ISO-8859-1 declaration.
  struct Case {
    int level;
    const char *text, *written;
  } cases[] = {
      {0, "plain", "<t>plain</t>\n"},
      {2, "plain", "        <t>plain</t>\n"},
      {1, nullptr, "    <t/>\n"},
      {0, "", "<t/>\n"},
      {0, "a&b", "<t><![CDATA[a&b]]></t>\n"},
      {0, "<x>", "<t><![CDATA[<x>]]></t>\n"},
      {0, "]]>", "<t><![CDATA[]]]]><![CDATA[>]]></t>\n"},
      {0, "a]]>b]]>&", "<t><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>&]]></t>\n"},
      {0, "]]x", "<t>]]x</t>\n"},
      {0, "\"quotes\" 'and' \t tabs", "<t>\"quotes\" 'and' \t tabs</t>\n"},
      {0, "\xe9t\xe9", "<t>\xe9t\xe9</t>\n"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tagText(c.level, "t", c.text), c.written) << (c.text ? c.text : "(null)");
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::tmpfile(), std::fclose);
  // Start and end tags take their own level and each ends its line: level 3 gives twelve spaces,
  // level 0 none.
  clo_writeXmlStartTag(file.get(), 3, "a");
  clo_writeXmlEndTag(file.get(), 0, "a");
  EXPECT_EQ(stream_text(file.get()), "            <a>\n</a>\n");
}

TEST_F(CloTest, ParameterFileHoldsTheSetOptions) {
  std::string path = scratch.file("out.par");
  // No option has been set yet, so the result is an empty text and still a success.
  EXPECT_EQ(clo_writeParameterFile(list, path.c_str()), 0);
  EXPECT_EQ(read_file(path), "");

  // The default 3 does not count as a set value. After this n reaches the file only because it is
  // set to 5 below, and s stays out until it is given a value.
  clo_addOption(list, "n", CLO_DT_INT, "3", "a number");
  clo_addOption(list, "s", CLO_DT_STRING, nullptr, "a text");
  // Both par and dump_options_paramfile are set here, yet neither appears in the expected file.
  setParQuietly(list, "in.par");
  clo_setString(list, "dump_options_paramfile", "x.par", "command line");
  clo_setString(list, "n", "5", "command line");
  EXPECT_EQ(clo_writeParameterFile(list, path.c_str()), 0);
  EXPECT_EQ(read_file(path), "n = 5\n");

  // The leading blanks and the quotes are gone in the written line, which reads s = a, b. The
  // comma inside the quotes is kept.
  clo_setString(list, "s", "  \"a, b\"", "f");
  // Set last but expected first: the order of the lines does not follow the order in which options
  // were set.
  clo_setString(list, "help", "no", "f");
  clo_writeParameterFile(list, path.c_str());
  EXPECT_EQ(read_file(path), "help = no\nn = 5\ns = a, b\n");

  // With a selection the file follows the order of the keys, so s now comes before n. The set
  // option help drops out because it is not named, and par stays out although it is.
  const char *keys[] = {"s", "gone", "n", "par", nullptr};
  clo_setSelectOptionKeys(keys);
  // An unknown key is reported on stderr and skipped. It does not turn the result into a failure,
  // and the keys after it are still written.
  auto r = run_captured([&] { EXPECT_EQ(clo_writeParameterFile(list, path.c_str()), 0); });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "clo_writeParameterFile - Could not find option \"gone\" in option list.\n");
  EXPECT_EQ(read_file(path), "s = a, b\nn = 5\n");
}

TEST_F(CloTest, WritersReportFilesThatCannotBeOpened) {
  // The parent directories do not exist, so the open itself fails. Both writers must then return
  // -1 and name the path, each under its own function name.
  std::string path = scratch.file("no/such/dir/out");
  auto r = run_captured([&] {
    EXPECT_EQ(clo_writeParameterFile(list, path.c_str()), -1);
    EXPECT_EQ(clo_writeXmlFile(list, path.c_str()), -1);
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "clo_writeParameterFile - Could not open \"" + path + "\" for writing.\n" +
                       "clo_writeXmlFile - Could not open \"" + path + "\" for writing.\n");
}

// A full disk: a small document waits in stdio's buffer and fails only at
// the close, a large one fails in the writes already.
TEST_F(CloTest, WritersReportOutputThatDidNotReachTheFile) {
  clo_addOption(list, "s", CLO_DT_STRING, nullptr, "text");
  // /dev/full can be opened, but data written to it is refused for lack of space. The expected
  // message is therefore "Could not write" and not "Could not open", for both sizes.
  for (size_t size : {size_t{10}, size_t{200000}}) {
    SCOPED_TRACE(size);
    clo_setString(list, "s", std::string(size, 'x').c_str(), "command line");
    auto r = run_captured([&] {
      int paramFile = clo_writeParameterFile(list, "/dev/full");
      int xmlFile = clo_writeXmlFile(list, "/dev/full");
      // Printing the two results puts them into the captured output, so a single comparison checks
      // both and also shows that the writers print nothing to stdout.
      std::printf("%d %d", paramFile, xmlFile);
    });
    EXPECT_TRUE(r.returned);
    EXPECT_EQ(r.out, "-1 -1");
    EXPECT_EQ(r.err,
              "clo_writeParameterFile - Could not write \"/dev/full\".\n"
              "clo_writeXmlFile - Could not write \"/dev/full\".\n");
  }
}

TEST_F(CloTest, ParamInfoDocument) {
  // Default, value and source are made to differ (5, then 7 from run.par), so a mix-up between the
  // three elements would show.
  clo_option *n = clo_addOption(list, "n", CLO_DT_INT, "5", "a number");
  clo_addOptionAlias(n, "num");
  clo_addOptionAlias(n, "count");
  clo_setOptionString(n, "7", "run.par");
  // The null default leaves out the default element, while the unset value is still written as an
  // empty one with the source "default".
  clo_addOption(list, "mode", CLO_DT_STRING, nullptr,
                "output format\n   hdf: the default format\n   txt: plain text");
  // A help string is no real option: though selected below, it gets no option element, and no
  // message either.
  clo_addOption(list, "sec", CLO_DT_HELPSTRING, nullptr, "a section");
  // The position option is written after the selected ones without being named in the keys. It
  // carries position 0, where named options carry -1.
  clo_setOptionString(clo_addPositionOption(list), "in.dat", "command line");
  clo_addXmlProgramMetadata("build", "5");
  clo_addXmlProgramMetadata("progName", "a&b");
  // The order n, mode in the document comes from this array. The unknown key "missing" costs one
  // line on stderr, and the call still returns 0.
  const char *keys[] = {"n", "sec", "missing", "mode", nullptr};
  clo_setSelectOptionKeys(keys);
  std::string path = scratch.file("out.xml");
  auto r = run_captured([&] { EXPECT_EQ(clo_writeXmlFile(list, path.c_str()), 0); });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "clo_writeXmlFile - Could not find option \"missing\" in option list.\n");
  EXPECT_EQ(read_file(path),
            xmlHead +
                "        <build>5</build>\n"
                "        <progName><![CDATA[a&b]]></progName>\n"
                "    </programMetaData>\n"
                "    <options>\n"
                "        <option type=\"int\">\n"
                "            <name>n</name>\n"
                "            <value>7</value>\n"
                "            <default>5</default>\n"
                "            <source>run.par</source>\n"
                "            <aliases>\n"
                "                <alias>num</alias>\n"
                "                <alias>count</alias>\n"
                "            </aliases>\n"
                "            <description>a number</description>\n"
                "            <position>-1</position>\n"
                "        </option>\n"
                "        <option type=\"string\">\n"
                "            <name>mode</name>\n"
                "            <value/>\n"
                "            <source>default</source>\n"
                "            <validValues>\n"
                "                <validValue>\n"
                "                    <value>hdf</value>\n"
                "                    <description>the default format</description>\n"
                "                </validValue>\n"
                "                <validValue>\n"
                "                    <value>txt</value>\n"
                "                    <description>plain text</description>\n"
                "                </validValue>\n"
                "            </validValues>\n"
                "            <description>output format</description>\n"
                "            <position>-1</position>\n"
                "        </option>\n"
                "        <option type=\"position\">\n"
                "            <name>pos</name>\n"
                "            <value>in.dat</value>\n"
                "            <source>command line</source>\n"
                "            <description>position parameter</description>\n"
                "            <position>0</position>\n"
                "        </option>\n"
                "    </options>\n"
                "</paramInfo>\n");

  // The metadata and the selection belong to no list, so they stay in force until reset. With both
  // cleared, the built-in options appear again, while the text of the help string still does not.
  clo_clearXmlProgramMetadata();
  clo_setSelectOptionKeys(nullptr);
  clo_writeXmlFile(list, path.c_str());
  std::string text = read_file(path);
  EXPECT_EQ(text.find("<build>"), std::string::npos);
  EXPECT_NE(text.find("<name>dump_options_xmlfile</name>"), std::string::npos);
  EXPECT_EQ(text.find("a section"), std::string::npos);
}

// The part of an option element between its source and its position: the
// valid values and the description made from the help text.
TEST_F(CloTest, HelpTextSplitsIntoDescriptionAndValidValues) {
  // Builds the expected block without any escaping, which is why the case with an ampersand spells
  // out its block in full.
  auto vv = [](const char *name, const char *description) {
    return std::string("                <validValue>\n                    <value>") + name +
           "</value>\n                    <description>" + description +
           "</description>\n                </validValue>\n";
  };
  const std::string open = "            <validValues>\n";
  const std::string close = "            </validValues>\n";
  auto desc = [](const char *text) {
    return std::string("            <description>") + text + "</description>\n";
  };
  // A line of the form "word: text" starts a valid value. The name must be a single word and text
  // must follow, so "two words: not a value" and "name:" remain description. Leading colons are
  // skipped, and a further colon ends the text: "a:b:c" gives a with b. Other lines join what came
  // before with one blank, so "more about a" extends value a, while "intro", ahead of the first
  // value, becomes the description. The description element is written even when empty.
  struct Case {
    const char *help;
    std::string part;
  } cases[] = {
      {nullptr, "            <description/>\n"},
      {"just text", desc("just text")},
      {"single: one value",
       open + vv("single", "one value") + close + "            <description/>\n"},
      {"line one\n   line two  ", desc("line one line two")},
      {"intro\n  a: first\n  more about a\n  b: second",
       open + vv("a", "first more about a") + vv("b", "second") + close + desc("intro")},
      {"::lead: x", open + vv("lead", "x") + close + "            <description/>\n"},
      {"two words: not a value", desc("two words: not a value")},
      {"name:", desc("name:")},
      {"a:b:c", open + vv("a", "b") + close + "            <description/>\n"},
      {"a::b", open + vv("a", "b") + close + "            <description/>\n"},
      {"\n\nx\n\n", desc("x")},
      {"time 12:30", desc("time 12:30")},
      {"k: a & b", open +
                       "                <validValue>\n                    <value>k</value>\n"
                       "                    <description><![CDATA[a & b]]></description>\n"
                       "                </validValue>\n" +
                       close + "            <description/>\n"},
  };
  std::string path = scratch.file("h.xml");
  const char *keys[] = {"o", nullptr};
  // With o as the only selected option, its source element is the first in the file, which the
  // search below relies on.
  clo_setSelectOptionKeys(keys);
  clo_setEnableParOption(0);
  for (const auto &c : cases) {
    // Every case adds an option named o with another help text, so each needs a list of its own.
    clo_list *one = clo_createList();
    clo_addOption(one, "o", CLO_DT_STRING, nullptr, c.help);
    clo_writeXmlFile(one, path.c_str());
    clo_deleteList(one);
    std::string text = read_file(path);
    // The slice starts right after the source line and ends before the indentation of the position
    // line, so it holds whole lines, just as c.part does.
    const std::string from = "<source>default</source>\n", to = "            <position>";
    size_t begin = text.find(from) + from.size();
    EXPECT_EQ(text.substr(begin, text.find(to) - begin), c.part) << (c.help ? c.help : "(null)");
  }
}

TEST_F(CloTest, ValueAndDefaultElements) {
  // A null default writes no default element: the text searched for has source directly after
  // value. An empty default, as for emptyDefault, is written as an empty element.
  clo_addOption(list, "amp", CLO_DT_STRING, nullptr, nullptr);
  clo_setString(list, "amp", "x&y", "t");
  clo_addOption(list, "emptyDefault", CLO_DT_STRING, "", nullptr);
  clo_addOption(list, "emptyValue", CLO_DT_STRING, "d", nullptr);
  // Setting an empty text counts as a value, so the option must not fall back to its default d.
  clo_setString(list, "emptyValue", "", "t");
  const char *keys[] = {"amp", "emptyDefault", "emptyValue", nullptr};
  clo_setSelectOptionKeys(keys);
  std::string path = scratch.file("v.xml");
  clo_writeXmlFile(list, path.c_str());
  std::string text = read_file(path);
  EXPECT_NE(text.find("<name>amp</name>\n            <value><![CDATA[x&y]]></value>\n            "
                      "<source>t</source>"),
            std::string::npos);
  EXPECT_NE(text.find("<name>emptyDefault</name>\n            <value/>\n            <default/>\n"),
            std::string::npos);
  EXPECT_NE(
      text.find(
          "<name>emptyValue</name>\n            <value/>\n            <default>d</default>\n"),
      std::string::npos);
}

#ifdef SATUTIL_XMLLINT
namespace {

// Runs the command through the shell and collects its stdout up to the end of the pipe. The status
// comes from pclose, which waits for the command, and is 0 when it exits with 0.
std::string commandOutput(const std::string &command, int *status) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  // Some xmllint versions end an --xpath result with a newline.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

TEST_F(CloTest, AwkwardTextsGiveAWellFormedDocument) {
  // Markup characters and "]]>" go into every place that takes free text: default, help, valid
  // values, alias, value, source, position value and metadata.
  clo_option *w =
      clo_addOption(list, "w", CLO_DT_STRING, "<d&>", "a <b> & c]]>\n  v1: x]]>y\n  v2: <z>");
  clo_addOptionAlias(w, "w&");
  clo_setString(list, "w", "a]]>b&c]]", "f&g.par");
  clo_addOption(list, "plain", CLO_DT_INT, "1", "quote \" and apostrophe '");
  clo_setOptionString(clo_addPositionOption(list), "p<1>", "command line");
  clo_addXmlProgramMetadata("progName", "x]]>&<y");
  std::string path = scratch.file("awkward.xml");
  ASSERT_EQ(clo_writeXmlFile(list, path.c_str()), 0);
  int status = -1;
  // With --noout xmllint prints only its complaints. Merging stderr into the output makes them
  // part of the failure message, and a well-formed document gives an empty text.
  std::string out = commandOutput(SATUTIL_XMLLINT " --noout '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");
  // The split CDATA sections read back as the original text.
  out = commandOutput(
      SATUTIL_XMLLINT " --xpath \"string(//option[name='w']/value)\" '" + path + "'", &status);
  EXPECT_EQ(out, "a]]>b&c]]");
  // The metadata takes the same way through the CDATA split as the option values, so it is read
  // back as well.
  out = commandOutput(SATUTIL_XMLLINT " --xpath \"string(//progName)\" '" + path + "'", &status);
  EXPECT_EQ(out, "x]]>&<y");
  out = commandOutput(
      SATUTIL_XMLLINT " --xpath \"string(//validValue[2]/description)\" '" + path + "'", &status);
  EXPECT_EQ(out, "<z>");
}
#endif
