// table_stats: the count, minimum, maximum, mean and standard deviation of
// every column of a numeric text table; a program written with the C++
// interface from end to end.
//
//   satutil-table-stats ifile=track.txt ofile=stats.txt
//   satutil-table-stats par=stats.par log_level=debug lenient=true
//
// The output table has one line per column: its number (from 1), the count,
// the minimum, the maximum, the mean and the standard deviation.
#include <satutil/log.hpp>
#include <satutil/options.hpp>
#include <satutil/table.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Settings {
  std::string input;
  std::string output;
  std::string level = "notice";
  bool lenient = false;
  int minRows = 1;
};

const std::vector<std::string> kLevels = {"debug", "info", "notice", "warning", "error"};

satutil::Severity severityOf(const std::string &level) {
  for (size_t i = 0; i < kLevels.size(); ++i)
    if (kLevels[i] == level) return static_cast<satutil::Severity>(i);
  return satutil::Severity::notice;
}

// Reads the command line and parameter files into settings; the options
// end the program (help, version, a bad value) through the returned status.
int readSettings(int argc, char *argv[], Settings &s) {
  satutil::Options options;
  satutil::Options::set_version("satutil-table-stats", "1.0");
  satutil::Options::set_help(
      "The count, minimum, maximum, mean and standard deviation of every\n"
      "column of a numeric text table, one output line per column.");
  options.add_input_file("ifile", "input table").required().bind(&s.input);
  options.add_output_file("ofile", std::string("-"), "output table (- for standard output)")
      .bind(&s.output);
  options.add<std::string>("log_level", s.level, "least severity logged on stderr")
      .one_of(kLevels)
      .bind(&s.level);
  options.add<bool>("lenient", false, "leave out lines without a value per column")
      .bind(&s.lenient);
  options.add<int>("min_rows", 1, "fewest rows the table must hold")
      .range(1, 1000000000)
      .bind(&s.minRows);
  try {
    options.parse(argc, argv);
  } catch (const satutil::HelpRequested &h) {
    return h.print();
  } catch (const satutil::Error &e) {
    std::fputs(e.what(), stderr);
    return e.status();
  }
  return -1;
}

}  // namespace

int main(int argc, char *argv[]) {
  Settings s;
  if (const int status = readSettings(argc, argv, s); status >= 0) return status;
  try {
    satutil::Logger log(
        {satutil::Backend::formatted(stderr, "table_stats: [%l] %s", severityOf(s.level))});
    const satutil::Table table = satutil::read_table(
        s.input, s.lenient ? satutil::SkippedLines::lenient : satutil::SkippedLines::strict);
    for (int line : table.skipped) log.warning("line %d left out\n", line);
    log.info("%d rows of %d columns from %s\n", table.rows, table.columns, s.input.c_str());
    if (table.rows < s.minRows) {
      log.error("%s holds %d rows, fewer than min_rows=%d\n", s.input.c_str(), table.rows,
                s.minRows);
      return 1;
    }
    satutil::Table stats;
    stats.columns = 6;
    stats.rows = table.columns;
    for (int c = 0; c < table.columns; ++c) {
      double lo = INFINITY, hi = -INFINITY, sum = 0;
      for (int r = 0; r < table.rows; ++r) {
        const double v = table(r, c);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
        sum += v;
      }
      const double mean = table.rows > 0 ? sum / table.rows : NAN;
      double squares = 0;
      for (int r = 0; r < table.rows; ++r) squares += (table(r, c) - mean) * (table(r, c) - mean);
      const double sd = table.rows > 1 ? std::sqrt(squares / (table.rows - 1)) : 0.0;
      stats.values.insert(stats.values.end(),
                          {double(c + 1), double(table.rows), lo, hi, mean, sd});
      log.debug("column %d: mean %g\n", c + 1, mean);
    }
    satutil::write_table(s.output == "-" ? "/dev/stdout" : s.output, stats);
    return 0;
  } catch (const satutil::Error &e) {
    std::fprintf(stderr, "table_stats: %s", e.what());
    return e.status();
  }
}
