// Parameter files: entry splitting and trimming, comments, nesting with
// relative paths, the buffer limit, and the parameter listing.
#include <satutil/argpar.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "argpar_fixture.hpp"
#include "support.hpp"

using satutil_test::run_captured;
using satutil_test::stream_text;

namespace {

// Filled by recorder across calls and parses, so a test has to clear it before it counts or
// compares items.
std::vector<std::string> g_items;
const char *g_kept = nullptr;  // a value kept past the parse

// Options have positive keys and are noted as name=value, followed by " @" and the path if the
// value came from a file. The listed notices are noted by number. Plain arguments are accepted
// without a note, and the remaining keys are answered as unknown.
int recorder(int key, char *arg, argpar_state *st) {
  if (key > 0) {
    g_items.push_back(std::string(st->opt_name) + "=" + arg +
                      (st->parfile ? " @" + std::string(st->parfile) : ""));
    g_kept = arg;
    return 0;
  }
  if (key == ARGPAR_KEY_NO_ARGS || key == ARGPAR_KEY_END || key == ARGPAR_KEY_SUCCESS ||
      key == ARGPAR_KEY_ERROR || key == ARGPAR_KEY_FINI)
    g_items.push_back("notice " + std::to_string(key));
  return key == ARGPAR_KEY_ARG ? 0 : ARGPAR_ERR_UNKNOWN;
}

const argpar_option rows[] = {{"a", 'a', nullptr, 0, nullptr, 0},
                              {"b", 'b', nullptr, 0, nullptr, 0},
                              {"c", 'c', nullptr, 0, nullptr, 0},
                              {"verbose", 'v', nullptr, 0, nullptr, 0},
                              {}};
argpar rec = {rows, recorder, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

// rec is shared by the tests and keeps the buffers of the files it read, so each test has to leave
// it empty.
class ArgparParfile : public ArgparFixture {
 protected:
  void SetUp() override {
    // The base class clears argpar_ostream, so it has to run before the stream is set below.
    ArgparFixture::SetUp();
    g_items.clear();
    out = tmpfile();
    argpar_ostream = out;
  }
  void TearDown() override {
    // Releases the buffers even if a test stopped early, so that they do not count towards the
    // limit in the next one.
    argpar_clean(&rec);
    fclose(out);
    ArgparFixture::TearDown();
  }
  // Items delivered from a file, without the closing notices.
  std::vector<std::string> read(const std::string &content, int flags = 0, int *rc = nullptr) {
    const std::string path = scratch.write("p.par", content);
    g_items.clear();
    // The buffers of earlier calls stay in rec until argpar_clean. The ten cases of EntrySplitting
    // stay well below the limit of 64.
    const int r = argpar_parse_file(&rec, path.c_str(), flags | ARGPAR_NO_HELP, nullptr);
    if (rc != nullptr) *rc = r;
    std::vector<std::string> items;
    // Searching for "notice" at position 0 alone tests the start of the item. The cut at " @"
    // removes the path, which differs between runs.
    for (auto &i : g_items)
      if (i.rfind("notice", 0) != 0) items.push_back(i.substr(0, i.find(" @")));
    return items;
  }
  satutil_test::ScratchDir scratch;
  FILE *out = nullptr;
};

// Without ARGPAR_BARE_SWITCHES a name runs up to the next =, whatever line ends lie between. In
// "junk\na=1\nb=2\n" the first name is therefore "junk\na"; it matches no option, and the parse
// stops before b.
TEST_F(ArgparParfile, EntrySplitting) {
  using V = std::vector<std::string>;
  struct Case {
    const char *what;
    std::string content;
    V items;
  } cases[] = {
      {"quotes and outer blanks trimmed", "a=1\n\n \"b\" = \"two words\" \n",
       V{"a=1", "b=two words"}},
      {"single quotes, tabs and carriage returns", "\ta = 'x'\r\nb=y\r\n", V{"a=x", "b=y"}},
      {"last line without line end", "a=1\nb=2", V{"a=1", "b=2"}},
      {"trailing text without = is ignored", "a=1\ntrailing words", V{"a=1"}},
      {"empty value and further = kept", "a=\nb=x=y\n", V{"a=", "b=x=y"}},
      {"comment lines end at their line end", "# settings\na=1\n   # indented\nb=2\n#c=3\n",
       V{"a=1", "b=2"}},
      {"comment as last line", "a=1\n# done", V{"a=1"}},
      {"empty names skipped", "=1\n = \na=2\n", V{"a=2"}},
      {"a name runs across line ends", "junk\na=1\nb=2\n", V{}},
      {"empty file", "", V{}},
  };
  for (const auto &c : cases) {
    int rc = 0;
    auto items = read(c.content, 0, &rc);
    EXPECT_EQ(items, c.items) << c.what;
    // The swallowed name "junk\na" is no option.
    EXPECT_EQ(rc, std::string(c.what).find("across") != std::string::npos ? ARGPAR_ERR_UNKNOWN : 0)
        << c.what;
  }
  // The cases share one stream, so this also shows that the other nine printed nothing.
  EXPECT_EQ(stream_text(out), "Unknown option: junk\na\n\n");
}

// With this flag each line is an entry of its own, so "verbose" does not swallow the line below
// it. A name without = gets the value "1", and the stray quote after c is trimmed.
TEST_F(ArgparParfile, BareSwitchesReadLineByLine) {
  EXPECT_EQ(read("verbose\n a = 2 \n#b=3\n\nc\"\n", ARGPAR_BARE_SWITCHES),
            (std::vector<std::string>{"verbose=1", "a=2", "c=1"}));
}

TEST_F(ArgparParfile, FileOnlyParseSendsTheNoticesOfACompleteParse) {
  const std::string path = scratch.write("p.par", "a=1\n");
  EXPECT_EQ(argpar_parse_file(&rec, path.c_str(), ARGPAR_NO_HELP, nullptr), 0);
  EXPECT_EQ(g_items, (std::vector<std::string>{"a=1 @" + path, "notice -7", "notice -1",
                                               "notice -5", "notice -4"}));
  // The value points into the buffer kept in the record.
  EXPECT_STREQ(g_kept, "1");
  EXPECT_EQ(rec.num_buffers, 1);
  EXPECT_EQ(argpar_clean(&rec), 0);
  EXPECT_EQ(rec.buffers, nullptr);
  EXPECT_EQ(rec.num_buffers, 0);
  // Cleaning an empty record or a null one is no error, so TearDown can repeat it.
  EXPECT_EQ(argpar_clean(&rec), 0);
  EXPECT_EQ(argpar_clean(nullptr), 0);
}

// Files are read where their entry stands, so the items come out depth first: a from main.par,
// then inner.par with leaf.par and abs.par, then b. "sub/inner.par" is looked up in d and
// "leaf.par" in d/sub, while the absolute path is taken as it is.
TEST_F(ArgparParfile, NestedFilesAreRelativeToTheIncludingFile) {
  const std::string abs = scratch.write("abs.par", "c=abs\n");
  scratch.write("d/main.par", "a=1\nparfile=sub/inner.par\nb=2\n");
  scratch.write("d/sub/inner.par", "c=3\nparfile=leaf.par\nparfile=" + abs + "\n");
  scratch.write("d/sub/leaf.par", "a=leaf\n");
  auto r = run_captured([this] {
    // The paths on the command line are relative to the working directory. If the change fails,
    // nothing is printed and the comparison below fails.
    if (chdir(scratch.path().c_str()) != 0) return;
    char prog[] = "prog", item[] = "parfile=d/main.par", after[] = "c=cmd";
    char *argv[] = {prog, item, after, nullptr};
    // ARGPAR_SKIP_PARFILE accepts the parfile item without reading the file, so this parse
    // delivers c=cmd alone.
    std::printf("%d\n", argpar_parse_args(&rec, 3, argv, ARGPAR_NO_HELP | ARGPAR_SKIP_PARFILE,
                                          nullptr, nullptr));
    char item2[] = "parfile=d/main.par", after2[] = "c=cmd";  // the first parse split the others
    argv[1] = item2;
    argv[2] = after2;
    std::printf("%d\n", argpar_parse_args(&rec, 3, argv, ARGPAR_NO_HELP, nullptr, nullptr));
    // g_items holds the items of both parses: the first c=cmd in the expected text comes from the
    // parse that skipped the file.
    for (auto &i : g_items)
      if (i.rfind("notice", 0) != 0) std::printf("%s\n", i.c_str());
  });
  EXPECT_EQ(r.out,
            "0\n0\nc=cmd\na=1 @d/main.par\nc=3 @d/sub/inner.par\na=leaf @d/sub/leaf.par\nc=abs @" +
                abs + "\nb=2 @d/main.par\nc=cmd\n");
}

// Programs written against the numbers compare -3, -4 and 12 themselves.
static_assert(ARGPAR_ERR_PARFILE == -3 && ARGPAR_ERR_PARFILE_LIMIT == -4 && ARGPAR_ERR_NOMEM == 12);

// A file that includes itself delivers a=1 once for each level until 64 buffers are held; the next
// inclusion then fails with the limit error.
TEST_F(ArgparParfile, FileErrors) {
  const std::string self = scratch.file("self.par");
  satutil_test::write_file(self, "a=1\nparfile=self.par\n");
  // A string of its own, because the parser splits the items in place and needs writable text.
  std::string item = "parfile=" + self;
  char prog[] = "prog";
  char *argv[] = {prog, item.data(), nullptr};
  g_items.clear();
  EXPECT_EQ(argpar_parse_args(&rec, 2, argv, ARGPAR_NO_HELP, nullptr, nullptr),
            ARGPAR_ERR_PARFILE_LIMIT);
  EXPECT_EQ(rec.num_buffers, 64);
  EXPECT_EQ(g_items.size(), 64u + 2u);  // 64 deliveries of a, then ERROR and FINI
  EXPECT_EQ(g_items[64], "notice -6");
  // The root holds 64 buffers already: the next parse reads no file at all.
  EXPECT_EQ(argpar_parse_file(&rec, self.c_str(), ARGPAR_NO_HELP, nullptr),
            ARGPAR_ERR_PARFILE_LIMIT);
  // Without this the calls below would run into the limit again and not reach the errors they
  // test.
  argpar_clean(&rec);

  EXPECT_EQ(argpar_parse_file(&rec, scratch.file("missing.par").c_str(), ARGPAR_NO_HELP, nullptr),
            ARGPAR_ERR_PARFILE);
  EXPECT_EQ(argpar_parse_file(&rec, scratch.path().c_str(), ARGPAR_NO_HELP, nullptr),
            ARGPAR_ERR_PARFILE);  // a directory
  EXPECT_EQ(argpar_parse_file(&rec, "/dev/null", ARGPAR_NO_HELP, nullptr),
            ARGPAR_ERR_PARFILE);  // not a regular file
  std::string missing = "parfile=" + scratch.file("missing.par");
  char *argv2[] = {prog, missing.data(), nullptr};
  // The file parses above left their own notices in the list.
  g_items.clear();
  EXPECT_EQ(argpar_parse_args(&rec, 2, argv2, ARGPAR_NO_HELP, nullptr, nullptr),
            ARGPAR_ERR_PARFILE);
  // The file failed before it delivered an item, so just the error notice and the final one
  // remain.
  EXPECT_EQ(g_items, (std::vector<std::string>{"notice -6", "notice -4"}));
}

// The listing: every name=value item with its source, sorted by name, the
// last value of a name winning.
TEST_F(ArgparParfile, ParameterListing) {
  // The file comes after a=1 on the command line and also sets a, so the later value 2 and its
  // source are listed.
  const std::string par = scratch.write("set.par", "b=from file\na=2\n");
  std::string item = "parfile=" + par;
  char prog[] = "prog", a[] = "a=1", help[] = "help=params", zed[] = "zed=9";
  char *argv[] = {prog, a, item.data(), help, nullptr};
  // ARGPAR_NO_EXIT makes the call return after the listing, so the text can be read back from out.
  EXPECT_EQ(argpar_parse_args(&rec, 4, argv, ARGPAR_LIST_PARAMS | ARGPAR_NO_EXIT, nullptr, nullptr),
            0);
  const std::string expected =
      "a = 2 (" + par + ")\nb = from file (" + par + ")\nhelp = params (<command line>)\n";
  EXPECT_EQ(stream_text(out), expected);
  argpar_clean(&rec);

  // With no stream set, the listing goes to standard error, where the captured run expects it.
  argpar_ostream = nullptr;
  auto listed = run_captured([&] {
    // New arrays, because the first parse split the items of argv. Without ARGPAR_NO_EXIT this
    // parse ends the process with status 0 after the listing.
    char a2[] = "a=1", help2[] = "help=params";
    std::string item2 = "parfile=" + par;
    char *argv2[] = {prog, a2, item2.data(), help2, nullptr};
    argpar_parse_args(&rec, 4, argv2, ARGPAR_LIST_PARAMS, nullptr, nullptr);
  });
  EXPECT_CAPTURED_EXIT(listed, 0, "", expected);

  // A failed parse still lists what it saw, and returns its error instead of
  // ending the process as if it had succeeded.
  auto failed = run_captured([&] {
    char a2[] = "a=1";
    char *argv2[] = {prog, a2, zed, nullptr};
    std::printf("%d", argpar_parse_args(&rec, 3, argv2, ARGPAR_LIST_PARAMS, nullptr, nullptr));
  });
  EXPECT_TRUE(failed.returned);
  EXPECT_EQ(failed.out, "-5");
  // The error message comes before the listing, and zed is listed although no option has that
  // name.
  EXPECT_EQ(failed.err,
            "Unknown option: zed\n\na = 1 (<command line>)\nzed = 9 (<command line>)\n");
}

}  // namespace
