// Text help: the wrapping of help texts and the layout of realistic records.
#include <satutil/argpar.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "argpar/help_text.hpp"
#include "argpar_fixture.hpp"
#include "support.hpp"

using satutil_test::stream_text;

namespace {

// One call of wrap_text: col is the column where the text starts, indent the blanks put before
// each continued line, and col_after the counter expected after the call.
struct WrapCase {
  const char *what;
  std::string text;
  int col;  // -1: no column counter
  int indent;
  std::string out;
  int col_after;
};

// A line holds 79 columns, so text that starts at column 29 has room for 50 characters. A 51st
// without a blank moves to the next line, after 12 blanks, and leaves the counter at 13. From
// column 85 there is no room, so the break comes first and "abc" ends at 12 + 3 = 15.
TEST(ArgparWrap, Cases) {
  const std::string x50(50, 'x'), x51(51, 'x');
  // The search for white space reaches one character past the room. With room 50, a blank at index
  // 51 still ends the line after 51 characters; with room 4, "aaaa   bbbb" breaks at index 5,
  // which keeps one blank and skips the rest. A blank at index 0 does not count, so " aaaaaaa" is
  // cut hard after four characters.
  const WrapCase cases[] = {
      {"exact fit", x50, 29, 12, x50, 79},
      {"one over, no white space: hard break", x51, 29, 12, x50 + "\n            x", 13},
      {"one over: break at the last blank", std::string(20, 'a') + " " + std::string(30, 'b'), 29,
       12, std::string(20, 'a') + "\n            " + std::string(30, 'b'), 42},
      {"white space just after the room", x51 + " tail", 29, 12, x51 + "\n            tail", 16},
      {"line end in the text", "short\n" + std::string(60, 'y'), 29, 12,
       "short\n\n            " + std::string(60, 'y'), 72},
      {"leading white space of the rest is skipped", "aaaa   bbbb", 75, 2, "aaaa \n  bbbb", 6},
      {"only the first character is white space", " aaaaaaa", 75, 2, " aaa\n  aaaa", 6},
      {"no counter: 79 fit", std::string(79, 'z'), -1, 0, std::string(79, 'z'), 79},
      {"no counter: 80 break", std::string(80, 'z'), -1, 4, std::string(79, 'z') + "\n    z", 5},
      {"no room left at all", "abc", 85, 12, "\n            abc", 15},
      {"three lines",
       std::string(60, 'p') + " " + std::string(60, 'q') + " " + std::string(60, 'r'), 29, 12,
       std::string(50, 'p') + "\n            " + std::string(10, 'p') + "\n            " +
           std::string(60, 'q') + "\n            " + std::string(60, 'r'),
       72},
  };
  for (const auto &c : cases) {
    FILE *f = tmpfile();
    // wrap_text moves the counter forward, so it gets a copy; the case itself stays const.
    int col = c.col;
    // A null counter means that the text starts at column 0, which is why 79 characters fit in
    // those cases.
    satutil::argpar::detail::wrap_text(f, c.text.data(), c.text.size(), c.col < 0 ? nullptr : &col,
                                       c.indent);
    EXPECT_EQ(stream_text(f), c.out) << c.what;
    if (c.col >= 0) {
      EXPECT_EQ(col, c.col_after) << c.what;
    }
    fclose(f);
  }
}

// A program record with two components: one listed under a header in group
// 2, one without header whose options join the program's own groups.
const argpar_option geo_options[] = {
    {"lat", 'L', nullptr, ARGPAR_OPT_DBL, "latitude", 0},
    {"rootonly2", 'R', nullptr, ARGPAR_OPT_ROOT_ONLY, "never listed here", 0},
    {"childonly2", 'K', nullptr, ARGPAR_OPT_CHILD_ONLY, "shown in child", 0},
    {}};
// The text begins with the vertical tab, so nothing goes before the options and "Geo notes." goes
// to the end, as a paragraph after the program's own closing text.
argpar geo = {geo_options, nullptr, nullptr, "\vGeo notes.", nullptr, nullptr, 0, nullptr};

// The two long names lie on either side of the limit. Descriptions start at column 29.
// "calibration_table_file=PATH" with its indent takes 2 + 22 + 1 + 4 = 29 columns, so its
// description moves to a new line at column 12; the name one letter shorter ends at 28 and keeps
// its description beside it.
const argpar_option calib_options[] = {
    {"gain", 'g', nullptr, ARGPAR_OPT_DBL, "calibration gain", 0},
    {"calibration_table_file", 't', "PATH", 0, "table", 0},
    {"calibration_table_fil", 'u', "PATH", 0, "table", 0},
    {}};
// The argument text of a component is added to the usage line, which gives "INPUT [CAL]".
argpar calib = {calib_options, nullptr, "[CAL]", nullptr, nullptr, nullptr, 0, nullptr};

// calib stands second but prints first: its options belong to the program's first group, while
// geo's group 2 follows the "Output" group.
const argpar_child program_children[] = {
    {&geo, 0, "Geolocation options:", 2}, {&calib, 0, nullptr, 0}, {}};

// Each visibility flag has a row here. secret is hidden, childonly is dropped because this record
// is the root, and never carries both restrictions, so it would show in neither place. verbose has
// group -1 and lands behind everything else, even geo's listing.
const argpar_option program_options[] = {
    {"infile", 1, "FILE", 0, "input file", 0},
    {"count", 'c', nullptr, ARGPAR_OPT_INT, "number of items", 0},
    {"c", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"secret", 's', nullptr, ARGPAR_OPT_HIDDEN, "hidden", 0},
    {"mode", 'm', "MODE", 0, "processing mode", 0},
    {"fast", 0, nullptr, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "quick pass", 0},
    {nullptr, 0, nullptr, 0, "Output", 0},
    {"outfile", 'o', "FILE", 0, "output file", 0},
    {"rootonly", 'r', nullptr, ARGPAR_OPT_ROOT_ONLY, "root only", 0},
    {"childonly", 'k', nullptr, ARGPAR_OPT_CHILD_ONLY, "child only", 0},
    {"never", 'n', nullptr, ARGPAR_OPT_ROOT_ONLY | ARGPAR_OPT_CHILD_ONLY, "never", 0},
    {nullptr, 0, nullptr, ARGPAR_OPT_DOC, "A paragraph.", 0},
    {"verbose", 'V', nullptr, 0, "talk more", -1},
    {}};
// The text before the vertical tab goes under the usage line, the text after it behind the
// options. The latter is printed because this record has children.
argpar program = {program_options,  nullptr, "INPUT", "Processes things.\vSee the manual.",
                  program_children, nullptr, 0,       nullptr};

// Compared character by character, so blanks count: option names are indented by two, aliases by
// four, values by eight, and group headers by one. Options without an argument text or a type flag
// show "ARG".
const char program_help[] =
    "Usage: prog INPUT [CAL]\n"
    "Processes things.\n"
    "\n"
    "  infile=FILE                input file\n"
    "  count=INT                  number of items\n"
    "    c                        Alias for 'count'\n"
    "  mode=MODE                  processing mode\n"
    "        fast                 quick pass\n"
    "  gain=DBL                   calibration gain\n"
    "  calibration_table_file=PATH\n"
    "            table\n"
    "  calibration_table_fil=PATH table\n"
    "\n"
    " Output\n"
    "  outfile=FILE               output file\n"
    "  rootonly=ARG               root only\n"
    "\n"
    "  A paragraph.\n"
    "\n"
    " Geolocation options:\n"
    "  lat=DBL                    latitude\n"
    "  childonly2=ARG             shown in child\n"
    "\n"
    "  verbose=ARG                talk more\n"
    "\n"
    "See the manual.\n"
    "\n"
    "Geo notes.\n";

using ArgparTextHelp = ArgparFixture;

TEST_F(ArgparTextHelp, ProgramWithTwoComponents) {
  FILE *f = tmpfile();
  EXPECT_EQ(argpar_help(&program, f, 0, "prog"), 0);
  EXPECT_EQ(stream_text(f), program_help);
  EXPECT_STREQ(argpar_program_name, "prog");
  // The call leaves f in argpar_ostream. f is closed next, and TearDown clears the pointer before
  // another test can use it.
  EXPECT_EQ(argpar_ostream, f);
  fclose(f);
}

TEST_F(ArgparTextHelp, NullStreamMeansStandardErrorAndStaysSo) {
  static const argpar_option rows[] = {{"infile", 1, "FILE", 0, "input file", 0}, {}};
  static argpar rec = {rows, nullptr, nullptr, "Reads.", nullptr, nullptr, 0, nullptr};
  auto r = satutil_test::run_captured([] {
    argpar_ostream = nullptr;
    argpar_program_name = nullptr;
    // Takes neither a stream nor a name, so both come from the globals. With both null, the text
    // goes to stderr and the name is "<cmd>".
    argpar_usage_default(&rec);
    std::printf("%d", argpar_ostream == stderr);
  });
  EXPECT_EQ(r.out, "1");
  EXPECT_EQ(r.err, "Usage: <cmd>\nReads.\n\n  infile=FILE                input file\n");
}

// Negative groups come after all others, lowest first; a header row in a
// negative group moves further down; a root without children prints no
// text after the vertical tab; NO_GAP joins paragraphs.
TEST_F(ArgparTextHelp, GroupOrderAndParagraphs) {
  // Group 0 means the group of the row before. The header after minus2 moves from -2 to -3, and
  // minus3 stays there with it. zero follows rows of group 1, so despite its name it is listed in
  // group 1, after one. Paragraphs are printed after the options of their group, although here
  // they stand between one and zero.
  static const argpar_option rows[] = {
      {"minus2", 1, nullptr, 0, "m2", -2},
      {nullptr, 0, nullptr, 0, "Minus three", 0},
      {"minus3", 2, nullptr, 0, "m3", 0},
      {"one", 3, nullptr, 0, "first", 1},
      {nullptr, 0, nullptr, ARGPAR_OPT_DOC | ARGPAR_OPT_NO_GAP, "Joined", 0},
      {nullptr, 0, nullptr, ARGPAR_OPT_DOC, "paragraphs.", 0},
      {"zero", 4, nullptr, 0, "zeroth", 0},
      {"plain", 5, nullptr, ARGPAR_OPT_DOC, nullptr, 0},
      {}};
  static argpar rec = {rows, nullptr, nullptr, "Before.\vAfter.", nullptr, nullptr, 0, nullptr};
  FILE *f = tmpfile();
  EXPECT_EQ(argpar_help(&rec, f, 0, "p"), 0);
  // plain is a documentation row, so no "=ARG" follows its name. Group -3 comes before -2.
  EXPECT_EQ(stream_text(f),
            "Usage: p\n"
            "Before.\n"
            "\n"
            "  one=ARG                    first\n"
            "  zero=ARG                   zeroth\n"
            "  plain\n"
            "\n"
            "  Joined\n"
            "  paragraphs.\n"
            "\n"
            " Minus three\n"
            "  minus3=ARG                 m3\n"
            "\n"
            "  minus2=ARG                 m2\n");
  fclose(f);
}

// A child without header passes its children through: a headed grandchild
// gets its own listing, which takes in its own header-less children.
TEST_F(ArgparTextHelp, HeadedGrandchildUnderAHeaderlessChild) {
  // The records are built from the leaf up, because each child table needs the address of a record
  // that already exists. The chain is r, a, b, c, and b is the one with a header.
  static const argpar_option c_rows[] = {{"c", 4, nullptr, 0, "c opt", 0}, {}};
  static argpar c = {c_rows, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  static const argpar_child b_kids[] = {{&c, 0, nullptr, 0}, {}};
  static const argpar_option b_rows[] = {{"b", 3, nullptr, 0, "b opt", 0}, {}};
  static argpar b = {b_rows, nullptr, nullptr, nullptr, b_kids, nullptr, 0, nullptr};
  static const argpar_child a_kids[] = {{&b, 0, "B options:", 0}, {}};
  static const argpar_option a_rows[] = {{"a", 2, nullptr, 0, "a opt", 0}, {}};
  static argpar a = {a_rows, nullptr, nullptr, nullptr, a_kids, nullptr, 0, nullptr};
  static const argpar_child r_kids[] = {{&a, 0, nullptr, 0}, {}};
  static const argpar_option r_rows[] = {{"r", 1, nullptr, 0, "root opt", 0}, {}};
  static argpar r = {r_rows, nullptr, nullptr, nullptr, r_kids, nullptr, 0, nullptr};
  FILE *f = tmpfile();
  EXPECT_EQ(argpar_help(&r, f, 0, "p"), 0);
  // a joins the root's options because it has no header. c joins the listing of b, its nearest
  // headed ancestor, and not that of the root.
  EXPECT_EQ(stream_text(f),
            "Usage: p\n"
            "\n"
            "  r=ARG                      root opt\n"
            "  a=ARG                      a opt\n"
            "\n"
            " B options:\n"
            "  b=ARG                      b opt\n"
            "  c=ARG                      c opt\n");
  fclose(f);
}

// The filter rewrites an option's text (the printer frees the answer),
// suppresses headers, passes the rest and adds an extra text at the end.
char *rewriting_filter(int key, const char *text, void *input) {
  // The help functions have no parser input to pass on, so a filter must cope with null.
  EXPECT_EQ(input, nullptr);
  // The filter gets the option's own key here, so option keys must not collide with the
  // ARGPAR_HELP_ values.
  if (key == 'c') return strdup("rewritten");
  if (key == ARGPAR_HELP_HEADER) return nullptr;
  if (key == ARGPAR_HELP_EXTRA) return strdup("Report bugs to the team.");
  // Unlike the JSON help, the text help uses this answer: "FILES..." replaces the record's "ARGS"
  // in the usage line.
  if (key == ARGPAR_HELP_ARGS_DOC) return strdup("FILES...");
  // The same pointer means no change. The texts in the rows are literals, not heap memory, so a
  // replacement has to be a new string.
  return const_cast<char *>(text);
}

TEST_F(ArgparTextHelp, HelpFilter) {
  static const argpar_option rows[] = {{"count", 'c', nullptr, ARGPAR_OPT_INT, "number", 0},
                                       {nullptr, 0, nullptr, 0, "Hidden header", 0},
                                       {"kept", 'k', nullptr, 0, "kept text", 0},
                                       {}};
  static argpar rec = {rows, nullptr, "ARGS", "Pre", nullptr, rewriting_filter, 0, nullptr};
  FILE *f = tmpfile();
  EXPECT_EQ(argpar_help(&rec, f, 0, "p"), 0);
  // Suppressing the header removes its text but not its line: a single blank remains between the
  // groups. "Pre" passes through unchanged.
  EXPECT_EQ(stream_text(f),
            "Usage: p FILES...\n"
            "Pre\n"
            "\n"
            "  count=INT                  rewritten\n"
            "\n"
            " \n"
            "  kept=ARG                   kept text\n"
            "\n"
            "Report bugs to the team.\n");
  fclose(f);
}

}  // namespace
