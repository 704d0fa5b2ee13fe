// The table unit's table files: counting their columns and rows, reading
// them into arrays, writing arrays back, and the C layer over all of it.
#include <satutil/table.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "table/table_core.hpp"
#include "table/table_split.hpp"
#include "util/float_narrow.hpp"

namespace satutil::table::detail {

void report(std::initializer_list<std::string_view> pieces) noexcept {
  for (std::string_view piece : pieces) std::fwrite(piece.data(), 1, piece.size(), stderr);
}

// A skipped line would otherwise leave the caller a row of zeros that looks
// like data, or a table shorter than the line count with no word why.
void report_skipped(const char *heading, std::size_t line_number, const std::string &file_name,
                    int m) noexcept {
  char number[24], values[16];
  std::snprintf(number, sizeof number, "%zu", line_number);
  std::snprintf(values, sizeof values, "%d", m);
  report({"\n", heading, "  Line ", number, " of \"", file_name, "\" does not hold ", values,
          " values; it is skipped.\n"});
}

}  // namespace satutil::table::detail

namespace detail = satutil::table::detail;
using detail::element_count;
using detail::len_trim;
using detail::report;
using detail::report_skipped;
using detail::to_int;

namespace {

// For the files read: a failed close loses nothing. The writer checks its
// close itself.
struct FileCloser {
  void operator()(std::FILE *f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Whole blocks go straight into the LineReader's buffer; stdio's own would
// be a second copy of every byte.
File open_unbuffered(const std::string &file_name) noexcept {
  File file(std::fopen(file_name.c_str(), "r"));
  if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

// Back to the start of the file for the next pass of a read that opened it
// once.
bool rewind_file(std::FILE *file) noexcept { return std::fseek(file, 0, SEEK_SET) == 0; }

// The threads a read or a row count of the open file uses, and its size: more
// than 1 only for a large regular file.
unsigned threads_for(std::FILE *file, std::uint64_t *size) noexcept {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 1;
  *size = static_cast<std::uint64_t>(st.st_size);
  return detail::split_threads(*size);
}

// Line feed separated lines of a file, read in large blocks into one buffer
// that grows only for a line longer than it. A last line without its line
// feed is a line like any other.
class LineReader {
 public:
  explicit LineReader(std::FILE *file) noexcept : file_(file) {}
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;

  // The next line, without its line feed; false at the end of the file or
  // when memory for a long line runs out (failed() tells which).
  bool next(std::string_view *line) noexcept {
    for (;;) {
      if (begin_ < end_) {
        const char *start = buffer_ + begin_;
        const void *feed = std::memchr(buffer_ + scanned_, '\n', end_ - scanned_);
        if (feed != nullptr) {
          const char *stop = static_cast<const char *>(feed);
          *line = std::string_view(start, static_cast<std::size_t>(stop - start));
          begin_ = scanned_ = static_cast<std::size_t>(stop - buffer_) + 1;
          return true;
        }
        scanned_ = end_;
        if (at_end_) {
          *line = std::string_view(start, end_ - begin_);
          begin_ = scanned_ = end_;
          return true;
        }
      }
      if (at_end_ || !refill()) return false;
    }
  }
  bool failed() const noexcept { return failed_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;

  bool refill() noexcept {
    const std::size_t rest = end_ - begin_;
    if (begin_ > 0) {
      std::memmove(buffer_, buffer_ + begin_, rest);
      scanned_ -= begin_;
      begin_ = 0;
      end_ = rest;
    }
    if (end_ == capacity_) {
      const std::size_t grown = capacity_ == 0 ? kBlock : capacity_ * 2;
      void *bigger = grown > capacity_ ? std::realloc(buffer_, grown) : nullptr;
      if (bigger == nullptr) {
        failed_ = true;
        return false;
      }
      buffer_ = static_cast<char *>(bigger);
      capacity_ = grown;
    }
    const std::size_t got = std::fread(buffer_ + end_, 1, capacity_ - end_, file_);
    // A read error ends the file as the end of the file does.
    if (got == 0) at_end_ = true;
    end_ += got;
    return true;
  }

  std::FILE *file_;
  char *buffer_ = nullptr;
  std::size_t capacity_ = 0, begin_ = 0, end_ = 0, scanned_ = 0;
  bool at_end_ = false, failed_ = false;
};

inline bool is_comment(std::string_view line) noexcept {
  return !line.empty() && (line[0] == '#' || line[0] == '!' || line[0] == '/');
}
inline bool is_data(std::string_view line) noexcept {
  return !is_comment(line) && len_trim(line.data(), line.size()) > 0;
}

// ---- counting ----

void report_column_open(const std::string &file_name) noexcept {
  report({"\n", "FILE_COLUMN_COUNT - Fatal error!\n", "  Could not open the file:\n", "  \"",
          file_name, "\"\n"});
}

int count_columns(std::FILE *file, const std::string &) noexcept {
  LineReader reader(file);
  std::string_view line;
  while (reader.next(&line))
    if (is_data(line)) return to_int(detail::word_count(line.data(), line.size()));
  if (reader.failed()) return -1;
  report(
      {"\n", "FILE_COLUMN_COUNT - Warning!\n", "  The file does not seem to contain any data.\n"});
  return -1;
}

int count_columns(const std::string &file_name) noexcept {
  File file = open_unbuffered(file_name);
  if (!file) {
    report_column_open(file_name);
    return -1;
  }
  return count_columns(file.get(), file_name);
}

int count_rows(std::FILE *file, const std::string &file_name) noexcept {
  std::uint64_t size = 0;
  std::size_t rows = 0;
  if (const unsigned threads = threads_for(file, &size); threads > 1) {
    const detail::SplitStatus status = detail::split_count(fileno(file), size, threads, &rows);
    if (status == detail::SplitStatus::read_error)
      report({"\n", "FILE_ROW_COUNT - Fatal error!\n", "  Could not read the input file: \"",
              file_name, "\".\n"});
    return status == detail::SplitStatus::ok ? to_int(rows) : -1;
  }
  LineReader reader(file);
  std::string_view line;
  while (reader.next(&line))
    if (is_data(line)) ++rows;
  if (reader.failed()) return -1;
  return to_int(rows);
}

int count_rows(const std::string &file_name) noexcept {
  File file = open_unbuffered(file_name);
  if (!file) {
    report({"\n", "FILE_ROW_COUNT - Fatal error!\n", "  Could not open the input file: \"",
            file_name, "\"\n"});
    return -1;
  }
  return count_rows(file.get(), file_name);
}

// The header read on a file that the caller opened (file) or that each count
// opens for itself (null).
void read_header(const std::string &file_name, int &m, int &n, const char *heading,
                 std::FILE *file = nullptr) noexcept {
  m = file != nullptr ? count_columns(file, file_name) : count_columns(file_name);
  if (m <= 0) {
    report({"\n", heading, "  FILE_COLUMN_COUNT failed.\n"});
    n = -1;
    return;
  }
  n = file == nullptr     ? count_rows(file_name)
      : rewind_file(file) ? count_rows(file, file_name)
                          : -1;
  if (n <= 0) report({"\n", heading, "  FILE_ROW_COUNT failed.\n"});
}

// ---- reading ----

// A parsed double as the float the reader stores: the nearest float, except
// that every NaN becomes the one positive quiet NaN. The parser makes its
// NaNs from 0 * infinity or infinity / infinity ("0e400"), whose sign and
// payload are the hardware's (negative on x86); the reader has always stored
// one NaN whatever the machine. The options subsystem keeps a NaN's sign
// instead, since "-nan" is a value its user wrote.
float nearest_float_one_nan(double v) noexcept {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  return satutil::util::detail::nearest_float(v);
}

inline double store_as(double v, double *) noexcept { return v; }
inline float store_as(double v, float *) noexcept { return nearest_float_one_nan(v); }
inline int store_as(int v, int *) noexcept { return v; }

// The headings a data reader reports under.
struct Headings {
  const char *fatal;    // the file cannot be opened
  const char *warning;  // a data line is skipped
};
constexpr Headings kR8Headings = {"R8MAT_DATA_READ - Fatal error!\n",
                                  "R8MAT_DATA_READ - Warning!\n"};
constexpr Headings kI4Headings = {"I4MAT_DATA_READ - Fatal error!\n",
                                  "I4MAT_DATA_READ - Warning!\n"};
// Text kept as is: the float reader reports under the double reader's
// heading, as it always has.
constexpr Headings kR4Headings = kR8Headings;
constexpr const char *kR8Header = "R8MAT_HEADER_READ - Fatal error!\n";
constexpr const char *kI4Header = "I4MAT_HEADER_READ - Fatal error!\n";

// One row of a split read: the values of a line as the reader stores them.
template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
bool parse_row(const char *s, std::size_t len, int m, void *scratch, void *row) noexcept {
  Elem *out = static_cast<Elem *>(row);
  if constexpr (std::is_same_v<Elem, Value>) {
    return !Parse(s, len, m, out);
  } else {
    Value *values = static_cast<Value *>(scratch);
    if (Parse(s, len, m, values)) return false;
    for (int i = 0; i < m; ++i) out[i] = store_as(values[i], static_cast<Elem *>(nullptr));
    return true;
  }
}

// Rows of a piece, row after row, into their column-contiguous places.
template <class Elem>
void place_rows(const void *rows, std::size_t count, std::size_t m, void *table, std::size_t n,
                std::size_t j0) noexcept {
  const Elem *from = static_cast<const Elem *>(rows);
  Elem *to = static_cast<Elem *>(table) + j0;
  for (std::size_t j = 0; j < count; ++j, from += m)
    for (std::size_t i = 0; i < m; ++i) to[i * n + j] = from[i];
}

// Reads the first n data lines that parse into m values. Without `stored`
// the table is laid out for n rows and the rows no line filled are zeros;
// with it, *stored receives the rows filled and the table is laid out for
// that many (the rest of the block is unused).
template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_data(std::FILE *file, const std::string &file_name, int m, int n,
                const Headings &headings, std::size_t *stored) noexcept {
  std::size_t count = 0;
  if (m < 1 || !element_count(m, n, &count)) return nullptr;
  std::unique_ptr<Elem[]> table(new (std::nothrow) Elem[count]);
  std::unique_ptr<Value[]> values(new (std::nothrow) Value[static_cast<std::size_t>(m)]);
  if (!table || !values) return nullptr;

  const auto rows = static_cast<std::size_t>(n);
  const auto columns = static_cast<std::size_t>(m);
  std::size_t j = 0, line_number = 0;
  std::uint64_t size = 0;
  const unsigned threads = rows > 0 ? threads_for(file, &size) : 1;
  if (threads > 1) {
    const detail::SplitRows split = {&file_name,
                                     headings.warning,
                                     headings.fatal,
                                     m,
                                     sizeof(Elem) * columns,
                                     sizeof(Value) * columns,
                                     parse_row<Elem, Value, Parse>,
                                     place_rows<Elem>};
    if (detail::split_read(fileno(file), size, threads, split, table.get(), rows, &j) !=
        detail::SplitStatus::ok)
      return nullptr;
  }
  LineReader reader(file);
  std::string_view line;
  while (threads == 1 && j < rows && reader.next(&line)) {
    ++line_number;
    if (!is_data(line)) continue;
    if (Parse(line.data(), line.size(), m, values.get())) {
      report_skipped(headings.warning, line_number, file_name, m);
      continue;
    }
    for (std::size_t i = 0; i < columns; ++i)
      table[i * rows + j] = store_as(values[i], static_cast<Elem *>(nullptr));
    ++j;
  }
  if (reader.failed()) return nullptr;
  if (stored != nullptr) {
    // Each column moves down to its place for j rows; a column's new place
    // never reaches the old place of a later one.
    *stored = j;
    if (j < rows)
      for (std::size_t i = 1; i < columns; ++i)
        std::memmove(table.get() + i * j, table.get() + i * rows, j * sizeof(Elem));
    return table.release();
  }
  // Rows no line filled read as zeros rather than as whatever the heap held.
  for (std::size_t i = 0; i < columns; ++i) {
    Elem *column = table.get() + i * rows;
    std::fill(column + j, column + rows, Elem{});
  }
  return table.release();
}

template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_data(const std::string &file_name, int m, int n, const Headings &headings,
                std::size_t *stored = nullptr) noexcept {
  File file = open_unbuffered(file_name);
  if (!file) {
    report({"\n", headings.fatal, "  Could not open the input file: \"", file_name, "\"\n"});
    return nullptr;
  }
  return read_data<Elem, Value, Parse>(file.get(), file_name, m, n, headings, stored);
}

// The header read and the data read with the counts found, on one open of
// the file, with the reports of the two reads made one after the other: an
// unopenable file is reported by the column count, the header read and the
// data read; *m and *n are set as the header read sets them, and n then to
// the rows stored.
template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_all(const std::string &file_name, int &m, int &n, const char *header_heading,
               const Headings &headings) noexcept {
  File file = open_unbuffered(file_name);
  if (!file) {
    report_column_open(file_name);
    report({"\n", header_heading, "  FILE_COLUMN_COUNT failed.\n"});
    m = n = -1;
    report({"\n", headings.fatal, "  Could not open the input file: \"", file_name, "\"\n"});
    return nullptr;
  }
  read_header(file_name, m, n, header_heading, file.get());
  std::size_t stored = 0;
  Elem *table = nullptr;
  if (m >= 1 && n >= 0 && rewind_file(file.get()))
    table = read_data<Elem, Value, Parse>(file.get(), file_name, m, n, headings, &stored);
  if (table != nullptr) n = to_int(stored);
  return table;
}

// ---- writing ----

// 0, or -1 after the report. What stdio still buffers is written by fclose,
// so a full disk may show there and only there.
template <class T, class Put>
int write_table(const std::string &file_name, int m, int n, const T *table, const char *heading,
                Put put) noexcept {
  std::FILE *file = std::fopen(file_name.c_str(), "w");
  if (file == nullptr) {
    report({"\n", heading, "  Could not open the output file.\n"});
    return -1;
  }
  bool failed = false;
  for (long long j = 0; j < n && !failed; ++j) {
    for (long long i = 0; i < m; ++i) put(file, table[j * m + i]);
    std::fputc('\n', file);
    failed = std::ferror(file) != 0;
  }
  if (std::fclose(file) != 0) failed = true;
  if (!failed) return 0;
  report({"\n", heading, "  Could not write the output file.\n"});
  return -1;
}

int write_r8(const std::string &file_name, int m, int n, const double *table) noexcept {
  return write_table(file_name, m, n, table, "R8MAT_WRITE - Fatal error!\n",
                     [](std::FILE *f, double v) { std::fprintf(f, "  %24.16g", v); });
}
int write_i4(const std::string &file_name, int m, int n, const int *table) noexcept {
  return write_table(file_name, m, n, table, "I4MAT_WRITE - Fatal error!\n",
                     [](std::FILE *f, int v) { std::fprintf(f, "  %10d", v); });
}

// Exceptions never leave through the C layer: building the std::string is
// the only thing that can throw.
template <class R, class F>
R guarded(R fallback, F f) noexcept {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

}  // namespace

// ---- table files: standard-string layer ----

int file_column_count(std::string file_name) { return count_columns(file_name); }
int file_row_count(std::string file_name) { return count_rows(file_name); }

void r8mat_header_read(std::string file_name, int &m, int &n) {
  read_header(file_name, m, n, kR8Header);
}
void i4mat_header_read(std::string file_name, int &m, int &n) {
  read_header(file_name, m, n, kI4Header);
}

double *r8mat_data_read(std::string file_name, int m, int n) {
  return read_data<double, double, detail::parse_r8vec>(file_name, m, n, kR8Headings);
}
int *i4mat_data_read(std::string file_name, int m, int n) {
  return read_data<int, int, detail::parse_i4vec>(file_name, m, n, kI4Headings);
}
float *r4mat_data_read(std::string file_name, int m, int n) {
  return read_data<float, double, detail::parse_r8vec>(file_name, m, n, kR4Headings);
}

// n becomes the rows stored, so that a skipped line leaves no row of zeros.
double *r8mat_read(std::string file_name, int &m, int &n) {
  return read_all<double, double, detail::parse_r8vec>(file_name, m, n, kR8Header, kR8Headings);
}
int *i4mat_read(std::string file_name, int &m, int &n) {
  return read_all<int, int, detail::parse_i4vec>(file_name, m, n, kI4Header, kI4Headings);
}

void r8mat_write(std::string file_name, int m, int n, const double *table) {
  write_r8(file_name, m, n, table);
}
void i4mat_write(std::string file_name, int m, int n, const int *table) {
  write_i4(file_name, m, n, table);
}

// ---- table files: C layer ----

extern "C" int table_column_count(const char *file_name) {
  return guarded(-1, [&] { return file_column_count(file_name); });
}
extern "C" int table_row_count(const char *file_name) {
  return guarded(-1, [&] { return file_row_count(file_name); });
}
extern "C" double *table_read_r8(const char *file_name, int m, int n) {
  return guarded<double *>(nullptr, [&] { return r8mat_data_read(file_name, m, n); });
}
extern "C" int *table_read_i4(const char *file_name, int m, int n) {
  return guarded<int *>(nullptr, [&] { return i4mat_data_read(file_name, m, n); });
}
extern "C" float *table_read_r4(const char *file_name, int m, int n) {
  return guarded<float *>(nullptr, [&] { return r4mat_data_read(file_name, m, n); });
}

namespace {

template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_rows(const char *file_name, int m, int n, int *rows, const Headings &headings) noexcept {
  std::size_t stored = 0;
  Elem *table = guarded<Elem *>(
      nullptr, [&] { return read_data<Elem, Value, Parse>(file_name, m, n, headings, &stored); });
  if (rows != nullptr) *rows = table != nullptr ? to_int(stored) : 0;
  return table;
}

}  // namespace

extern "C" double *table_read_r8_rows(const char *file_name, int m, int n, int *rows) {
  return read_rows<double, double, detail::parse_r8vec>(file_name, m, n, rows, kR8Headings);
}
extern "C" int *table_read_i4_rows(const char *file_name, int m, int n, int *rows) {
  return read_rows<int, int, detail::parse_i4vec>(file_name, m, n, rows, kI4Headings);
}
extern "C" float *table_read_r4_rows(const char *file_name, int m, int n, int *rows) {
  return read_rows<float, double, detail::parse_r8vec>(file_name, m, n, rows, kR4Headings);
}
namespace {

template <class Elem, class Value, bool (*Parse)(const char *, std::size_t, int, Value *) noexcept>
Elem *read_all_c(const char *file_name, int *m, int *n, const char *header_heading,
                 const Headings &headings) noexcept {
  int columns = -1, rows = -1;
  Elem *table = guarded<Elem *>(nullptr, [&] {
    return read_all<Elem, Value, Parse>(file_name, columns, rows, header_heading, headings);
  });
  if (m != nullptr) *m = columns;
  if (n != nullptr) *n = rows;
  return table;
}

}  // namespace

extern "C" double *table_read_r8_all(const char *file_name, int *m, int *n) {
  return read_all_c<double, double, detail::parse_r8vec>(file_name, m, n, kR8Header, kR8Headings);
}
extern "C" int *table_read_i4_all(const char *file_name, int *m, int *n) {
  return read_all_c<int, int, detail::parse_i4vec>(file_name, m, n, kI4Header, kI4Headings);
}
extern "C" float *table_read_r4_all(const char *file_name, int *m, int *n) {
  return read_all_c<float, double, detail::parse_r8vec>(file_name, m, n, kR8Header, kR4Headings);
}
extern "C" int table_write_r8(const char *file_name, int m, int n, const double *table) {
  return guarded(-1, [&] { return write_r8(file_name, m, n, table); });
}
extern "C" int table_write_i4(const char *file_name, int m, int n, const int *table) {
  return guarded(-1, [&] { return write_i4(file_name, m, n, table); });
}
extern "C" void table_free_r8(double *table) { delete[] table; }
extern "C" void table_free_i4(int *table) { delete[] table; }
extern "C" void table_free_r4(float *table) { delete[] table; }
