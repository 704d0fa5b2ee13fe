// Reading and counting a large table file on several threads: the file is
// cut into pieces at line boundaries, each piece is read and parsed by one
// thread, and the pieces are handed over in file order, so that the rows,
// the skipped-line reports and their line numbers are those of a read on one
// thread (table_io_split.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/table_core.hpp"

namespace satutil::table::detail {

// The threads that a read or a row count of a regular file of `size` bytes
// uses: 1 (the calling thread alone, as a read has always been) below the
// size where splitting pays, and otherwise the count that table_threads()
// gives, no more than the file has pieces.
unsigned split_threads(std::uint64_t size) noexcept;

// How the rows of a split read are parsed and placed, and what it reports
// under.
struct SplitRows {
  std::string_view file_name;  // as given, ended by a NUL
  const char *warning;         // heading of the report of a skipped line
  const char *fatal;           // heading of the report of a failed read
  int m;                       // values per row
  SkipHandler skip;            // the calling thread's: the pieces report on any thread
  std::size_t row_bytes;
  std::size_t scratch_bytes;
  // Parses m values from the line into one row of the piece (row_bytes
  // bytes); false when the line does not hold them. scratch holds
  // scratch_bytes bytes.
  bool (*parse)(const char *s, std::size_t len, int m, void *scratch, void *row) noexcept;
  // Places `count` rows of a piece (row after row) at rows j0 .. j0+count-1
  // of a table of n rows in reader layout.
  void (*place)(const void *rows, std::size_t count, std::size_t m, void *table, std::size_t n,
                std::size_t j0) noexcept;
};

enum class SplitStatus { ok, read_error, no_memory };

// Reads the first n (> 0) data lines of the file open on fd that parse into
// rows, as the read on one thread does, into table; *stored receives the rows
// placed. Skipped lines are reported in file order; a failed read and memory
// that runs out are reported (after the reports of the lines before them)
// and give read_error and no_memory.
SplitStatus split_read(int fd, std::uint64_t size, unsigned threads, const SplitRows &rows,
                       void *table, std::size_t n, std::size_t *stored) noexcept;

// Asks for the table's memory in huge pages where the system gives them on
// request: the threads of a read that write a table of hundreds of
// megabytes then take a few hundred page faults, not a hundred thousand.
// Only a hint; nothing changes for a small table.
void advise_huge_pages(void *table, std::size_t bytes) noexcept;

// The number of data lines of the file open on fd. Reports nothing.
SplitStatus split_count(int fd, std::uint64_t size, unsigned threads, std::size_t *rows) noexcept;

// The report of a data line that a reader skips, and of memory that runs
// out (table_io.cpp); a skipped line goes to the handler when one is set.
void report_skipped(SkipHandler handler, const char *heading, std::size_t line_number,
                    std::string_view file_name, int m) noexcept;
void report_no_memory(const char *heading, std::string_view file_name) noexcept;

}  // namespace satutil::table::detail
