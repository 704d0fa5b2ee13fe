// track_resample: resamples a ground track at a fixed along-track spacing.
//
// Reads a text table of points (latitude and longitude columns chosen by
// options, any other columns carried along), measures each segment on the
// WGS 84 ellipsoid, and writes latitude, longitude and the other columns
// interpolated at every multiple of the spacing, with the along-track
// distance in front.
//
//   track_resample ifile=track.txt ofile=out.txt resolution=1km
//   track_resample par=track.par verbose=1
#include <satutil/clo.h>
#include <satutil/geo.h>
#include <satutil/olog.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char *const kHelp =
    "Resamples a ground track at a fixed along-track spacing.\n"
    "The input is a table of blank-separated numbers, one point per line\n"
    "(lines starting with #, ! or / are comments). Segment lengths are\n"
    "geodesic distances on the WGS 84 ellipsoid; latitude, longitude and\n"
    "every other column are interpolated linearly in single precision\n"
    "(about a metre on the coordinates). The output table holds the\n"
    "along-track distance in metres, latitude, longitude, then the other\n"
    "input columns in their order.";

const char *const kResolutionHelp =
    "spacing of the output points:\n"
    "        a number with a unit (250m, 4.5km, 0.01deg), a bare number of metres,\n"
    "        or one of the suite's grid names (1km, hkm, qkm, 4km, smi, ...).\n"
    "        The names are fractions of a degree on the equator, not round\n"
    "        kilometres (1km is 1159.578 m, qkm 289.895 m)";

struct Track {
  std::vector<double> lat, lon;
  std::vector<std::vector<double>> extra;  // the other columns, in input order
};

clo_list *g_options = nullptr;

// Ends the program with a clear message through the default logger.
[[noreturn]] void fail(const char *format, const std::string &what) {
  olog_error(nullptr, format, what.c_str());
  if (g_options != nullptr) clo_deleteList(g_options);
  olog_destroy_default();
  std::exit(1);
}

std::string expand_path(const char *name) {
  char path[1024];
  parse_file_name(name, path);
  return path;
}

Track read_track(const std::string &path, int lat_col, int lon_col, bool verbose) {
  int m = table_column_count(path.c_str());
  if (m < 0) fail("track_resample: %s cannot be read or holds no data\n", path);
  int n = table_row_count(path.c_str());
  if (n < 0) fail("track_resample: %s cannot be read\n", path);
  if (lat_col < 1 || lat_col > m || lon_col < 1 || lon_col > m || lat_col == lon_col)
    fail("track_resample: %s\n",
         "lat_col and lon_col must be two different columns between 1 and " + std::to_string(m) +
             " (the file's column count)");
  // n counts the data lines; a line that does not parse is skipped (the
  // reader says which), so the rows stored can be fewer.
  double *table = table_read_r8_rows(path.c_str(), m, n, &n);
  if (table == nullptr) fail("track_resample: %s cannot be read\n", path);
  if (n < 2) {
    table_free_r8(table);
    fail("track_resample: %s holds fewer than two points\n", path);
  }

  // The reader keeps each file column contiguous: column i, row j at i*n + j.
  auto at = [&](int col, int row) { return table[static_cast<size_t>(col) * n + row]; };
  Track track;
  track.extra.resize(static_cast<size_t>(m - 2));
  int dropped = 0;
  for (int j = 0; j < n; ++j) {
    double lat = at(lat_col - 1, j), lon = at(lon_col - 1, j);
    // No distance can be measured to a point that is not on the globe (the
    // distance would be NaN): most often lat_col names another column.
    if (!(std::fabs(lat) <= 90) || !std::isfinite(lon)) {
      char where[160];
      std::snprintf(where, sizeof where, "row %d (latitude %g, longitude %g)", j + 1, lat, lon);
      table_free_r8(table);
      fail("track_resample: %s\n",
           path + ": " + where + " is not on the globe; check lat_col and lon_col");
    }
    if (!track.lat.empty() && lat == track.lat.back() && lon == track.lon.back()) {
      ++dropped;
      continue;
    }
    track.lat.push_back(lat);
    track.lon.push_back(lon);
    size_t k = 0;
    for (int i = 0; i < m; ++i)
      if (i != lat_col - 1 && i != lon_col - 1) track.extra[k++].push_back(at(i, j));
  }
  table_free_r8(table);
  if (dropped > 0 && verbose)
    olog_info(nullptr, "dropped %d repeated point%s (zero-length segments)\n", dropped,
              dropped == 1 ? "" : "s");
  if (track.lat.size() < 2) fail("track_resample: %s holds fewer than two distinct points\n", path);
  return track;
}

// Writes the output table; a table that did not reach the file whole ends
// the program. A partial file that this run created is removed, so that no
// later step takes it for a result; anything that was there before (a file
// now cut, a device such as /dev/full) is left alone.
void write_output(const std::string &path, int m, int n, const std::vector<double> &table) {
  struct stat before;
  const bool existed = lstat(path.c_str(), &before) == 0;
  if (table_write_r8(path.c_str(), m, n, table.data()) == 0) return;
  struct stat after;
  if (!existed && lstat(path.c_str(), &after) == 0 && S_ISREG(after.st_mode))
    std::remove(path.c_str());
  fail("track_resample: %s could not be written\n", path);
}

std::vector<float> to_float(const std::vector<double> &v) {
  return std::vector<float>(v.begin(), v.end());
}

}  // namespace

int main(int argc, char **argv) {
  clo_setVersion2("track_resample", "1.0");
  clo_setHelpStr(kHelp);
  clo_list *list = clo_createList();
  g_options = list;
  clo_addOption(list, "ifile", CLO_DT_IFILE, nullptr, "input track table");
  clo_addOption(list, "ofile", CLO_DT_OFILE, "track_resampled.txt", "output table");
  clo_addOption(list, "resolution", CLO_DT_STRING, "1km", kResolutionHelp);
  clo_addOption(list, "lat_col", CLO_DT_INT, "1",
                "column of the latitudes (degrees), counted from 1");
  clo_addOption(list, "lon_col", CLO_DT_INT, "2",
                "column of the longitudes (degrees), counted from 1");
  clo_addOption(list, "verbose", CLO_DT_BOOLEAN, "false", "print what is done");
  if (argc == 1) {
    clo_printUsage(list);
    clo_deleteList(list);
    return 1;
  }
  clo_readArgs(list, argc, argv);

  const bool verbose = clo_getBool(list, "verbose") != 0;
  if (!clo_isSet(list, "ifile")) fail("track_resample: %s\n", "ifile must be given");
  const std::string ifile = expand_path(clo_getString(list, "ifile"));
  const std::string ofile = expand_path(clo_getString(list, "ofile"));
  const std::string resolution_text = clo_getString(list, "resolution");
  const double spacing = str2resolution(resolution_text.c_str());
  if (!(spacing > 0) || spacing == -32767.0)
    fail("track_resample: resolution=%s is not a spacing\n", resolution_text);

  Track track =
      read_track(ifile, clo_getInt(list, "lat_col"), clo_getInt(list, "lon_col"), verbose);
  const size_t n = track.lat.size();
  if (verbose) olog_info(nullptr, "read %zu points from %s\n", n, ifile.c_str());

  std::vector<double> along(n, 0.0);
  for (size_t j = 1; j < n; ++j)
    along[j] = along[j - 1] +
               vincenty_distance(track.lat[j - 1], track.lon[j - 1], track.lat[j], track.lon[j]);
  const double length = along.back();

  const size_t out_n = static_cast<size_t>(std::floor(length / spacing)) + 1;
  std::vector<float> query(out_n);
  for (size_t k = 0; k < out_n; ++k)
    query[k] = static_cast<float>(static_cast<double>(k) * spacing);
  const std::vector<float> xa = to_float(along);

  const size_t out_m = 3 + track.extra.size();
  std::vector<double> out(out_m * out_n);  // each output line contiguous
  std::vector<float> yq(out_n);
  auto resample_into = [&](const std::vector<double> &column, size_t col) {
    std::vector<float> ya = to_float(column);
    lspline(xa.data(), ya.data(), static_cast<int>(n), query.data(), yq.data(),
            static_cast<int>(out_n));
    for (size_t k = 0; k < out_n; ++k) out[k * out_m + col] = yq[k];
  };
  for (size_t k = 0; k < out_n; ++k) out[k * out_m] = static_cast<double>(k) * spacing;
  resample_into(track.lat, 1);
  resample_into(track.lon, 2);
  for (size_t e = 0; e < track.extra.size(); ++e) resample_into(track.extra[e], 3 + e);

  write_output(ofile, static_cast<int>(out_m), static_cast<int>(out_n), out);
  if (verbose) olog_info(nullptr, "wrote %s\n", ofile.c_str());
  std::printf("track_resample: %zu points in, %zu points out, track length %s, spacing %s\n", n,
              out_n, resolution2str(length), resolution2string(spacing).c_str());
  // The summary may still sit in stdio's buffer: a full disk or a closed
  // pipe shows only here.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    fail("track_resample: %s\n", "could not write to standard output");
  clo_deleteList(list);
  olog_destroy_default();
  return 0;
}
