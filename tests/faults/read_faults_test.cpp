// Read faults through every reader: files that open but cannot be read (a
// directory: EISDIR; /proc/self/mem at its start: EIO), a read error after
// the first 256 KiB (an interposed read), and reads interrupted by a signal
// (EINTR, interposed and real, on a FIFO). A failed read is reported as a
// failure in each reader's own form, never as a short result; an
// interrupted one is tried again and changes nothing.
#include <satutil/clo.h>
#include <satutil/olog.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "io_faults.hpp"
#include "support.hpp"

using satutil_test::FaultyFile;
using satutil_test::FifoFeed;
using satutil_test::IoFault;
using satutil_test::run_captured;

namespace {

constexpr std::size_t kAfter = std::size_t{256} * 1024;

// 50000 rows of three columns: 300000 bytes, past the 256 KiB of kAfter.
constexpr int kBigRows = 50000;
std::string big_table() {
  std::string text;
  for (int i = 0; i < kBigRows; ++i) text += std::to_string(i % 10) + " 2 3\n";
  return text;
}

// A file that opens but fails to read, and how.
struct Fault {
  const char *name;
  std::string path;
  IoFault reads;  // armed in the child; error 0 for a file that fails by itself
  int rows;       // rows a reader is asked for
};

class ReadFaults : public satutil_test::ScratchTest {
 protected:
  // big: a file longer than 256 KiB that the reader reads without complaint.
  std::vector<Fault> faults(const std::string &big = big_table()) {
    const std::string dir = scratch.file("dir");
    mkdir(dir.c_str(), 0755);
    return {{"a directory", dir, {}, 10},
            {"/proc/self/mem", "/proc/self/mem", {}, 10},
            {"EIO after 256 KiB", scratch.write("big.txt", big), {EIO, kAfter}, kBigRows}};
  }

  // Runs fn in a child with the fault armed; what it prints on stdout.
  static satutil_test::Captured run_faulty(const Fault &fault, const std::function<void()> &fn) {
    return run_captured([&] {
      std::unique_ptr<FaultyFile> armed;
      if (fault.reads.error != 0) armed = std::make_unique<FaultyFile>(fault.path, fault.reads);
      fn();
    });
  }
};

std::string cannot_read(const char *heading, const std::string &path) {
  return std::string("\n") + heading + " - Fatal error!\n  Could not read the input file: \"" +
         path + "\".\n";
}

template <class T>
std::string table_result(T *table, int rows) {
  if (table == nullptr) return "null";
  std::string text = "table";
  char value[32];
  for (int i = 0; i < rows && i < 3; ++i) {
    std::snprintf(value, sizeof value, " %g", static_cast<double>(table[i]));
    text += value;
  }
  delete[] table;
  return text;
}

}  // namespace

// Each C reader: -1 or null after "<READER> - Fatal error!" and "Could not
// read the input file", whatever the fault.
TEST_F(ReadFaults, TableReadersReportTheFailure) {
  struct Reader {
    const char *heading;
    const char *failed;  // the result after the report
    std::function<std::string(const char *, int)> run;
  };
  const Reader readers[] = {
      {"FILE_COLUMN_COUNT", "-1",
       [](const char *p, int) { return std::to_string(table_column_count(p)); }},
      {"FILE_ROW_COUNT", "-1",
       [](const char *p, int) { return std::to_string(table_row_count(p)); }},
      {"R8MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_r8(p, 3, n), n); }},
      {"I4MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_i4(p, 3, n), n); }},
      {"R8MAT_DATA_READ", "null",
       [](const char *p, int n) { return table_result(table_read_r4(p, 3, n), n); }},
      {"R8MAT_DATA_READ", "null rows 0",
       [](const char *p, int n) {
         int rows = -7;
         std::string r = table_result(table_read_r8_rows(p, 3, n, &rows), n);
         return r + " rows " + std::to_string(rows);
       }},
  };
  for (const Fault &fault : faults()) {
    for (const Reader &reader : readers) {
      SCOPED_TRACE(std::string(fault.name) + ", " + reader.heading);
      auto r = run_faulty(
          fault, [&] { std::printf("%s", reader.run(fault.path.c_str(), fault.rows).c_str()); });
      EXPECT_TRUE(r.returned);
      if (reader.heading == std::string("FILE_COLUMN_COUNT") && fault.reads.error != 0) {
        // The column count reads the first line only, long before the fault.
        EXPECT_EQ(r.out, "3");
        EXPECT_EQ(r.err, "");
        continue;
      }
      EXPECT_EQ(r.out, reader.failed);
      EXPECT_EQ(r.err, cannot_read(reader.heading, fault.path));
    }
  }
}

// The combined readers fail in their header read: the counter's report, the
// header's, and null with n = -1.
TEST_F(ReadFaults, CombinedReadersReportTheFailure) {
  for (const Fault &fault : faults()) {
    SCOPED_TRACE(fault.name);
    const bool columns_fail = fault.reads.error == 0;  // the first line cannot be read
    for (const char *type : {"R8", "I4"}) {
      auto r = run_faulty(fault, [&] {
        int m = 0, n = 0;
        std::string result = type[0] == 'R' ? table_result(r8mat_read(fault.path, m, n), 0)
                                            : table_result(i4mat_read(fault.path, m, n), 0);
        std::printf("%s %d %d", result.c_str(), m, n);
      });
      EXPECT_TRUE(r.returned);
      const std::string header = std::string("\n") + type + "MAT_HEADER_READ - Fatal error!\n";
      if (columns_fail) {
        EXPECT_EQ(r.out, "null -1 -1");
        EXPECT_EQ(r.err, cannot_read("FILE_COLUMN_COUNT", fault.path) + header +
                             "  FILE_COLUMN_COUNT failed.\n");
      } else {
        EXPECT_EQ(r.out, "null 3 -1");
        EXPECT_EQ(r.err, cannot_read("FILE_ROW_COUNT", fault.path) + header +
                             "  FILE_ROW_COUNT failed.\n");
      }
    }
  }
}

// A reader asked for fewer rows than the file holds stops before the fault.
TEST_F(ReadFaults, RowsBeforeTheFaultAreReadWhole) {
  const Fault fault = faults()[2];
  auto r = run_faulty(fault, [&] {
    std::printf("%s", table_result(table_read_r8(fault.path.c_str(), 3, 1000), 1000).c_str());
  });
  EXPECT_EQ(r.out, "table 0 1 2");
  EXPECT_EQ(r.err, "");
}

// Interrupted reads, every second call and at most 5 bytes at a time:
// every reader gives exactly what it gives without them.
TEST_F(ReadFaults, InterruptedReadsAreTriedAgain) {
  const std::string path = scratch.write("big.txt", big_table());
  auto read_all = [&] {
    std::string text = std::to_string(table_column_count(path.c_str())) + " " +
                       std::to_string(table_row_count(path.c_str()));
    double *t = table_read_r8(path.c_str(), 3, kBigRows);
    text += " " + std::to_string(std::accumulate(t, t + 3 * kBigRows, 0.0));
    table_free_r8(t);
    int m = 0, n = 0;
    int *i = i4mat_read(path, m, n);
    text +=
        " " + std::to_string(m) + "x" + std::to_string(n) + " " + std::to_string(i[kBigRows - 1]);
    delete[] i;
    return text;
  };
  const std::string plain = read_all();
  EXPECT_EQ(plain, "3 50000 475000.000000 3x50000 9");
  auto r = run_captured([&] {
    FaultyFile armed(path, {0, 0, 2, 5});
    std::printf("%s", read_all().c_str());
    if (armed.interruptions() == 0) std::printf(" (no interruption)");
  });
  EXPECT_EQ(r.out, plain);
  EXPECT_EQ(r.err, "");
}

// A FIFO whose writer stops twice while the reader waits, and signals it
// each time with a handler installed without SA_RESTART.
TEST_F(ReadFaults, SignalsDuringReadsOfAFifo) {
  const std::string path = scratch.file("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string content = "1 2 3\n4 5 6\n7 8 9\n";
  const struct {
    const char *name;
    int opens;
    std::function<std::string()> read;
    const char *expected;
  } cases[] = {
      {"table_row_count", 1, [&] { return std::to_string(table_row_count(path.c_str())); }, "3"},
      {"table_read_r8", 1, [&] { return table_result(table_read_r8(path.c_str(), 3, 3), 9); },
       "table 1 4 7"},
  };
  for (const auto &c : cases) {
    for (const bool late : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (late ? ", a signal while the open waits" : ""));
      auto r = run_captured([&] {
        FifoFeed feed(path, content, c.opens, 50, late);
        const std::string result = c.read();
        std::printf("%s signals %d", result.c_str(), feed.finish());
      });
      EXPECT_EQ(r.out, std::string(c.expected) + (late ? " signals 3" : " signals 2"));
      EXPECT_EQ(r.err, "");
    }
  }
}

// Interrupted and short writes of a table writer change nothing.
TEST_F(ReadFaults, InterruptedWritesAreTriedAgain) {
  std::vector<double> values(3000);
  std::iota(values.begin(), values.end(), 0.5);
  const std::string plain = scratch.file("plain.txt"), faulty = scratch.write("faulty.txt", "");
  ASSERT_EQ(table_write_r8(plain.c_str(), 3, 1000, values.data()), 0);
  auto r = run_captured([&] {
    FaultyFile armed(faulty, {}, {0, 0, 2, 100});
    std::printf("%d", table_write_r8(faulty.c_str(), 3, 1000, values.data()));
    if (armed.interruptions() == 0) std::printf(" (no interruption)");
  });
  EXPECT_EQ(r.out, "0");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(satutil_test::read_file(faulty), satutil_test::read_file(plain));
}

// ---- the other readers: look-up tables, the format table, parameter files ----

namespace {

// One reader that takes its input from a file: `setup` makes path its input
// and gives what to run; `failed` is what a failed read must give.
struct OtherReader {
  const char *name;
  std::string big;          // more than 256 KiB that the reader takes without complaint
  std::string good;         // a small input, read the same with and without faults
  std::string good_result;  // what the run prints for it
  std::function<std::function<void()>(const std::string &path, const std::string &scratch)> setup;
  // The exact outcome after a failed read, for the file named by the
  // reader (path) and the scratch folder.
  std::function<void(const satutil_test::Captured &, const std::string &path,
                     const std::string &scratch)>
      check_failed;
};

std::vector<OtherReader> other_readers() {
  std::string lut, comments;
  for (int i = 0; i < 256; ++i) lut += std::to_string(i) + " " + std::to_string(-i) + " 7\n";
  for (int i = 0; i < 75000; ++i) comments += "# c\n";
  return {
      {"getlut_file", std::string(300000, ' ') + lut, lut, "0 -63488",
       [](const std::string &path, const std::string &) {
         return [path] {
           int16_t a[256] = {}, b[256] = {}, c[256] = {};
           const int r = getlut_file(path.c_str(), a, b, c);
           long sum = 0;
           for (int i = 0; i < 256; ++i) sum += a[i] + 3 * b[i] + c[i];
           std::printf("%d %ld", r, sum);
         };
       },
       [](const satutil_test::Captured &r, const std::string &, const std::string &) {
         EXPECT_TRUE(r.returned);
         EXPECT_EQ(r.out, "[getlut_file] error reading the lut file\n-1 0");
         EXPECT_EQ(r.err, "");
       }},
      {"readFileFormats", comments + "1:a:b\n", "# formats\n1:HDF4:hdf\n\n2:NetCDF:nc\n",
       "2 HDF4 -1",
       [](const std::string &path, const std::string &scratch) {
         const std::string common = scratch + "/root/common";
         mkdir((scratch + "/root").c_str(), 0755);
         mkdir(common.c_str(), 0755);
         unlink((common + "/file_formats.txt").c_str());
         symlink(path.c_str(), (common + "/file_formats.txt").c_str());
         return [scratch] {
           setenv("MRDATAROOT", (scratch + "/root").c_str(), 1);
           readFileFormats();
           std::printf("%d %s %d", getFileFormatIndex("nc"), getFileFormatName("hdf"),
                       getInternalIndex(" b "));
         };
       },
       [](const satutil_test::Captured &r, const std::string &, const std::string &scratch) {
         EXPECT_CAPTURED_EXIT(r, 1,
                              "Error - Could not read file format definition file " + scratch +
                                  "/root/common/file_formats.txt\n",
                              "");
       }},
      {"clo_readFile", comments + "a=1\n", "# options\na = 1\nb=two three\n\nb=four", "1 four",
       [](const std::string &path, const std::string &) {
         return [path] {
           clo_list *list = clo_createList();
           clo_addOption(list, "a", CLO_DT_INT, "0", "a");
           clo_addOption(list, "b", CLO_DT_STRING, "none", "b");
           clo_readFile(list, path.c_str());
           std::printf("%d %s", clo_getInt(list, "a"), clo_getString(list, "b"));
           clo_deleteList(list);
         };
       },
       [](const satutil_test::Captured &r, const std::string &path, const std::string &) {
         EXPECT_CAPTURED_EXIT(r, 1, "",
                              "-E- clo_readFile: error reading parameter file - " + path + "\n");
       }},
  };
}

}  // namespace

TEST_F(ReadFaults, OtherReadersReportTheFailure) {
  for (const OtherReader &reader : other_readers()) {
    for (const Fault &fault : faults(reader.big)) {
      SCOPED_TRACE(std::string(reader.name) + ", " + fault.name);
      const auto run = reader.setup(fault.path, scratch.path());
      reader.check_failed(run_faulty(fault, run), fault.path, scratch.path());
    }
  }
}

TEST_F(ReadFaults, OtherReadersTryInterruptedReadsAgain) {
  for (const OtherReader &reader : other_readers()) {
    SCOPED_TRACE(reader.name);
    const std::string path = scratch.write("input.txt", reader.good);
    const auto run = reader.setup(path, scratch.path());
    const auto plain = run_captured(run);
    EXPECT_TRUE(plain.returned);
    EXPECT_EQ(plain.out, reader.good_result);
    const auto faulty = run_captured([&] {
      FaultyFile armed(path, {0, 0, 2, 5});
      run();
      if (armed.interruptions() == 0) std::printf(" (no interruption)");
    });
    EXPECT_EQ(faulty.out, plain.out);
    EXPECT_EQ(faulty.err, plain.err);
    EXPECT_TRUE(faulty.returned);
  }
}

// Readers that read their file once, from a FIFO while they are signalled.
TEST_F(ReadFaults, OtherReadersOfAFifo) {
  const std::string fifo = scratch.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const OtherReader &reader : other_readers()) {
    if (reader.name == std::string("readFileFormats")) continue;  // two passes: no FIFO
    SCOPED_TRACE(reader.name);
    const std::string path = scratch.write("input.txt", reader.good);
    const auto plain = run_captured(reader.setup(path, scratch.path()));
    const auto run = reader.setup(fifo, scratch.path());
    for (const bool late : {false, true}) {
      SCOPED_TRACE(late ? "a signal while the open waits for the writer" : "signals while reading");
      const auto signalled = run_captured([&] {
        FifoFeed feed(fifo, reader.good, 1, 50, late);
        run();
        std::printf(" signals %d", feed.finish());
      });
      EXPECT_EQ(signalled.out, plain.out + (late ? " signals 3" : " signals 2"));
      EXPECT_EQ(signalled.err, "");
    }
  }
}

// ---- writers: interrupted and short writes ----

namespace {

// Logs three lines through a logger of one backend, made by make.
void log_three(const std::function<void(olog_backend *)> &make) {
  olog_backend backends[2];
  make(&backends[0]);
  backends[1] = olog_backends_end;
  olog *log = olog_create(backends, stderr);
  for (int i = 0; i < 3; ++i) olog_info(log, "line %d of a log that a signal must not cut\n", i);
  olog_destroy(log);
}

}  // namespace

// Each writer of a file the library opens writes, through write(2) calls
// that are interrupted every second time and move 7 bytes at most, the
// very bytes it writes without them.
TEST_F(ReadFaults, WritersOfTheirOwnFilesTryInterruptedWritesAgain) {
  const struct {
    const char *name;
    std::function<void(const std::string &)> write;
  } writers[] = {
      {"clo_writeParameterFile",
       [](const std::string &path) {
         clo_list *list = clo_createList();
         clo_addOption(list, "a", CLO_DT_STRING, nullptr, "an option");
         clo_readString(list, "a=some value", "test");
         std::printf("%d", clo_writeParameterFile(list, path.c_str()));
         clo_deleteList(list);
       }},
      {"clo_writeXmlFile",
       [](const std::string &path) {
         clo_list *list = clo_createList();
         std::printf("%d", clo_writeXmlFile(list, path.c_str()));
         clo_deleteList(list);
       }},
      {"olog_backend_file",
       [](const std::string &path) {
         log_three([&](olog_backend *b) { olog_backend_file(b, path.c_str(), 0, 7); });
       }},
      {"olog_backend_streamf with a file name",
       [](const std::string &path) {
         log_three([&](olog_backend *b) {
           static olog_streamf_config config;
           config = {};
           config.file_name = path.c_str();
           config.file_mode = "w";
           config.format = "[%u] %s";
           olog_backend_streamf(b, &config, 0, 7);
         });
       }},
  };
  for (const auto &w : writers) {
    SCOPED_TRACE(w.name);
    const std::string plain = scratch.file("plain"), faulty = scratch.write("faulty", "");
    const auto p = run_captured([&] { w.write(plain); });
    const auto f = run_captured([&] {
      FaultyFile armed(faulty, {}, {0, 0, 2, 7});
      w.write(faulty);
      if (armed.interruptions() == 0) std::printf(" (no interruption)");
    });
    EXPECT_EQ(f.out, p.out);
    EXPECT_EQ(f.err, "");
    EXPECT_NE(satutil_test::read_file(plain), "");
    EXPECT_EQ(satutil_test::read_file(faulty), satutil_test::read_file(plain));
  }
}

// The stream backends write a caller's unbuffered stream (as stderr is) at
// once: a pipe that is full when the message comes, and a signal while the
// write waits, must not cut the message.
TEST_F(ReadFaults, StreamBackendsFinishAnInterruptedMessage) {
  const struct {
    const char *name;
    std::function<void(olog_backend *, FILE *)> make;
    const char *line;
  } backends[] = {
      {"olog_backend_stream", [](olog_backend *b, FILE *s) { olog_backend_stream(b, s, 0, 7); },
       "a message that a signal must not cut\n"},
      {"olog_backend_streamf",
       [](olog_backend *b, FILE *s) {
         static olog_streamf_config config;
         config = {};
         config.stream = s;
         config.format = "[%u] %s";
         olog_backend_streamf(b, &config, 0, 7);
       },
       "[INFO] a message that a signal must not cut\n"},
  };
  for (const auto &backend : backends) {
    SCOPED_TRACE(backend.name);
    auto r = run_captured([&] {
      int ends[2];
      if (pipe(ends) != 0) return;
      // Fill the pipe: the message's write must wait.
      fcntl(ends[1], F_SETFL, O_NONBLOCK);
      const std::string block(4096, 'f');
      size_t filled = 0;
      for (ssize_t put; (put = ::write(ends[1], block.data(), block.size())) > 0;)
        filled += static_cast<size_t>(put);
      fcntl(ends[1], F_SETFL, 0);
      FILE *stream = fdopen(ends[1], "w");
      setvbuf(stream, nullptr, _IONBF, 0);
      std::string drained;
      {
        satutil_test::CountedSignals signals;
        const pthread_t writer = pthread_self();
        std::thread reader([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          pthread_kill(writer, SIGUSR1);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          char buffer[65536];
          for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            drained.append(buffer, static_cast<size_t>(got));
        });
        olog_backend backends[2];
        backend.make(&backends[0], stream);
        backends[1] = olog_backends_end;
        olog *log = olog_create(backends, stderr);
        const int result = olog_info(log, "a message that a signal must not cut\n");
        olog_destroy(log);
        std::fclose(stream);
        reader.join();
        std::printf("%d %d ", result, signals.count());
      }
      std::printf("%s", drained.substr(filled).c_str());
    });
    EXPECT_EQ(r.out, std::string("0 1 ") + backend.line);
    EXPECT_EQ(r.err, "");
  }
}
