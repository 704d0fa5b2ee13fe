/** @file
 * satutil C++ interface: numeric text tables read into and written from a
 * row-major std::vector<double>.
 *
 * @code{.cpp}
 *     satutil::Table t = satutil::read_table("track.txt");        // strict
 *     for (int r = 0; r < t.rows; ++r) sum += t(r, 2);
 *     auto lenient = satutil::read_table("track.txt", satutil::SkippedLines::lenient);
 *     for (int line : lenient.skipped) log.warning("line %d skipped\n", line);
 *     satutil::write_table("out.txt", t);                          // "%24.16g" values
 * @endcode
 *
 * The file format, the number syntax and the column count are table.h's
 * (the first data line's fields give the columns). A strict read throws a
 * TableError naming the first data line that does not hold the columns'
 * values; a lenient one leaves such lines out, as the C readers do, and
 * lists their line numbers instead of warning on stderr. A file that cannot
 * be opened or read, or that holds no data line, is an Error, after the C
 * reader's report on stderr.
 *
 * @par Threads
 * Any thread, as table.h (a read of a large file runs on threads of its
 * own, none left running when it returns).
 */
#ifndef SATUTIL_TABLE_HPP
#define SATUTIL_TABLE_HPP

#include <satutil/table.h>
#include <satutil/error.hpp>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace satutil {

/** A table of doubles, row-major: the value of row r, column c is
 * values[r * columns + c]. */
struct Table {
  int rows = 0;               /**< the number of rows */
  int columns = 0;            /**< the number of columns */
  std::vector<double> values; /**< rows * columns values, row by row */
  /** Line numbers (from 1, every line of the file counted) of the data
   * lines a lenient read left out, in file order. */
  std::vector<int> skipped;

  /** The value of row, column (from 0). */
  double operator()(int row, int column) const {
    return values[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                  static_cast<size_t>(column)];
  }
  /** The value of row, column (from 0), to change. */
  double &operator()(int row, int column) {
    return values[static_cast<size_t>(row) * static_cast<size_t>(columns) +
                  static_cast<size_t>(column)];
  }
};

/** A data line that a strict read could not take: line() is its number. */
class TableError : public Error {
 public:
  /** A bad data line: the message and its line number. */
  TableError(const std::string &text, int line) : Error(text, 1), line_(line) {}
  /** The number (from 1) of the line. */
  int line() const noexcept { return line_; }

 private:
  int line_;
};

/** What a read does with a data line that does not hold the values of the
 * table's columns. */
enum class SkippedLines {
  strict, /**< the first such line is a TableError */
  lenient /**< such lines are left out and listed in Table::skipped */
};

/// @cond internal
namespace detail {

// Collects the skipped lines of the reads this thread makes while it lives.
class SkipCollector {
 public:
  SkipCollector() noexcept { previous_ = table_set_skip_handler(&note, this, &previousContext_); }
  ~SkipCollector() { table_set_skip_handler(previous_, previousContext_, nullptr); }
  SkipCollector(const SkipCollector &) = delete;
  SkipCollector &operator=(const SkipCollector &) = delete;

  std::vector<int> lines;
  bool full = false;  // memory ran out while noting them

 private:
  static void note(void *context, int line) noexcept {
    auto *self = static_cast<SkipCollector *>(context);
    try {
      self->lines.push_back(line);
    } catch (...) {
      self->full = true;
    }
  }
  table_skip_handler previous_ = nullptr;
  void *previousContext_ = nullptr;
};

}  // namespace detail
/// @endcond

/** Reads the whole table at path (columns from its first data line). */
inline Table read_table(const std::string &path, SkippedLines mode = SkippedLines::strict) {
  Table table;
  int m = 0;
  int n = 0;
  double *c = nullptr;
  detail::SkipCollector skips;
  c = table_read_r8_all(path.c_str(), &m, &n);
  if (c == nullptr) throw Error("satutil::read_table: could not read the table \"" + path + "\"\n");
  struct Release {
    double *c;
    ~Release() { table_free_r8(c); }
  } release{c};
  if (skips.full) throw std::bad_alloc();
  if (mode == SkippedLines::strict && !skips.lines.empty()) {
    const int line = skips.lines.front();
    throw TableError("satutil::read_table: line " + std::to_string(line) + " of \"" + path +
                         "\" does not hold " + std::to_string(m) + " values\n",
                     line);
  }
  table.rows = n;
  table.columns = m;
  table.skipped = std::move(skips.lines);
  table.values.resize(static_cast<size_t>(m) * static_cast<size_t>(n));
  // The C layout keeps each column contiguous (index column * rows + row).
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      table.values[static_cast<size_t>(j) * static_cast<size_t>(m) + static_cast<size_t>(i)] =
          c[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)];
  return table;
}

/** Writes the table as table_write_r8 does (each value after two spaces as
 * "%24.16g", one line per row), replacing the file; an Error when it could
 * not be written whole (after the C writer's report on stderr). */
inline void write_table(const std::string &path, const Table &table) {
  if (table.values.size() != static_cast<size_t>(table.rows) * static_cast<size_t>(table.columns))
    throw Error("satutil::write_table: the table holds " + std::to_string(table.values.size()) +
                " values, not rows * columns\n");
  if (table_write_r8(path.c_str(), table.columns, table.rows, table.values.data()) != 0)
    throw Error("satutil::write_table: could not write \"" + path + "\"\n");
}

}  // namespace satutil

#endif
