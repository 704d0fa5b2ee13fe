/*
 * Checks how parse_file_name turns a text into a path: it expands $NAME references, strips blanks
 * around components, resolves "." and "..", and puts the current directory in front when the text
 * starts with a dot component. Every call goes through parsed(), with ScopedEnv setting the
 * variables. Texts it refuses end the process with status 1 and a message on stdout, so those run
 * in a child through run_captured, as does any code that changes the current directory.
 */
#include <satutil/paths.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scoped_env.hpp"
#include "support.hpp"

using satutil_test::run_captured;
using satutil_test::ScratchTest;

namespace {

// The result in a buffer of exactly the documented size, on the heap so
// that the address sanitizer sees any write past it.
std::string parsed(const std::string &text) {
  // The buffer holds no zero byte at first, so the terminator has to come from parse_file_name.
  std::vector<char> out(1024, 'x');
  parse_file_name(text.c_str(), out.data());
  return out.data();
}

std::string current_directory() { return std::filesystem::current_path().string(); }

// The limit of 1023 characters leaves one of the 1024 bytes for the terminator.
constexpr const char kExpandedTooLong[] =
    "-E- parse_file_name: the expanded file name is longer than 1023 characters.\n";
constexpr const char kResultTooLong[] =
    "-E- parse_file_name: the resulting path is longer than 1023 characters.\n";

}  // namespace

TEST(ParseFileName, ExpandsAndNormalises) {
  ScopedEnv data("MRDATAROOT", "/data/tree");
  ScopedEnv unset("NOSUCHVAR", nullptr);
  ScopedEnv reference("SATUTIL_TEST_REFERENCE", "$MRDATAROOT");
  ScopedEnv dotted("SATUTIL_TEST_DOTTED", "/data/tree/../other/");
  ScopedEnv empty("SATUTIL_TEST_EMPTY", "");
  const struct {
    const char *text, *expected;
  } cases[] = {
      {"$MRDATAROOT/common/file_formats.txt", "/data/tree/common/file_formats.txt"},
      {"$NOSUCHVAR/x", "$NOSUCHVAR/x"},
      {"$", "$"},
      {"a$/b", "a$/b"},
      {"${MRDATAROOT}/x", "${MRDATAROOT}/x"},  // braces are not recognised
      {"$MRDATAROOT_x/y", "$MRDATAROOT_x/y"},  // the name runs on over "_x"
      {"$MRDATAROOT.d/y", "/data/tree.d/y"},
      {"$SATUTIL_TEST_REFERENCE/x", "$MRDATAROOT/x"},  // values are not scanned again
      {"$SATUTIL_TEST_DOTTED/x", "/data/other/x"},     // but they are normalised
      {"/x$SATUTIL_TEST_EMPTY/y", "/x/y"},
      {"/a/./b//c/", "/a/b/c"},
      {"/a/../b", "/b"},
      {"/../x", "/x"},
      {"/a/b/../../..", "/"},
      {"/", "/"},
      {"//", "/"},
      {"/./.", "/"},
      {"data/file", "data/file"},
      {"x/./y", "x/y"},
      {"a/../b", "b"},
      {"a/..", ""},
      {"a/../../b", "b"},
      {" /data/ x", "/data/x"},  // components are stripped before the start is chosen
      {"\t/x \n/y\n", "/x/y"},
      {"/a\r/b", "/a\r/b"},  // a carriage return is kept
      {"", ""},
      {"  ", ""},
      {"/~x/y", "/~x/y"},
  };
  for (const auto &c : cases) EXPECT_EQ(parsed(c.text), c.expected) << "[" << c.text << "]";
}

TEST(ParseFileName, DotsAnchorAtTheCurrentDirectory) {
  const std::string here = current_directory();
  const std::string parent = std::filesystem::path(here).parent_path().string();
  EXPECT_EQ(parsed("./x"), here + "/x");
  EXPECT_EQ(parsed(" . /x/"), here + "/x");
  EXPECT_EQ(parsed("."), here);
  EXPECT_EQ(parsed("../x"), parent + "/x");
  EXPECT_EQ(parsed(".."), parent);
}

// The 130 names and the empty component before the first slash make 131. The first 128 are kept,
// the empty one and c0 to c126, and the last three are dropped without an error.
TEST(ParseFileName, AtMost128Components) {
  std::string text, expected;
  for (int i = 0; i < 130; ++i) {
    text += "/c" + std::to_string(i);
    if (i < 127) expected += "/c" + std::to_string(i);  // the first component is the empty one
  }
  EXPECT_EQ(parsed(text), expected);
}

TEST(ParseFileName, TildeEndsTheProcess) {
  for (const char *text : {"~/x", " ~", "~user/x"}) {
    auto r = run_captured([&] { parsed(text); });
    EXPECT_CAPTURED_EXIT(r, 1, "\nInterpretation of ~ is no longer supported.\n", "");
  }
}

TEST(ParseFileName, LongestTextsWithinTheLimitsPass) {
  // One slash and 1022 letters are 1023 characters, the longest text that fits.
  const std::string longest = "/" + std::string(1022, 'a');
  EXPECT_EQ(parsed(longest), longest);
  // A name of 127 characters is looked up (and, being unset, kept).
  const std::string name(127, 'N');
  EXPECT_EQ(parsed("/$" + name), "/$" + name);
}

TEST(ParseFileName, TextsBeyondTheLimitsAreRefused) {
  ScopedEnv wide("SATUTIL_TEST_WIDE", std::string(600, 'w').c_str());
  // The first text has 1024 characters, one too many. The second is short itself but expands to 2
  // * (1 + 600) = 1202. In the last, "./" and 1021 letters are exactly 1023, but the current
  // directory then replaces the dot, which passes the limit if that directory has two characters
  // or more.
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      {"/" + std::string(1023, 'a'), kExpandedTooLong},
      {"/$SATUTIL_TEST_WIDE/$SATUTIL_TEST_WIDE", kExpandedTooLong},
      {"/$" + std::string(128, 'N'),
       "-E- parse_file_name: an environment variable name is longer than 127 characters.\n"},
      // Within the limit itself, but not once the current directory is in front.
      {"./" + std::string(1021, 'a'), kResultTooLong},
  };
  for (const auto &c : cases) {
    auto r = run_captured([&] { parsed(c.text); });
    EXPECT_CAPTURED_EXIT(r, 1, c.message, "");
  }
}

class ParseFileNameDirectory : public ScratchTest {};

TEST_F(ParseFileNameDirectory, CurrentDirectoryBeyondTheLimitIsRefused) {
  // 256 characters are allowed, 257 are not.
  const std::string base = scratch.path() + "/";
  // Sizes are unsigned, so a base longer than 257 would make the subtractions below wrap around.
  if (base.size() > 200) GTEST_SKIP() << "scratch directory too deep for this test";
  // base includes its trailing slash: if it has 40 characters, 216 letters bring the path to 256
  // and 217 bring it to 257.
  const std::string fits = base + std::string(256 - base.size(), 'd');
  const std::string too_long = base + std::string(257 - base.size(), 'e');
  std::filesystem::create_directories(fits);
  std::filesystem::create_directories(too_long);
  auto ok = run_captured([&] {
    // The limit of 256 is on the directory alone, so the result, two characters longer, still
    // passes.
    if (chdir(fits.c_str()) == 0) std::printf("%s", parsed("./x").c_str());
  });
  EXPECT_TRUE(ok.returned);
  EXPECT_EQ(ok.out, fits + "/x");

  auto r = run_captured([&] {
    // If chdir fails, the child returns normally and the expected exit below is reported as
    // missing.
    if (chdir(too_long.c_str()) == 0) parsed("./x");
  });
  EXPECT_CAPTURED_EXIT(
      r, 1, "-E- parse_file_name: the current directory is longer than 256 characters.\n", "");
}

TEST_F(ParseFileNameDirectory, CurrentDirectoryThatIsGoneIsRefused) {
  const std::string gone = scratch.file("gone");
  std::filesystem::create_directories(gone);
  auto r = run_captured([&] {
    // On Linux a process can remove the directory it stands in, after which getcwd has no path to
    // give.
    if (chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0) parsed("../x");
  });
  EXPECT_CAPTURED_EXIT(r, 1, "-E- parse_file_name: the current directory cannot be obtained.\n",
                       "");
  // An absolute or relative name does not need the current directory.
  auto fine = run_captured([&] {
    // rmdir takes only an empty directory: this works because the child above has already removed
    // "gone".
    if (chdir(scratch.path().c_str()) == 0 && rmdir(scratch.path().c_str()) == 0)
      std::printf("%s|%s", parsed("/a/b").c_str(), parsed("a/b").c_str());
  });
  EXPECT_TRUE(fine.returned);
  EXPECT_EQ(fine.out, "/a/b|a/b");
}
