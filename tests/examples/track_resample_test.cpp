// The example tool end to end: command line and parameter file, the written
// table read back, the XML dump, and every bad input's message and status.
#include <satutil/table.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support.hpp"

using satutil_test::Captured;
using satutil_test::ScratchTest;

namespace {

const std::string kSample = std::string(SATUTIL_SAMPLE_DATA_DIR) + "/tracks/sample_track.txt";
const std::string kSamplePar = std::string(SATUTIL_SAMPLE_DATA_DIR) + "/tracks/sample_track.par";

// A run that ends on an error leaves the tool's objects behind, as any
// program that exits does; leak checks (in sanitizer builds) cover the runs
// that succeed.
Captured run_tool(const std::vector<std::string> &args, bool expect_failure = false,
                  const std::function<void()> &before = nullptr) {
  return satutil_test::run_program(TRACK_RESAMPLE, args, [&] {
    if (before) before();
    if (expect_failure) {
      const char *old = std::getenv("ASAN_OPTIONS");
      std::string options = std::string(old != nullptr ? old : "") + ":detect_leaks=0";
      setenv("ASAN_OPTIONS", options.c_str(), 1);
    }
  });
}

// The default logger stamps its error lines with the local time.
std::string without_time(const std::string &text) {
  return std::regex_replace(text, std::regex("^[0-9T:+-]+ \\[ERROR\\] ", std::regex::multiline),
                            "[ERROR] ");
}

struct Table {
  int m = 0, n = 0;
  std::vector<double> values;  // column i, row j at i*n + j
  double at(int col, int row) const { return values[static_cast<size_t>(col) * n + row]; }
};

Table read_table(const std::string &path) {
  Table t;
  t.m = table_column_count(path.c_str());
  t.n = table_row_count(path.c_str());
  if (t.m > 0 && t.n > 0) {
    double *data = table_read_r8(path.c_str(), t.m, t.n);
    if (data != nullptr) t.values.assign(data, data + static_cast<size_t>(t.m) * t.n);
    table_free_r8(data);
  }
  return t;
}

class TrackResample : public ScratchTest {};

}  // namespace

TEST_F(TrackResample, ResamplesTheSampleTrackFromAParameterFile) {
  std::string out = scratch.file("out.txt");
  // The command line wins over the parameter file, whatever the order.
  Captured r = run_tool({"ofile=" + out, "par=" + kSamplePar, "ifile=" + kSample});
  ASSERT_TRUE(r.status == 0 && r.signal == 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "dropped 1 repeated point (zero-length segments)\n"
            "read 30 points from " +
                kSample +
                "\n"
                "wrote " +
                out +
                "\n"
                "track_resample: 30 points in, 452 points out, track length 2031.712589 km, "
                "spacing 4.500000 km\n");

  Table t = read_table(out);
  ASSERT_EQ(t.m, 5);  // distance, latitude, longitude, time, temperature
  ASSERT_EQ(t.n, 452);
  EXPECT_EQ(t.at(0, 0), 0.0);
  EXPECT_EQ(t.at(1, 0), 14.0);
  EXPECT_EQ(t.at(2, 0), -120.0);
  EXPECT_EQ(t.at(3, 0), 0.0);
  EXPECT_EQ(t.at(0, 451), 451 * 4500.0);
  for (int j = 1; j < t.n; ++j) {
    EXPECT_EQ(t.at(0, j) - t.at(0, j - 1), 4500.0);
    EXPECT_LT(t.at(1, j), t.at(1, j - 1));  // a descending pass
    EXPECT_GE(t.at(3, j), t.at(3, j - 1));  // time runs forward
  }
  // The last output point lies before the track's end (290 s).
  EXPECT_LT(t.at(3, 451), 290.0);
  EXPECT_GT(t.at(3, 451), 280.0);
}

TEST_F(TrackResample, NamedResolutionsAreTheSuitesGridSizes) {
  std::string out = scratch.file("out.txt");
  Captured r =
      run_tool({"ifile=" + kSample, "ofile=" + out, "lat_col=2", "lon_col=3", "resolution=1km"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "track_resample: 30 points in, 1753 points out, track length 2031.712589 km, spacing "
            "1.159578 km\n");
  Table t = read_table(out);
  ASSERT_EQ(t.n, 1753);
  EXPECT_DOUBLE_EQ(t.at(0, 1), 1159.578029097222);
}

TEST_F(TrackResample, HelpAndXmlDump) {
  Captured help = run_tool({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("1km is 1159.578 m"), std::string::npos);
  EXPECT_NE(help.out.find("about a metre on the coordinates"), std::string::npos);

  std::string xml = scratch.file("options.xml");
  Captured dump = run_tool({"par=" + kSamplePar, "dump_options_xmlfile=" + xml});
  EXPECT_EQ(dump.status, 0) << dump.err;
  std::string cmd = "xmllint --noout '" + xml + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(satutil_test::read_file(xml).find("<name>resolution</name>"), std::string::npos);
}

TEST_F(TrackResample, BadInputsEndWithAClearMessage) {
  std::string comments = scratch.write("comments.txt", "# nothing here\n\n");
  std::string one = scratch.write("one.txt", "1 2\n");
  std::string same = scratch.write("same.txt", "1 2\n1 2\n1 2\n");
  std::string missing = scratch.file("missing.txt");
  struct Case {
    std::vector<std::string> args;
    std::string err;  // the tool's own last line, time stamp removed
  } cases[] = {
      {{"ifile=" + missing},
       "[ERROR] track_resample: " + missing + " cannot be read or holds no data\n"},
      {{"ifile=" + comments},
       "[ERROR] track_resample: " + comments + " cannot be read or holds no data\n"},
      {{"ifile=" + one}, "[ERROR] track_resample: " + one + " holds fewer than two points\n"},
      {{"ifile=" + same},
       "[ERROR] track_resample: " + same + " holds fewer than two distinct points\n"},
      {{"ifile=" + kSample, "resolution=fast"},
       "[ERROR] track_resample: resolution=fast is not a spacing\n"},
      {{"ifile=" + kSample, "resolution=-5m"},
       "[ERROR] track_resample: resolution=-5m is not a spacing\n"},
      {{"ifile=" + kSample, "lat_col=0"},
       "[ERROR] track_resample: lat_col and lon_col must be two different columns between 1 and 4 "
       "(the "
       "file's column count)\n"},
      {{"ifile=" + kSample, "lon_col=5"},
       "[ERROR] track_resample: lat_col and lon_col must be two different columns between 1 and 4 "
       "(the "
       "file's column count)\n"},
      {{"ofile=x"}, "[ERROR] track_resample: ifile must be given\n"},
      // lat_col is 1 by default, the time column of the sample.
      {{"ifile=" + kSample},
       "[ERROR] track_resample: " + kSample +
           ": row 12 (latitude 100, longitude 7.79891) is not on the globe; check lat_col and "
           "lon_col\n"},
  };
  for (const auto &c : cases) {
    Captured r = run_tool(c.args, true);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.signal, 0);
    std::string err = without_time(r.err);
    ASSERT_GE(err.size(), c.err.size()) << err;
    EXPECT_EQ(err.substr(err.size() - c.err.size()), c.err);
  }
  // A value that is not a number is the options subsystem's to report.
  Captured r = run_tool({"ifile=" + kSample, "lat_col=two"}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("-E- "), std::string::npos);
}

// Output that does not reach its destination is a failure: the status says
// so, a message names it, and no line claims it was written.
TEST_F(TrackResample, OutputThatCannotBeWrittenEndsWithStatus1) {
  const std::string report = "\nR8MAT_WRITE - Fatal error!\n  Could not write the output file.\n";
  Captured full = run_tool(
      {"ifile=" + kSample, "ofile=/dev/full", "lat_col=2", "lon_col=3", "verbose=1"}, true);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out,
            "dropped 1 repeated point (zero-length segments)\n"
            "read 30 points from " +
                kSample + "\n");
  EXPECT_EQ(without_time(full.err),
            report + "[ERROR] track_resample: /dev/full could not be written\n");

  // A file may not grow past 1000 bytes: a file this run created is removed,
  // one that was there before is left as it is (cut short).
  auto small_files = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  const std::string created = scratch.file("new.txt");
  const std::vector<std::string> columns = {"lat_col=2", "lon_col=3"};
  auto args = [&](const std::string &ofile) {
    std::vector<std::string> a = {"ifile=" + kSample, "ofile=" + ofile};
    a.insert(a.end(), columns.begin(), columns.end());
    return a;
  };
  Captured r = run_tool(args(created), true, small_files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(without_time(r.err),
            report + "[ERROR] track_resample: " + created + " could not be written\n");
  EXPECT_NE(access(created.c_str(), F_OK), 0);
  const std::string old = scratch.write("old.txt", "earlier output\n");
  r = run_tool(args(old), true, small_files);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(satutil_test::read_file(old).size(), 1000u);

  // The summary on a full standard output.
  const std::string out = scratch.file("out.txt");
  r = run_tool(args(out), true, [] { satutil_test::redirect_stdout("/dev/full"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_time(r.err), "[ERROR] track_resample: could not write to standard output\n");
}

// A line of the track that does not parse is reported and leaves no point
// behind (it used to become a point at 0, 0).
TEST_F(TrackResample, MalformedLinesAreSkippedWithAWarning) {
  const std::string track = scratch.write("track.txt",
                                          "lat lon\n"
                                          "10 20\n"
                                          "10.5 oops\n"
                                          "11 20\n");
  const std::string out = scratch.file("out.txt");
  Captured r = run_tool({"ifile=" + track, "ofile=" + out, "resolution=10km"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "\nR8MAT_DATA_READ - Warning!\n  Line 1 of \"" + track +
                       "\" does not hold 2 values; it is skipped.\n"
                       "\nR8MAT_DATA_READ - Warning!\n  Line 3 of \"" +
                       track + "\" does not hold 2 values; it is skipped.\n");
  EXPECT_NE(r.out.find("2 points in"), std::string::npos) << r.out;
  Table t = read_table(out);
  ASSERT_GT(t.n, 1);
  EXPECT_EQ(t.at(1, 0), 10.0);
  EXPECT_EQ(t.at(2, t.n - 1), 20.0);
}
