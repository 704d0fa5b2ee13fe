// The format table is loaded once per process and stays: every test works in
// a child process, so that each starts from an unloaded table.
#include <satutil/paths.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "paths/file_formats_loader.hpp"
#include "support.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define SATUTIL_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SATUTIL_TEST_LSAN 1
#endif
#endif
#ifdef SATUTIL_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

using satutil_test::run_captured;

namespace {

constexpr const char kFixtureRoot[] = SATUTIL_TEST_DATA_DIR "/paths/formats";

std::string definition_path(const std::string &root) {
  return std::filesystem::path(root + "/common/file_formats.txt").lexically_normal().string();
}

const char *or_null(const char *text) { return text != nullptr ? text : "(null)"; }

// One line per key: position, number, name, extension.
void print_lookup(const char *key) {
  std::printf("%s=%d,%d,%s,%s\n", or_null(key), getInternalIndex(key), getFileFormatIndex(key),
              or_null(getFileFormatName(key)), or_null(getFileFormatExtension(key)));
}

struct Lookup {
  const char *key, *expected;
};

// Looks the keys up in a child whose data root is root; returns what it
// printed, or a note of how it ended otherwise.
std::string lookups(const std::string &root, const std::vector<Lookup> &keys) {
  auto r = run_captured([&] {
    setenv("MRDATAROOT", root.c_str(), 1);
    for (const auto &k : keys) print_lookup(k.key);
  });
  if (!r.returned) return "ended with status " + std::to_string(r.status) + ": " + r.out;
  return r.out;
}

std::string expected_lines(const std::vector<Lookup> &keys) {
  std::string text;
  for (const auto &k : keys) text += std::string(or_null(k.key)) + "=" + k.expected + "\n";
  return text;
}

class FileFormats : public satutil_test::ScratchTest {
 protected:
  // Writes a definition file under the scratch data root; returns the root.
  std::string root_with(const std::string &content) {
    scratch.write("common/file_formats.txt", content);
    return scratch.path();
  }
};

}  // namespace

TEST(FileFormatLookup, ByNumberNameOrExtension) {
  // The record of 283 characters in the fixture: "Long" and part00-...-part39.
  std::string long_name = "Long";
  for (int i = 0; i < 40; ++i) {
    char part[16];
    std::snprintf(part, sizeof part, "%spart%02d", i > 0 ? "-" : "", i);
    long_name += part;
  }
  const std::string long_row = "6,30," + long_name + ",long";
  const std::vector<Lookup> keys = {
      {"12", "0,12,HDF4,hdf"},        {"hdf4", "0,12,HDF4,hdf"},
      {"HDF", "0,12,HDF4,hdf"},       {" hdf\t", "0,12,HDF4,hdf"},
      {"012", "-1,-1,(null),(null)"},  // number texts compare as texts
      {"7", "1,7,netCDF,nc"},         {"NC", "1,7,netCDF,nc"},
      {"+5", "2,5,Plus,pls"},         {"5", "-1,-1,(null),(null)"},
      {"-3", "3,-3,Negative,neg"},    {"second", "4,20,hdf4,second"},
      {"a:b:c", "5,21,Colons,a:b:c"}, {"colons", "5,21,Colons,a:b:c"},
      {"LONG", long_row.c_str()},     {long_name.c_str(), long_row.c_str()},
      {"zzz", "-1,-1,(null),(null)"},
  };
  EXPECT_EQ(lookups(kFixtureRoot, keys), expected_lines(keys));
}

TEST(FileFormatLookup, SampleDataTree) {
  const std::vector<Lookup> keys = {
      {"h5", "1,2,HDF5,h5"}, {"geotiff", "4,5,GeoTIFF,tif"}, {"7", "6,7,Text,txt"}};
  EXPECT_EQ(lookups(SATUTIL_SAMPLE_DATA_DIR, keys), expected_lines(keys));
}

TEST_F(FileFormats, CommentsAndEmptyLinesOnlyGiveAnEmptyTable) {
  const std::vector<Lookup> keys = {{"1", "-1,-1,(null),(null)"}, {"#", "-1,-1,(null),(null)"}};
  EXPECT_EQ(lookups(root_with("# nothing here\n\n   \n\t# indented comment\n"), keys),
            expected_lines(keys));
}

TEST_F(FileFormats, BlankKeysNeverLoadTheTable) {
  const std::string root = scratch.file("no-such-root");
  auto r = run_captured([&] {
    setenv("MRDATAROOT", root.c_str(), 1);
    std::printf("%s %s %s %d %d %s\n", or_null(getFileFormatName(nullptr)),
                or_null(getFileFormatName("")), or_null(getFileFormatName(" \t ")),
                getInternalIndex(""), getFileFormatIndex(nullptr),
                or_null(getFileFormatExtension(" ")));
    getFileFormatName("hdf");  // the first real lookup loads, and the file is missing
  });
  EXPECT_CAPTURED_EXIT(r, 1,
                       "(null) (null) (null) -1 -1 (null)\n"
                       "Error - Could not open file format definition file " +
                           definition_path(root) + "\n",
                       "");
}

// Without a data root the installed table is read; where this build's prefix
// has none installed, the message names the path tried.
TEST_F(FileFormats, UnsetOrEmptyDataRootReadsTheInstalledTable) {
  const std::string installed = SATUTIL_INSTALLED_DATA_DIR "/common/file_formats.txt";
  if (std::filesystem::exists(installed)) GTEST_SKIP() << installed << " is installed here";
  for (const bool set_empty : {false, true}) {
    SCOPED_TRACE(set_empty ? "MRDATAROOT empty" : "MRDATAROOT unset");
    auto r = run_captured([&] {
      if (set_empty)
        setenv("MRDATAROOT", "", 1);
      else
        unsetenv("MRDATAROOT");
      if (chdir(scratch.path().c_str()) == 0) getFileFormatName("hdf");
    });
    EXPECT_CAPTURED_EXIT(r, 1,
                         "Error - Could not open file format definition file " +
                             std::filesystem::path(installed).lexically_normal().string() + "\n",
                         "");
  }
}

TEST_F(FileFormats, BadDefinitionFilesEndTheProcess) {
  const std::string long_record = "1:" + std::string(300, 'n') + ":x\n";
  const struct {
    std::string content;
    int check, line;
    const char *what;
  } cases[] = {
      {"# c\n\n1 :HDF:hdf\n", 67, 3, "error reading file type record"},
      {"1:HDF:hdf\nabc\n", 67, 2, "error reading file type record"},
      {"5:\n", 67, 1, "error reading file type record"},
      {"5: \t\n", 67, 1, "error reading file type record"},
      {":a:b\n", 67, 1, "error reading file type record"},
      {"x5:a:b\n", 67, 1, "error reading file type record"},
      // Out of the range of int: no number the table could give back.
      {"99999999999:a:b\n", 67, 1, "error reading file type record"},
      {"1:HDF:hdf\n5:onlyone\n", 110, 2, "did not find second ':'"},
      // A long line counts as one line, not as several pieces.
      {long_record + "2:onlyone\n", 110, 2, "did not find second ':'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content);
    const std::string root = root_with(c.content);
    auto r = run_captured([&] {
      setenv("MRDATAROOT", root.c_str(), 1);
      readFileFormats();
    });
    EXPECT_CAPTURED_EXIT(r, 1,
                         "-E- fileFormatUtils Line " + std::to_string(c.check) + ": " + c.what +
                             " on line " + std::to_string(c.line) + " of file " +
                             definition_path(root) + ".\n",
                         "");
  }
}

TEST_F(FileFormats, UnreadableDefinitionFileEndsTheProcess) {
  // fopen accepts a directory; reading it fails, which must not pass for an
  // empty table.
  std::filesystem::create_directories(scratch.file("common/file_formats.txt"));
  auto r = run_captured([&] {
    setenv("MRDATAROOT", scratch.path().c_str(), 1);
    readFileFormats();
  });
  EXPECT_CAPTURED_EXIT(r, 1,
                       "Error - Could not read file format definition file " +
                           definition_path(scratch.path()) + "\n",
                       "");
}

TEST_F(FileFormats, ReloadReplacesTheTableAndReleasesTheOld) {
  const std::string first = root_with("1:First:one\n2:Second:two\n");
  satutil_test::ScratchDir other;
  other.write("common/file_formats.txt", "3:Third:one\n");
  auto r = run_captured([&] {
    setenv("MRDATAROOT", first.c_str(), 1);
    print_lookup("one");
    setenv("MRDATAROOT", other.path().c_str(), 1);
    std::printf("%d\n", readFileFormats());
    print_lookup("one");
    print_lookup("two");
    for (int i = 0; i < 3; ++i) readFileFormats();
#ifdef SATUTIL_TEST_LSAN
    std::printf("leaks %d\n", __lsan_do_recoverable_leak_check());
#else
    std::printf("leaks 0\n");
#endif
  });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "one=0,1,First,one\n0\none=0,3,Third,one\ntwo=-1,-1,(null),(null)\nleaks 0\n");
}

// A definition file that changes between the two passes: a stream that
// gives other content once it has gone back to its start.
namespace {

struct ChangingFile {
  std::string first, second;
  bool seek_fails = false;
  bool interrupts = false;  // every second read fails with EINTR
  bool rewound = false;
  size_t at = 0;
  int reads = 0;
};

ssize_t changing_read(void *cookie, char *buffer, size_t size) {
  auto *file = static_cast<ChangingFile *>(cookie);
  if (file->interrupts && ++file->reads % 2 == 0) {
    errno = EINTR;
    return -1;
  }
  const std::string &text = file->rewound ? file->second : file->first;
  const size_t n = std::min({size, text.size() - file->at, file->interrupts ? size_t{3} : size});
  std::memcpy(buffer, text.data() + file->at, n);
  file->at += n;
  return static_cast<ssize_t>(n);
}

int changing_seek(void *cookie, off64_t *offset, int whence) {
  auto *file = static_cast<ChangingFile *>(cookie);
  if (file->seek_fails || whence != SEEK_SET || *offset != 0) {
    errno = ESPIPE;
    return -1;
  }
  file->rewound = true;
  file->at = 0;
  return 0;
}

// Loads the table from the changing file in a child, then runs after().
satutil_test::Captured load_changing(ChangingFile file, const std::function<void()> &after = {}) {
  return run_captured([&] {
    cookie_io_functions_t io = {changing_read, nullptr, changing_seek, nullptr};
    std::FILE *stream = fopencookie(&file, "r", io);
    if (stream == nullptr) return;
    satutil::paths::detail::load_file_formats(stream, "changing.txt");
    if (after) after();
  });
}

}  // namespace

TEST(FileFormatsChangingFile, SurplusRecordInTheSecondPass) {
  auto r = load_changing({"1:a:b\n", "1:a:b\n2:c:d\n"});
  EXPECT_CAPTURED_EXIT(r, 1,
                       "-E- fileFormatUtils Line 123: Read more lines the second time through on "
                       "line 2 of file changing.txt.\n",
                       "");
}

TEST(FileFormatsChangingFile, FirstColonGoneInTheSecondPass) {
  auto r = load_changing({"# c\n1:a:b\n", "# c\n1 a b\n"});
  EXPECT_CAPTURED_EXIT(
      r, 1, "-E- fileFormatUtils Line 99: did not fine first ':' on line 2 of file changing.txt.\n",
      "");
}

TEST(FileFormatsChangingFile, RecordsLostInTheSecondPass) {
  auto r = load_changing({"1:a:b\n2:c:d\n", "1:a:b\n# gone\n"});
  EXPECT_CAPTURED_EXIT(r, 1,
                       "-E- fileFormatUtils Line 123: Read fewer lines the second time through on "
                       "line 2 of file changing.txt.\n",
                       "");
}

// A stream without a descriptor is read through stdio, which gives up at
// EINTR: the loader takes the read up again.
TEST(FileFormatsChangingFile, InterruptedReadsOfAStream) {
  ChangingFile file{"# c\n1:a:b\n2:c:d\n", "# c\n1:a:b\n2:c:d\n"};
  file.interrupts = true;
  auto r = load_changing(file, [] { print_lookup("d"); });
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.out, "d=1,2,c,d\n");
}

TEST(FileFormatsChangingFile, StreamThatCannotGoBack) {
  ChangingFile file{"1:a:b\n", "1:a:b\n"};
  file.seek_fails = true;
  auto r = load_changing(file);
  EXPECT_CAPTURED_EXIT(r, 1, "Error - Could not read file format definition file changing.txt\n",
                       "");
}
