// satutil::Options: typed declarations, the command line and parameter
// files with the C layer's precedence, required options, value checks that
// name where a value came from, help and version as exceptions.
#include <satutil/options.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::ScratchTest;

namespace {

// argv from words, with a program name in front.
class Args {
 public:
  // Builds words_ completely before taking any pointer, because growing the vector could move the
  // strings and leave the pointers dangling. The closing null follows the argv convention and is
  // not counted by argc(). The pointers refer to this object's own strings, so it has to outlive
  // the parse call that uses them.
  Args(std::initializer_list<std::string> words) : words_{"prog"} {
    words_.insert(words_.end(), words.begin(), words.end());
    for (auto &w : words_) pointers_.push_back(w.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words_.size()); }
  char *const *argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char *> pointers_;
};

class OptionsTest : public ScratchTest {
 protected:
  // The version, help text and XML metadata belong to the C layer and not to an Options object, so
  // a value left by one test would show up in the next.
  void SetUp() override {
    clo_setVersion("prog 1.0");
    clo_setHelpStr(nullptr);
    clo_clearXmlProgramMetadata();
  }
  // Clears the C layer's settings again, then checks what each test leaves behind. Setting exit
  // mode returns the mode that was in force, so a call that left return mode on fails here, as
  // does an error message that no exception took away.
  void TearDown() override {
    clo_setVersion(nullptr);
    clo_clearXmlProgramMetadata();
    // Every call leaves the thread in the mode it found it in.
    EXPECT_EQ(satutil_set_error_mode(SATUTIL_ERRORS_EXIT), SATUTIL_ERRORS_EXIT);
    EXPECT_EQ(satutil_last_error(), nullptr);
  }
};

TEST_F(OptionsTest, TypedValuesReachTheirVariablesAndGetters) {
  satutil::Options options;
  bool flag = false;
  int n = 0;
  int64_t big = 0;
  float f = 0;
  double d = 0;
  std::string s;
  std::vector<int> ints;
  std::vector<std::string> words;
  std::vector<double> reals;
  std::string in;
  options.add<bool>("flag", "a switch").bind(&flag);
  // The variable starts at 0 and the declared default is 3, so the check after parsing shows that
  // a default is written through the binding too.
  options.add<int>("n", 3, "a count").bind(&n);
  options.add<int64_t>("big", "a big one").bind(&big);
  options.add<float>("f", 0.5f, "a float").bind(&f);
  options.add<double>("d", 0.1, "a double").bind(&d);
  options.add<std::string>("s", std::string("abc"), "a text").bind(&s);
  options.add<std::vector<int>>("ints", std::vector<int>{1, 2}, "ints").bind(&ints);
  options.add<std::vector<std::string>>("words", "words").bind(&words);
  options.add<std::vector<double>>("reals", "reals").bind(&reals);
  options.add_input_file("ifile", "input").bind(&in);
  // n, f, d and ints are left out on purpose to show their defaults. 9000000000 does not fit in 32
  // bits, so a value narrowed to int on the way would be noticed.
  const Args args{"flag=true",   "big=9000000000", "s=xyz",
                  "words=a,b,c", "reals=1.5,-2e3", "ifile=in.txt"};
  options.parse(args.argc(), args.argv());
  EXPECT_TRUE(flag);
  EXPECT_EQ(n, 3);  // the default
  EXPECT_EQ(big, INT64_C(9000000000));
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(d, 0.1);  // the default's text reads back exactly
  EXPECT_EQ(s, "xyz");
  EXPECT_EQ(ints, (std::vector<int>{1, 2}));
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(reals, (std::vector<double>{1.5, -2e3}));
  EXPECT_EQ(in, "in.txt");
  EXPECT_EQ(options.get<int64_t>("big"), INT64_C(9000000000));
  EXPECT_EQ(options.get<std::vector<int>>("ints"), (std::vector<int>{1, 2}));
  EXPECT_TRUE(options.is_set("s"));
  // A default gives n its value but does not count as setting it.
  EXPECT_FALSE(options.is_set("n"));
  EXPECT_EQ(options.source("s"), (std::pair<std::string, int>{"command line", 0}));
  // The C list behind the object holds the same option, so C functions can be used on it directly.
  EXPECT_EQ(clo_getOptionRawString(clo_findOption(options.c_list(), "ifile")),
            std::string("in.txt"));
}

TEST_F(OptionsTest, ParameterFilesThenTheCommandLineWhichWins) {
  const std::string par = scratch.write("run.par", "# settings\nn=5\nd=2.5\n");
  satutil::Options options;
  int n = 0;
  double d = 0;
  options.add<int>("n", 1, "n").bind(&n);
  options.add<double>("d", 1.0, "d").bind(&d);
  // n=7 stands before the parameter file that says n=5 and still wins, so precedence does not
  // follow the order of the words. d is given in the file alone and keeps 2.5 from there.
  const Args args{"n=7", "par=" + par};
  options.parse(args.argc(), args.argv());
  EXPECT_EQ(n, 7);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(options.source("d"), (std::pair<std::string, int>{par, 3}));
}

TEST_F(OptionsTest, ARequiredOptionMustBeGivenAndADefaultDoesNotCount) {
  satutil::Options options;
  // The default is there to show that it does not satisfy required(); the parse without arguments
  // must still fail.
  options.add_output_file("ofile", std::string("out.txt"), "output").required();
  const Args none{};
  try {
    options.parse(none.argc(), none.argv());
    FAIL() << "no error";
  } catch (const satutil::OptionError &e) {
    EXPECT_STREQ(e.what(), "-E- satutil::Options: option key=ofile is required\n");
    EXPECT_EQ(e.key(), "ofile");
    EXPECT_EQ(e.status(), 1);
  }
  // The list stays usable: the same object parses a good command line.
  const Args given{"ofile=x.txt"};
  options.parse(given.argc(), given.argv());
  EXPECT_EQ(options.get<std::string>("ofile"), "x.txt");
}

TEST_F(OptionsTest, ChecksNameTheOptionTheValueAndWhereItCameFrom) {
  const std::string par = scratch.write("p.par", "\n\nspacing=0\nmode=fast\n");
  struct Case {
    std::vector<std::string> words;
    std::string text;
    std::string source;
    int line;
  };
  // The second case pairs a valid mode on the command line with a bad spacing from the file, so
  // the error has to name the file and line of the failing option and not the place of the last
  // word read. In the first, 2e6 is reported as 2000000, not as it was typed.
  const std::vector<Case> cases = {
      {{"spacing=2e6"},
       "-E- satutil::Options: value=2000000 for option key=spacing is outside [1, 1000000] "
       "(source=command line)\n",
       "command line",
       0},
      {{"par=" + par, "mode=slow"},
       "-E- satutil::Options: value=0 for option key=spacing is outside [1, 1000000] (source=" +
           par + ", line 3)\n",
       par,
       3},
      {{"mode=medium"},
       "-E- satutil::Options: value=medium for option key=mode is not one of fast, slow "
       "(source=command line)\n",
       "command line",
       0},
      {{"count=3"},
       "-E- satutil::Options: value=3 for option key=count: must be even (source=command line)\n",
       "command line",
       0},
  };
  for (const Case &c : cases) {
    satutil::Options options;
    options.add<double>("spacing", 10.0, "spacing").range(1.0, 1e6);
    options.add<std::string>("mode", std::string("fast"), "mode").one_of({"fast", "slow"});
    // The check receives single ints although the option holds a vector, so it applies to
    // elements; count=3 is a list of one odd number.
    options.add<std::vector<int>>("count", "counts")
        .check([](const int &v) { return v % 2 == 0; }, "must be even");
    // Args takes its words as an initializer list, so a case's vector needs its argv built by
    // hand. The words are copied because the cases are const and argv needs writable characters.
    std::vector<char *> argv{const_cast<char *>("prog")};
    std::vector<std::string> words = c.words;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
      // The count is the words plus the program name, without the closing null.
      options.parse(static_cast<int>(words.size() + 1), argv.data());
      ADD_FAILURE() << "no error for " << c.words[0];
    } catch (const satutil::OptionError &e) {
      EXPECT_EQ(e.what(), c.text);
      EXPECT_EQ(e.source(), c.source);
      EXPECT_EQ(e.line(), c.line);
    }
  }
}

TEST_F(OptionsTest, TheCLayersErrorsBecomeExceptionsWithItsText) {
  struct Case {
    std::string word;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"bogus=1",
       "-E- clo_readString: unknown option \"bogus=1\" from command line (source=command line)\n"},
      {"n=abc",
       "-E- clo_parseOption: Invalid integer value=abc for option key=n (source=command line)\n"},
      {"par=/nonexistent/x.par",
       "-E- clo_readFile: Can't open parameter file - /nonexistent/x.par (source=command line)\n"},
  };
  for (const Case &c : cases) {
    // A fresh object for each case keeps one failed parse from affecting the next.
    satutil::Options options;
    options.add<int>("n", "n");
    const Args args{c.word};
    try {
      options.parse(args.argc(), args.argv());
      ADD_FAILURE() << "no error for " << c.word;
    } catch (const satutil::Error &e) {
      EXPECT_EQ(e.what(), c.text) << c.word;
      EXPECT_EQ(e.status(), 1);
    }
  }
  satutil::Options options;
  options.add<int>("n", "n");
  // Declaring a key twice is refused when it is added, before any parsing.
  EXPECT_THROW(options.add<int>("n", "again"), satutil::Error);
  // An undeclared key is reported as an OptionError; the wrong type below is refused by the C
  // getter, whose message names that function.
  EXPECT_THROW(options.get<int>("missing"), satutil::OptionError);
  // A getter of the wrong type is an error, not the end of the program.
  try {
    options.get<std::string>("n");
    ADD_FAILURE() << "no error";
  } catch (const satutil::Error &e) {
    EXPECT_STREQ(e.what(), "-E- clo_getOptionString: option=n is not a string option\n");
  }
}

TEST_F(OptionsTest, HelpAndVersionAreHelpRequestedWithTheCLayersOutput) {
  satutil::Options options;
  options.add<int>("n", 2, "a count");
  const Args version{"-version"};
  try {
    options.parse(version.argc(), version.argv());
    FAIL() << "no exception";
  } catch (const satutil::HelpRequested &h) {
    EXPECT_STREQ(h.what(), "prog 1.0\n");
    EXPECT_EQ(h.status(), 0);
  }
  const Args help{"-help"};
  try {
    options.parse(help.argc(), help.argv());
    FAIL() << "no exception";
  } catch (const satutil::HelpRequested &h) {
    const std::string text = h.what();
    // rfind with position 0 can match at the start alone, so this checks that the help begins with
    // the version line.
    EXPECT_EQ(text.rfind("prog 1.0\n", 0), 0u) << text;
    EXPECT_NE(text.find("   n (int) (default=2)"), std::string::npos) << text;
    // What exit mode prints is what the exception holds.
    const auto printed = satutil_test::run_captured([&] {
      clo_setVersion("prog 1.0");
      // In exit mode this call prints the help and ends the process, so it runs under
      // run_captured.
      clo_readArgs(options.c_list(), help.argc(), help.argv());
    });
    EXPECT_EQ(printed.out, text);
    // print() writes the held text and returns the status to exit with, here 0.
    const auto shown = satutil_test::run_captured([&] { std::exit(h.print()); });
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, text);
  }
}

TEST_F(OptionsTest, TheParamInfoDocumentNamesTheRequiredOptions) {
  satutil::Options options;
  options.add_input_file("ifile", "input").required();
  options.add<int>("n", 1, "n");
  options.add_output_file("ofile", "output").required();
  const std::string path = scratch.file("info.xml");
  options.write_xml_file(path);
  const std::string xml = satutil_test::read_file(path);
  // The names are joined by a comma in the order of declaration; n lies between the two files and
  // is left out because it is not required.
  EXPECT_NE(xml.find("        <requiredOptions>ifile,ofile</requiredOptions>\n"), std::string::npos)
      << xml;
  // The directory does not exist, so the file cannot be opened and the failure must arrive as an
  // exception.
  EXPECT_THROW(options.write_xml_file(scratch.file("no/such/dir.xml")), satutil::Error);
}

}  // namespace
