// The chain, the driver and the built-in parsers, through a program record
// with two component children, each with its own options and callback.
#include <satutil/argpar.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "argpar_fixture.hpp"
#include "support.hpp"

using satutil_test::run_captured;
using satutil_test::stream_text;

namespace {

// Everything the callbacks saw, one line per call.
std::vector<std::string> g_log;

// Keys without a name become their character when printable (32 to 126), so 'L' is logged as "L",
// and otherwise their decimal number. The expected logs below depend on these exact spellings.
std::string key_name(int key) {
  switch (key) {
    case ARGPAR_KEY_ARG: return "ARG";
    case ARGPAR_KEY_END: return "END";
    case ARGPAR_KEY_INIT: return "INIT";
    case ARGPAR_KEY_FINI: return "FINI";
    case ARGPAR_KEY_SUCCESS: return "SUCCESS";
    case ARGPAR_KEY_ERROR: return "ERROR";
    case ARGPAR_KEY_NO_ARGS: return "NO_ARGS";
    case ARGPAR_KEY_PARAM: return "PARAM";
    default: return key >= 32 && key < 127 ? std::string(1, char(key)) : std::to_string(key);
  }
}

// Builds one log line as who:KEY=arg, with #index for positional arguments and (name/given) for
// options. The name is that of the real row and given is the spelling on the command line, so
// latitude=45.5 becomes "geo:L=45.5 (lat/latitude)". Each component callback calls this before
// acting, so refused keys are logged as well.
void note(const char *who, int key, const char *arg, const argpar_state *st) {
  std::string line = std::string(who) + ":" + key_name(key);
  if (arg != nullptr) line += "=" + std::string(arg);
  if (key == ARGPAR_KEY_ARG) line += "#" + std::to_string(st->arg_num);
  // ARGPAR_KEY_PARAM gets the suffix even when a name is null, hence the "-" fallbacks; building a
  // string from a null pointer would be undefined behaviour.
  if (key == ARGPAR_KEY_PARAM || (key > 0 && st->opt_name != nullptr))
    line += std::string(" (") + (st->opt_name ? st->opt_name : "-") + "/" +
            (st->opt_given ? st->opt_given : "-") +
            (st->parfile ? " in " + std::string(st->parfile) : "") + ")";
  g_log.push_back(line);
}

struct GeoConfig {
  double lat = 0;
  // Starts at -1 so that a test can tell a callback that never ran from a conversion that reported
  // 0 for success.
  int lat_errno = -1;
  std::string interp;
};
struct CalConfig {
  long gain = 0;
  int gain_errno = -1;
  std::string table;
};
struct AppConfig {
  GeoConfig geo;
  CalConfig cal;
  std::string infile;
  std::vector<std::string> args;
  int init_result = 0;  // what the program's callback answers to ARGPAR_KEY_INIT
  // Returned by the program's callback for infile, after the value has been stored.
  int option_result = 0;
};

// Takes the number from the parser's conversion in value_dbl, together with its error code, and
// leaves the text in arg alone. Everything else, opening and closing notices included, is answered
// with ARGPAR_ERR_UNKNOWN; for a notice this does not fail the parse, and a positional argument is
// left to the program's callback.
int geo_parser(int key, char *arg, argpar_state *st) {
  note("geo", key, arg, st);
  auto *cfg = static_cast<GeoConfig *>(st->input);
  switch (key) {
    case 'L':
      cfg->lat = st->value_dbl;
      cfg->lat_errno = st->value_dbl_errno;
      return 0;
    case 'I': cfg->interp = arg; return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

int cal_parser(int key, char *arg, argpar_state *st) {
  note("cal", key, arg, st);
  auto *cfg = static_cast<CalConfig *>(st->input);
  switch (key) {
    case 'g':
      cfg->gain = st->value_int;
      cfg->gain_errno = st->value_int_errno;
      return 0;
    case 't': cfg->table = arg; return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

// The root callback, and the one component here that takes positional arguments.
int app_parser(int key, char *arg, argpar_state *st) {
  note("app", key, arg, st);
  auto *cfg = static_cast<AppConfig *>(st->input);
  switch (key) {
    case ARGPAR_KEY_INIT:
      // Slot numbers follow the order of app_children: 0 is geo, 1 is cal. The children cast their
      // input without a check, so reordering one list without the other would make them write
      // through the wrong type. The slots are filled before init_result is returned, whatever its
      // value.
      st->child_inputs[0] = &cfg->geo;
      st->child_inputs[1] = &cfg->cal;
      return cfg->init_result;
    case 'i': cfg->infile = arg; return cfg->option_result;
    case ARGPAR_KEY_ARG: cfg->args.push_back(arg); return 0;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

// An alias row belongs to the option above it and carries no key of its own: the callback receives
// 'L' for both spellings. The empty row ends the table.
const argpar_option geo_options[] = {
    {"lat", 'L', nullptr, ARGPAR_OPT_DBL, "latitude", 0},
    {"latitude", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"interp", 'I', "METHOD", ARGPAR_OPT_CHILD_ONLY, "interpolation", 0},
    {}};
argpar geo = {geo_options, geo_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

// The ARGPAR_OPT_INT row makes the parser fill value_int and value_int_errno, which cal_parser
// reads. The doc row sits between gain and its alias so that the alias lookup has to step over it.
const argpar_option cal_options[] = {
    {"gain", 'g', nullptr, ARGPAR_OPT_INT, "gain", 0},
    {"modes", 0, nullptr, ARGPAR_OPT_DOC, nullptr, 0},
    {"g", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},  // after a doc row: still an alias of gain
    {"table", 't', "FILE", ARGPAR_OPT_ROOT_ONLY, "only for a program of its own", 0},
    {}};
argpar cal = {cal_options, cal_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

// The order matters to the expected logs: opening notices go to geo and then cal, closing ones run
// the other way. The empty entry ends the list.
const argpar_child app_children[] = {{&geo, 0, "Geolocation", 0}, {&cal, 0, nullptr, 0}, {}};
const argpar_option app_options[] = {{"infile", 'i', "FILE", 0, "input file", 0}, {}};
argpar app = {app_options,  app_parser, "ARGS...", "An application.",
              app_children, nullptr,    0,         nullptr};

// argv as a program gets it: writable strings.
struct Args {
  // ptrs points into these strings, so they must not be resized or reallocated once the
  // constructor has run. Moving an Args keeps the pointers good, because the vector hands over its
  // buffer with the strings in place; a copy would still point into the source's strings.
  std::vector<std::string> storage;
  std::vector<char *> ptrs;
  explicit Args(std::vector<std::string> words) : storage(std::move(words)) {
    for (auto &s : storage) ptrs.push_back(s.data());
    // The closing null of a C argv; argc() counts the words alone.
    ptrs.push_back(nullptr);
  }
  int argc() const { return int(storage.size()); }
  char **argv() { return ptrs.data(); }
};

// The parse tests share one global program record, app, and one global log, so the fixture resets
// the log and cleans the record around each test. ScratchDir supplies write() for the parameter
// file used further down.
class ArgparParse : public ArgparFixture, public satutil_test::ScratchDir {
 protected:
  void SetUp() override {
    ArgparFixture::SetUp();
    g_log.clear();
    // Messages go to a temporary file that a test can read back with stream_text. Tests that want
    // standard error instead set argpar_ostream to null.
    out = tmpfile();
    argpar_ostream = out;
  }
  void TearDown() override {
    argpar_clean(&app);
    // Closes the fixture's own handle rather than argpar_ostream, which several tests point
    // elsewhere.
    fclose(out);
    ArgparFixture::TearDown();
  }
  // Runs the words through app with cfg as the root input. The words stay in the member args, so a
  // test can look at them after the call; cfg is not reset here, so loops over several cases have
  // to do that themselves.
  int parse(std::vector<std::string> words, unsigned flags = 0, int *end = nullptr) {
    args = Args(std::move(words));
    return argpar_parse_args(&app, args.argc(), args.argv(), flags, end, &cfg);
  }
  FILE *out = nullptr;
  AppConfig cfg;
  Args args{{}};
};

// One command line covers the main rules. The blank before latitude is ignored, 0x10 is read as
// hexadecimal 16, and interp is split at its first '=' only. After "--" even g=9, which matches an
// alias of gain, is positional, and "--" itself is not delivered.
TEST_F(ArgparParse, ItemsReachTheirComponentsAndTheNoticesFollowInOrder) {
  ASSERT_EQ(parse({"/usr/bin/app", "infile=in.dat", " latitude=45.5", "pos1", "gain=0x10",
                   "interp=x=y", "--", "g=9"}),
            0);
  EXPECT_EQ(cfg.infile, "in.dat");
  EXPECT_EQ(cfg.geo.lat, 45.5);
  EXPECT_EQ(cfg.geo.lat_errno, 0);
  EXPECT_EQ(cfg.cal.gain, 16);
  EXPECT_EQ(cfg.geo.interp, "x=y");
  EXPECT_EQ(cfg.args, (std::vector<std::string>{"pos1", "g=9"}));
  // The '=' was overwritten with a terminator. Going through c_str() matters: the std::string
  // still has its 13 characters, so comparing it whole would not give "infile".
  EXPECT_EQ(args.storage[1].c_str(), std::string("infile"));  // split in place
  // Opening notices run from the program down to its children, closing ones from the last child
  // back up to the program. NO_ARGS goes to geo and cal but not to app, which took the two
  // positional arguments.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "app:INIT",
                       "geo:INIT",
                       "cal:INIT",
                       "app:i=in.dat (infile/infile)",
                       "geo:L=45.5 (lat/latitude)",
                       "app:ARG=pos1#0",
                       "cal:g=0x10 (gain/gain)",
                       "geo:I=x=y (interp/interp)",
                       "app:ARG=g=9#1",
                       "geo:NO_ARGS",
                       "cal:NO_ARGS",
                       "cal:END",
                       "geo:END",
                       "app:END",
                       "cal:SUCCESS",
                       "geo:SUCCESS",
                       "app:SUCCESS",
                       "cal:FINI",
                       "geo:FINI",
                       "app:FINI",
                   }));
}

TEST_F(ArgparParse, AliasAfterADocRowDeliversTheRealOption) {
  ASSERT_EQ(parse({"app", "g=5"}), 0);
  EXPECT_EQ(cfg.cal.gain, 5);
  // Entries 0 to 2 are the three INIT notices, so the first item is entry 3.
  EXPECT_EQ(g_log[3], "cal:g=5 (gain/g)");
}

// A bad number does not fail the parse: it still returns 0 and the callback learns of the problem
// from the errno field. An empty value is 0 without error, 12x keeps the leading 12 with EINVAL,
// 010 is octal 8, and a value too large is clamped to LONG_MAX with ERANGE.
TEST_F(ArgparParse, Conversions) {
  struct Case {
    const char *item;
    long gain;
    int gain_errno;
  } cases[] = {
      {"gain=", 0, 0},
      {"gain=-12", -12, 0},
      {"gain=12x", 12, EINVAL},
      {"gain=010", 8, 0},
      {"gain=99999999999999999999999", LONG_MAX, ERANGE},
  };
  for (const auto &c : cases) {
    // Without the reset, a value left by the previous case could satisfy the checks even if the
    // callback had not run.
    cfg = AppConfig{};
    ASSERT_EQ(parse({"app", c.item}), 0) << c.item;
    EXPECT_EQ(cfg.cal.gain, c.gain) << c.item;
    EXPECT_EQ(cfg.cal.gain_errno, c.gain_errno) << c.item;
  }
  ASSERT_EQ(parse({"app", "lat=north"}), 0);
  EXPECT_EQ(cfg.geo.lat_errno, EINVAL);
  // 1e999 is beyond the range of a double. The field still holds EINVAL from the line before, so
  // ERANGE shows that it was written anew.
  ASSERT_EQ(parse({"app", "lat=1e999"}), 0);
  EXPECT_EQ(cfg.geo.lat_errno, ERANGE);
}

// Logs both conversions with their error codes as "int/errno double/errno", for positional
// arguments and for the option x.
int positional_probe(int key, char *, argpar_state *st) {
  if (key == ARGPAR_KEY_ARG || key == 'x')
    g_log.push_back(std::to_string(st->value_int) + "/" + std::to_string(st->value_int_errno) +
                    " " + std::to_string(st->value_dbl) + "/" +
                    std::to_string(st->value_dbl_errno));
  return key == ARGPAR_KEY_ARG || key == 'x' ? 0 : ARGPAR_ERR_UNKNOWN;
}

TEST_F(ArgparParse, PositionalConversionOnlyWhenAsked) {
  static const argpar_option rows[] = {{"x", 'x', nullptr, 0, nullptr, 0}, {}};
  static argpar rec = {rows, positional_probe, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  Args a({"p", "7", "2.5", "x=3"});
  ASSERT_EQ(argpar_parse_args(&rec, a.argc(), a.argv(), ARGPAR_CONVERT_ARGS, nullptr, nullptr), 0);
  Args b({"p", "7"});
  ASSERT_EQ(argpar_parse_args(&rec, b.argc(), b.argv(), 0, nullptr, nullptr), 0);
  // With the flag, 7 converts both ways, while 2.5 gives the integer 2 with error 22 (EINVAL) for
  // the rest of the text, and 2.5 as a double. The flag does not extend to x=3, whose row names no
  // type: it shows the same unconverted 0/1 pairs as the positional 7 parsed without the flag.
  EXPECT_EQ(g_log, (std::vector<std::string>{"7/0 7.000000/0", "2/22 2.500000/0", "0/1 0.000000/1",
                                             "0/1 0.000000/1"}));
}

// Only the first "--" is special, a second one is an ordinary argument. A leading dash means
// nothing, and a bare word is positional unless ARGPAR_BARE_SWITCHES turns it into an option with
// value "1". With ARGPAR_SKIP_PARFILE the parfile item is consumed although its file does not
// exist.
TEST_F(ArgparParse, ElementRules) {
  struct Case {
    std::vector<std::string> words;
    unsigned flags;
    std::vector<std::string> args;
    std::string interp;
  } cases[] = {
      {{"app", "interp=a=b=c"}, 0, {}, "a=b=c"},
      {{"app", "--", "interp=1", "--"}, 0, {"interp=1", "--"}, ""},
      {{"app", "-interp", "verbose"}, 0, {"-interp", "verbose"}, ""},
      {{"app", "interp"}, ARGPAR_BARE_SWITCHES, {}, "1"},
      {{"app", "parfile=/nonexistent/x.par", "pos"}, ARGPAR_SKIP_PARFILE, {"pos"}, ""},
  };
  for (auto &c : cases) {
    cfg = AppConfig{};
    // parse() takes the words by value, so c.words is still intact for the failure messages.
    EXPECT_EQ(parse(c.words, c.flags), 0) << c.words[1];
    EXPECT_EQ(cfg.args, c.args) << c.words[1];
    EXPECT_EQ(cfg.geo.interp, c.interp) << c.words[1];
  }
}

// A trailing blank counts as part of the name, unlike a leading one. The parse stops at the bad
// item: pos is not delivered and there is no END or SUCCESS. ERROR runs from the program down,
// FINI from the last child up.
TEST_F(ArgparParse, UnknownOptionsFailWithTheirMessage) {
  struct Case {
    const char *item;
    const char *message;
  } cases[] = {
      {"bogus=1", "Unknown option: bogus\n\n"},
      {"lat =1", "Unknown option: lat \n\n"},
      {"table=t.dat", "Unknown option: table\n\n"},  // root-only row of a child
      {"version=1", "Unknown option: version\n\n"},  // no version text: no version group
  };
  for (const auto &c : cases) {
    g_log.clear();
    // A fresh file per case, so that the comparison sees one message and not those of earlier
    // cases.
    FILE *f = tmpfile();
    argpar_ostream = f;
    EXPECT_EQ(parse({"app", c.item, "pos"}), ARGPAR_ERR_UNKNOWN) << c.item;
    EXPECT_EQ(stream_text(f), c.message);
    EXPECT_EQ(g_log, (std::vector<std::string>{"app:INIT", "geo:INIT", "cal:INIT", "app:ERROR",
                                               "geo:ERROR", "cal:ERROR", "cal:FINI", "geo:FINI",
                                               "app:FINI"}))
        << c.item;
    fclose(f);
  }
  // The last temporary file is closed by now, so the global must stop pointing at it; null sends
  // the message to standard error, where run_captured picks it up.
  argpar_ostream = nullptr;
  auto r = run_captured([this] { parse({"app", "help=1"}, ARGPAR_NO_HELP | ARGPAR_LIST_PARAMS); });
  EXPECT_EQ(r.err, "Unknown option: help\n\n");
}

TEST_F(ArgparParse, CallbackErrorsEndTheParse) {
  cfg.option_result = 7;
  EXPECT_EQ(parse({"app", "infile=a", "pos"}), 7);
  EXPECT_TRUE(cfg.args.empty());
  EXPECT_EQ(g_log.back(), "app:FINI");
  // Entries 0 to 2 are INIT, 3 is the infile option, 4 is app:ERROR and 5 is geo:ERROR: the
  // component whose callback failed is told as well as the others.
  EXPECT_EQ(g_log[5], "geo:ERROR");

  g_log.clear();
  cfg = AppConfig{};
  // The program's callback fails first, so the children do not even get their INIT.
  cfg.init_result = 9;
  EXPECT_EQ(parse({"app", "infile=a"}), 9);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"app:INIT"}));  // no closing notices after an opening error
}

TEST_F(ArgparParse, UsageErrorPrintsTheHelp) {
  cfg.option_result = ARGPAR_ERR_USAGE;
  EXPECT_EQ(parse({"app", "infile=a"}), ARGPAR_ERR_USAGE);
  // rfind with position 0 matches at the very start only, so this is a prefix test and the option
  // list after it is left out of the comparison.
  EXPECT_EQ(stream_text(out).rfind("Usage: <cmd> ARGS...\nAn application.\n", 0), 0u);
}

TEST_F(ArgparParse, EmptyCommandLine) {
  argpar_ostream = nullptr;
  auto r = run_captured([this] {
    args = Args({"/opt/bin/tool"});
    // argc is 0 but argv[0] is still read for the program name, without its directory. With a null
    // argv the name falls back to "cmd", whatever argc says.
    std::printf("%d ", argpar_parse_args(&app, 0, args.argv(), 0, nullptr, &cfg));
    std::printf("%d", argpar_parse_args(&app, 5, nullptr, 0, nullptr, &cfg));
  });
  EXPECT_EQ(r.out, "-2 -2");
  EXPECT_EQ(r.err.rfind("Usage: tool ARGS...\n", 0), 0u);
  EXPECT_NE(r.err.find("Usage: cmd ARGS...\n"), std::string::npos);
  EXPECT_TRUE(g_log.empty());

  // Without help an empty command line is a complete parse with nothing in it.
  for (int argc : {0, 1}) {
    g_log.clear();
    args = Args({"app"});
    EXPECT_EQ(argpar_parse_args(&app, argc, args.argv(), ARGPAR_NO_HELP, nullptr, &cfg), 0);
    // Three components times five notices: INIT, NO_ARGS, END, SUCCESS and FINI. The first NO_ARGS
    // follows the three INITs, at entry 3.
    EXPECT_EQ(g_log.size(), 15u);
    EXPECT_EQ(g_log[3], "app:NO_ARGS");
  }
}

// Lowers the argument count during INIT, so that the parse ends before x and y although the
// callback would accept them.
int lower_argc(int key, char *, argpar_state *st) {
  if (key == ARGPAR_KEY_INIT) st->argc = 1;
  return key == ARGPAR_KEY_ARG ? 0 : ARGPAR_ERR_UNKNOWN;
}

// Items left over: the index pointer takes them, otherwise the parse fails.
TEST_F(ArgparParse, TooManyArguments) {
  static argpar rec = {nullptr, lower_argc, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  Args a({"/bin/prog", "x", "y"});
  int end = -1;
  EXPECT_EQ(argpar_parse_args(&rec, a.argc(), a.argv(), ARGPAR_NO_HELP, &end, nullptr), 0);
  // The index is the full count of three words, not the lowered 1.
  EXPECT_EQ(end, 3);
  auto r = run_captured([&a] {
    std::printf("%d ",
                argpar_parse_args(&rec, a.argc(), a.argv(), ARGPAR_NO_HELP, nullptr, nullptr));
    // Until this is set, the message uses the last path component of argv[0]. run_captured runs
    // the lambda in a process of its own, so the name does not reach later tests.
    argpar_program_name = "named";
    std::printf("%d",
                argpar_parse_args(&rec, a.argc(), a.argv(), ARGPAR_NO_HELP, nullptr, nullptr));
  });
  EXPECT_EQ(r.out, "-5 -5");
  EXPECT_EQ(r.err, "prog: Too many arguments\nnamed: Too many arguments\n");
}

TEST_F(ArgparParse, BuiltInHelpAndVersion) {
  argpar_ostream = nullptr;
  // Built-in help ends the process, so it has to run under run_captured; returned is false because
  // control did not come back from parse().
  auto help = run_captured([this] { parse({"app", "help"}, ARGPAR_BARE_SWITCHES); });
  EXPECT_TRUE(help.err.rfind("Usage: <cmd> ARGS...\nAn application.\n\n  infile=FILE", 0) == 0)
      << help.err;
  EXPECT_EQ(help.status, 0);
  EXPECT_FALSE(help.returned);

  auto json = run_captured([this] { parse({"app", "help=json"}); });
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(
      json.err.rfind(
          "{\n    \"program\": {\n        \"name\": \"<cmd>\",\n        \"args\": \"ARGS...\"", 0),
      0u);

  auto version = run_captured([this] {
    argpar_program_version = "app 2.0";
    parse({"app", "version=1"});
  });
  EXPECT_CAPTURED_EXIT(version, 0, "", "app 2.0\n");

  auto hook = run_captured([this] {
    // The hook is handed argpar_ostream as it stands, here null, which is the 1 in the expected
    // text.
    argpar_program_version_hook = [](FILE *stream, argpar_state *st) {
      std::printf("hook %d %s", stream == nullptr, st->opt_name);
    };
    parse({"app", "version=1"});
  });
  EXPECT_CAPTURED_EXIT(hook, 0, "hook 1 version", "");

  // A refused listing is an error and not a finished job: parse() returns and the process goes on.
  auto params = run_captured([this] { std::printf("%d", parse({"app", "help=params"})); });
  EXPECT_TRUE(params.returned);
  EXPECT_EQ(params.out, "-5");
  // The help group's refusal is an unknown-option answer, reported as such too.
  EXPECT_EQ(params.err, "help=params is not enabled for this program.\nUnknown option: help\n\n");
}

// Help, JSON help, version and the parameter listing end the process: sent
// to a full disk they end it with status 1 and say so, whether the output
// failed at the final flush (short) or in the writes (beyond stdio's buffer).
TEST_F(ArgparParse, BuiltInOutputThatCannotBeWrittenEndsWithStatus1) {
  // Static, because the case table keeps a bare pointer to its characters.
  static const std::string long_version(100000, 'v');
  struct Case {
    const char *name;
    std::vector<std::string> words;
    unsigned flags;
    const char *version;
    bool hook;
  } cases[] = {
      {"help", {"app", "help=1"}, 0, nullptr, false},
      {"json", {"app", "help=json"}, 0, nullptr, false},
      {"version", {"app", "version=1"}, 0, "app 2.0", false},
      {"long version", {"app", "version=1"}, 0, long_version.c_str(), false},
      {"hook", {"app", "version=1"}, 0, nullptr, true},
      {"listing", {"app", "infile=x"}, ARGPAR_LIST_PARAMS, nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run_captured([&] {
      // The redirection comes first, so that whatever the library or the hook then prints to
      // stdout meets the full device. The complaint goes to standard error and stays readable.
      satutil_test::redirect_stdout("/dev/full");
      argpar_ostream = stdout;
      argpar_program_version = c.version;
      if (c.hook) {
        // Here the hook prints to stdout by itself, without a stream from the library, and the
        // failed output must still be noticed.
        argpar_ostream = nullptr;
        argpar_program_version_hook = [](FILE *, argpar_state *) { std::printf("hook\n"); };
      }
      parse(c.words, c.flags);
    });
    EXPECT_CAPTURED_EXIT(r, 1, "", "-E- argpar_parse_args: could not write to standard output\n");
  }
  // Another stream, and a parse of a parameter file that asks for help.
  std::string par = write("help.par", "help=1\n");
  auto r = run_captured([&] {
    argpar_ostream = std::fopen("/dev/full", "w");
    argpar_parse_file(&app, par.c_str(), 0, &cfg);
  });
  EXPECT_CAPTURED_EXIT(r, 1, "", "-E- argpar_parse_file: could not write to argpar_ostream\n");
}

TEST_F(ArgparParse, BuiltInsReturnUnderNoExit) {
  argpar_program_version = "app 2.0";
  EXPECT_EQ(parse({"app", "version=1"}, ARGPAR_NO_EXIT), ARGPAR_ERR_PRINTED);
  EXPECT_EQ(parse({"app", "help=json"}, ARGPAR_NO_EXIT), ARGPAR_ERR_PRINTED);
  // Both outputs are in the same file in call order, the JSON directly behind the version line.
  EXPECT_EQ(stream_text(out).rfind("app 2.0\n{\n    \"program\"", 0), 0u);
  // A positional argument no component took goes to the first built-in group.
  argpar_program_version = nullptr;
  // The record has no callback of its own. In the first call the help group accepts stray; with
  // ARGPAR_NO_HELP and no version text nothing is left to take it, and the parse fails.
  static argpar lone = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  Args a({"p", "stray"});
  EXPECT_EQ(argpar_parse_args(&lone, a.argc(), a.argv(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(argpar_parse_args(&lone, a.argc(), a.argv(), ARGPAR_NO_HELP, nullptr, nullptr),
            ARGPAR_ERR_UNKNOWN);
}

// Under ARGPAR_PASS_ALL every matching row of every group and every group's
// ARGPAR_KEY_PARAM see the item; groups without callback, and groups that
// answer ARGPAR_KEY_PARAM with ARGPAR_ERR_UNKNOWN, are passed over.
TEST_F(ArgparParse, PassAll) {
  static const argpar_option dup_rows[] = {{"lat", 'D', nullptr, 0, nullptr, 0}, {}};
  // Answers 0 to every key, ARGPAR_KEY_PARAM included, where geo answers ARGPAR_ERR_UNKNOWN; the
  // parse must succeed with both.
  static argpar dup = {dup_rows,
                       [](int key, char *arg, argpar_state *st) {
                         note("dup", key, arg, st);
                         return 0;
                       },
                       nullptr,
                       nullptr,
                       nullptr,
                       nullptr,
                       0,
                       nullptr};
  static const argpar_child kids[] = {{&geo, 0, nullptr, 0}, {&dup, 0, nullptr, 0}, {}};
  static argpar top = {nullptr, nullptr, nullptr, nullptr, kids, nullptr, 0, nullptr};
  // top has no callback, so this object goes straight to its children and must be the type
  // geo_parser casts to.
  GeoConfig g;
  Args a({"p", "lat=1", "other=2"});
  ASSERT_EQ(
      argpar_parse_args(&top, a.argc(), a.argv(), ARGPAR_PASS_ALL | ARGPAR_NO_HELP, nullptr, &g),
      0);
  EXPECT_EQ(g.lat, 1);
  std::vector<std::string> items;
  for (const auto &l : g_log)
    if (l.find("INIT") == std::string::npos && l.find("END") == std::string::npos &&
        l.find("SUCCESS") == std::string::npos && l.find("FINI") == std::string::npos &&
        l.find("NO_ARGS") == std::string::npos)
      items.push_back(l);
  // Each group sees its matching row first and then PARAM, before the next group has its turn.
  // opt_given is null for PARAM, hence the "-". No row matches other, so only the two PARAM calls
  // remain.
  EXPECT_EQ(items, (std::vector<std::string>{"geo:L=1 (lat/lat)", "geo:PARAM=1 (lat/-)",
                                             "dup:D=1 (lat/lat)", "dup:PARAM=1 (lat/-)",
                                             "geo:PARAM=2 (other/-)", "dup:PARAM=2 (other/-)"}));
}

// Inputs travel down through the slots; a record without callback passes
// its own input to all its children.
TEST_F(ArgparParse, ChainOrderAndChildInputs) {
  // Four slots, so that each leaf position could have its own input; the offset from the start of
  // the array identifies the one received.
  static int leaf_inputs[4];
  auto leaf = [](int key, char *, argpar_state *st) {
    if (key == ARGPAR_KEY_INIT)
      g_log.push_back("leaf " + std::to_string(static_cast<int *>(st->input) - leaf_inputs));
    return 0;
  };
  auto mid = [](int key, char *, argpar_state *st) {
    if (key == ARGPAR_KEY_INIT) {
      g_log.push_back(std::string("mid ") + static_cast<const char *>(st->input));
      // Input "A" selects slots 0 and 1, anything else 2 and 3. A second mid with a different
      // input would therefore show up as leaves 2 and 3.
      const int base = static_cast<const char *>(st->input)[0] == 'A' ? 0 : 2;
      st->child_inputs[0] = &leaf_inputs[base];
      st->child_inputs[1] = &leaf_inputs[base + 1];
    }
    return 0;
  };
  // The records l and m each appear twice in the tree, so inputs must be kept per position in the
  // chain and not per record.
  static argpar l = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  l.parser = leaf;
  static const argpar_child leaves[] = {{&l, 0, nullptr, 0}, {&l, 0, nullptr, 0}, {}};
  static argpar m = {nullptr, nullptr, nullptr, nullptr, leaves, nullptr, 0, nullptr};
  m.parser = mid;
  static const argpar_child mids[] = {{&m, 0, nullptr, 0}, {&m, 0, nullptr, 0}, {}};
  static argpar pass_through = {nullptr, nullptr, nullptr, nullptr, mids, nullptr, 0, nullptr};
  static argpar top = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  static const argpar_child tops[] = {{&pass_through, 0, nullptr, 0}, {}};
  top.children = tops;
  // The lambdas capture nothing, which lets them convert to the plain function pointer the record
  // holds.
  top.parser = [](int key, char *, argpar_state *st) {
    if (key == ARGPAR_KEY_INIT) st->child_inputs[0] = const_cast<char *>("A");
    return 0;
  };
  // pass_through has no callback: both mids get "A".
  Args a({"p"});
  ASSERT_EQ(argpar_parse_args(&top, a.argc(), a.argv(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(g_log,
            (std::vector<std::string>{"mid A", "leaf 0", "leaf 1", "mid A", "leaf 0", "leaf 1"}));
}

}  // namespace
