// A read error at every point of the input, reader by reader: the reads of
// the input file are cut into chunks of kChunk bytes and run k (k = 0, 1,
// ...) fails its read after k chunks, until the fault lies past the end of
// the file. Every run must give either the reader's clean result (when it
// never read as far as the fault) or its documented failure, never a short
// result that passes for the whole file. Readers that read their file to
// its end must fail in every run whose fault lies within the file.
#include <satutil/argpar.h>
#include <satutil/clo.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "io_faults.hpp"
#include "support.hpp"

using satutil_test::Captured;
using satutil_test::FaultyFile;
using satutil_test::IoFault;
using satutil_test::run_captured;

namespace {

constexpr std::size_t kChunk = 64;

// A table of 40 rows (about 400 bytes) behind a comment line.
std::string table_text() {
  std::string text = "# x y z\n";
  for (int i = 0; i < 40; ++i)
    text += std::to_string(i) + " " + std::to_string(i * 2) + " " + std::to_string(i * 3) + "\n";
  return text;
}

std::string cannot_read(const char *heading, const std::string &path) {
  return std::string("\n") + heading + " - Fatal error!\n  Could not read the input file: \"" +
         path + "\".\n";
}

int argpar_seen;
int count_entries(int key, char *, argpar_state *) {
  if (key == 1) ++argpar_seen;
  return key == 1 ? 0 : ARGPAR_ERR_UNKNOWN;
}
const argpar_option kEntryRows[] = {{"a", 1, nullptr, 0, "an entry", 0}, {}};
argpar entry_record = {kEntryRows, count_entries, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

struct Reader {
  const char *name;
  std::string input;  // what the file holds
  bool whole;         // reads its file to the end
  // Reads path (in a child) and prints its result on stdout.
  std::function<void(const std::string &path)> run;
  // The exact outcome of a failed read.
  std::function<bool(const Captured &, const std::string &path)> failed;
};

bool returned_with(const Captured &r, const std::string &out, const std::string &err) {
  return r.returned && r.out == out && r.err == err;
}

class ReadSweep : public satutil_test::ScratchTest {
 protected:
  // The input of readFileFormats lives below $MRDATAROOT/common.
  std::string formats_path() {
    const std::string dir = scratch.file("root/common");
    mkdir(scratch.file("root").c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    return dir + "/file_formats.txt";
  }

  std::vector<Reader> readers() {
    const std::string table = table_text();
    std::string lut, formats = "# formats\n", options = "# options\n";
    for (int i = 0; i < 256; ++i) lut += std::to_string(i) + " " + std::to_string(-i) + " 7\n";
    for (int i = 0; i < 30; ++i) {
      formats +=
          std::to_string(i) + ":NAME" + std::to_string(i) + ":ext" + std::to_string(i) + "\n";
      options += "a=" + std::to_string(i) + "\n";
    }
    const std::string root = scratch.file("root");
    return {
        {"table_column_count", table, false,
         [](const std::string &p) { std::printf("%d", table_column_count(p.c_str())); },
         [](const Captured &r, const std::string &p) {
           return returned_with(r, "-1", cannot_read("FILE_COLUMN_COUNT", p));
         }},
        {"table_row_count", table, true,
         [](const std::string &p) { std::printf("%d", table_row_count(p.c_str())); },
         [](const Captured &r, const std::string &p) {
           return returned_with(r, "-1", cannot_read("FILE_ROW_COUNT", p));
         }},
        {"table_read_i4", table, false,
         [](const std::string &p) {
           int *t = table_read_i4(p.c_str(), 3, 40);
           std::printf("%s", t == nullptr ? "null" : std::to_string(t[39] + t[119]).c_str());
           table_free_i4(t);
         },
         [](const Captured &r, const std::string &p) {
           return returned_with(r, "null", cannot_read("I4MAT_DATA_READ", p));
         }},
        {"r8mat_read", table, true,
         [](const std::string &p) {
           int m = 0, n = 0;
           double *t = r8mat_read(p, m, n);
           std::printf("%s %d %d", t == nullptr ? "null" : std::to_string(t[m * n - 1]).c_str(), m,
                       n);
           delete[] t;
         },
         [](const Captured &r, const std::string &p) {
           // The row count meets the fault first (the column count may too).
           const std::string rows =
               cannot_read("FILE_ROW_COUNT", p) +
               "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_ROW_COUNT failed.\n";
           const std::string columns =
               cannot_read("FILE_COLUMN_COUNT", p) +
               "\nR8MAT_HEADER_READ - Fatal error!\n  FILE_COLUMN_COUNT failed.\n";
           return returned_with(r, "null 3 -1", rows) || returned_with(r, "null -1 -1", columns);
         }},
        {"getlut_file", lut, false,
         [](const std::string &p) {
           int16_t a[256] = {}, b[256] = {}, c[256] = {};
           const int rc = getlut_file(p.c_str(), a, b, c);
           std::printf("%d %d %d", rc, a[255], b[255]);
         },
         [](const Captured &r, const std::string &) {
           return r.returned && r.err.empty() &&
                  r.out.rfind("[getlut_file] error reading the lut file\n-1 ", 0) == 0;
         }},
        {"readFileFormats", formats, true,
         [root](const std::string &) {
           setenv("MRDATAROOT", root.c_str(), 1);
           std::printf("%d %s", getFileFormatIndex("ext29"), getFileFormatName("ext3"));
         },
         [](const Captured &r, const std::string &p) {
           return !r.returned && r.status == 1 && r.err.empty() &&
                  r.out == "Error - Could not read file format definition file " + p + "\n";
         }},
        {"clo_readFile", options, true,
         [](const std::string &p) {
           clo_list *list = clo_createList();
           clo_addOption(list, "a", CLO_DT_INT, "-1", "a");
           clo_readFile(list, p.c_str());
           std::printf("%d", clo_getInt(list, "a"));
           clo_deleteList(list);
         },
         [](const Captured &r, const std::string &p) {
           return !r.returned && r.status == 1 && r.out.empty() &&
                  r.err == "-E- clo_readFile: error reading parameter file - " + p + "\n";
         }},
    };
  }
};

TEST_F(ReadSweep, AReadErrorAnywhereIsAFailure) {
  const std::string formats = formats_path();
  for (const Reader &reader : readers()) {
    const std::string path =
        reader.name == std::string("readFileFormats") ? formats : scratch.file("input.txt");
    satutil_test::write_file(path, reader.input);
    const Captured clean = run_captured([&] { reader.run(path); });
    ASSERT_TRUE(clean.returned) << reader.name << ": " << clean.err;
    int failures = 0, runs = 0;
    for (std::size_t k = 0; k * kChunk <= reader.input.size(); ++k, ++runs) {
      const std::size_t at = k * kChunk;
      const Captured r = run_captured([&] {
        FaultyFile armed(path, IoFault{EIO, at, 0, kChunk});
        reader.run(path);
      });
      const bool within = at < reader.input.size();
      if (reader.failed(r, path)) {
        ++failures;
        continue;
      }
      EXPECT_FALSE(reader.whole && within)
          << reader.name << ", EIO after " << at << " bytes: not its failure\n  stdout: " << r.out
          << "\n  stderr: " << r.err;
      EXPECT_TRUE(r.returned && r.out == clean.out && r.err == clean.err)
          << reader.name << ", EIO after " << at << " bytes: neither the clean result ("
          << clean.out << ") nor the failure\n  stdout: " << r.out << "\n  stderr: " << r.err;
    }
    EXPECT_GT(failures, 0) << reader.name << ": no run failed";
    std::printf("[ read sweep ] %s: %d read points, %d failures\n", reader.name, runs, failures);
  }
}

// The argument parser reads a parameter file whole through stdio, where the
// read(2) layer above cannot reach: files that fail by themselves stand in
// for the sweep. A directory and /proc/self/mem open but do not read; the
// parse fails with ARGPAR_ERR_PARFILE before any entry is delivered.
TEST_F(ReadSweep, ArgparParameterFilesThatDoNotRead) {
  const std::string dir = scratch.file("dir");
  mkdir(dir.c_str(), 0755);
  for (const std::string &path : {dir, std::string("/proc/self/mem")}) {
    SCOPED_TRACE(path);
    argpar_seen = 0;
    EXPECT_EQ(argpar_parse_file(&entry_record, path.c_str(), ARGPAR_NO_EXIT, nullptr),
              ARGPAR_ERR_PARFILE);
    std::string item = "parfile=" + path;
    char prog[] = "prog";
    char *argv[] = {prog, item.data(), nullptr};
    EXPECT_EQ(argpar_parse_args(&entry_record, 2, argv, ARGPAR_NO_EXIT, nullptr, nullptr),
              ARGPAR_ERR_PARFILE);
    EXPECT_EQ(argpar_seen, 0);
    argpar_clean(&entry_record);
  }
}

// Reads interrupted every second call, one byte at a time: every reader
// gives exactly what it gives without them.
TEST_F(ReadSweep, InterruptedReadsChangeNothing) {
  const std::string formats = formats_path();
  for (const Reader &reader : readers()) {
    const std::string path =
        reader.name == std::string("readFileFormats") ? formats : scratch.file("input.txt");
    satutil_test::write_file(path, reader.input);
    const Captured clean = run_captured([&] { reader.run(path); });
    const Captured r = run_captured([&] {
      FaultyFile armed(path, IoFault{0, 0, 2, 1});
      reader.run(path);
      if (armed.interruptions() == 0) std::printf(" (no interruption)");
    });
    EXPECT_EQ(r.out, clean.out) << reader.name;
    EXPECT_EQ(r.err, clean.err) << reader.name;
  }
}

}  // namespace
