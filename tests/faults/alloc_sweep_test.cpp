// Every allocation of a representative call of each subsystem is failed in
// turn, once (transient) and from there on (persistent). Each run must give
// the clean result, or the failure the header names with nothing left
// allocated; the calls that end the program on exhausted memory run in a
// child and must end with their message and status 1.
//
// The clean result is what the same call gives with no failure injected,
// taken once before the sweep; the other test programs check that result
// itself.
#include <satutil/argpar.h>
#include <satutil/arrays.h>
#include <satutil/clo.h>
#include <satutil/containers.h>
#include <satutil/geo.h>
#include <satutil/olog.h>
#include <satutil/paths.h>
#include <satutil/table.h>
#include <satutil/util.h>

#include <satutil/arrays.hpp>
#include <satutil/log.hpp>
#include <satutil/table.hpp>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc_faults.hpp"
#include "support.hpp"

namespace faults = satutil_test::faults;
using faults::kFailed;
using satutil_test::ScratchDir;

namespace {

// What a run writes to a stream, read after the run (unarmed).
struct Sink {
  // Every sink here is created before arm(), so the allocation of the FILE itself is neither
  // counted nor followed as a block of the run. The destructor allows for null because tmpfile
  // gives null when it cannot make the file.
  FILE *file = std::tmpfile();
  ~Sink() {
    if (file != nullptr) std::fclose(file);
  }
  std::string text() const { return satutil_test::stream_text(file); }
  // Empties the file so that the next run starts from nothing. The flush comes first, or bytes
  // still buffered from the last run could land after the truncation. ftruncate leaves the file
  // offset where it was, so without the rewind the next write would start past a hole of zero
  // bytes. A file that cannot be emptied would spoil the comparisons that follow, hence the abort.
  void clear() const {
    std::fflush(file);
    if (ftruncate(fileno(file), 0) != 0) std::abort();
    std::rewind(file);
  }
};

// Standard error goes to a file during one run, so that reports can be read.
class StderrCapture {
 public:
  // sink_ is declared before saved_, so its file exists before descriptor 2 is touched. The flush
  // sends text already buffered to the old destination, and dup2 then points descriptor 2 at the
  // file. Working on the descriptor also catches output that bypasses the stderr stream.
  StderrCapture() : saved_(dup(2)) {
    std::fflush(stderr);
    dup2(fileno(sink_.file), 2);
  }
  ~StderrCapture() { restore(); }
  // Ends the capture as well as reading it: whatever is written to stderr afterwards goes to the
  // real one. It builds a std::string, so it belongs after disarm(), or the string's own
  // allocation could be counted and failed.
  std::string text() {
    restore();
    return sink_.text();
  }

 private:
  // Runs at most once with effect, because saved_ becomes -1: after text() the destructor's call
  // returns at once. The flush must precede dup2 so that buffered text still reaches the sink
  // rather than the restored descriptor.
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  Sink sink_;
  int saved_;
};

// compare looks at no more than the characters text has, so a text shorter than the prefix
// compares unequal: an empty report does not start with "-E- allocate".
bool starts_with(const std::string &text, const char *prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Set for the lifetime of the suite by SetUpTestSuite and null again after TearDownTestSuite, so
// path_in may be called from test bodies and from the operations they run, but not from static
// initialisers.
ScratchDir *scratch;  // the files of the whole program
std::string path_in(const char *name) { return scratch->file(name); }

// Fixture shared by the sweeps. It owns the scratch directory for the suite, and its two helpers
// turn a sweep's tally into a printed line and a check that the sweep reached an allocation at
// all.
class AllocFaults : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { scratch = new ScratchDir; }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  // Some tests point argpar_ostream at the file of a Sink local to their body. That file is closed
  // by the time TearDown runs, so the global must not keep the pointer into the next test.
  void TearDown() override {
    argpar_ostream = nullptr;
    argpar_program_name = nullptr;
  }
  // op is a plain function pointer, so the lambdas passed here cannot capture. What they share
  // with their test therefore lives at file scope or in static locals. Zero points means no run
  // met an injected failure, for instance because the operation allocates nothing between arm()
  // and disarm(); without this check such a test would pass having tested nothing. Narrowing the
  // sweep to a k past the last allocation ends here too.
  static void run(const char *name, const char *(*op)()) {
    const faults::Tally t = faults::sweep(name, op);
    faults::print_tally(name, t);
    EXPECT_GT(t.points, 0) << name << ": no allocation met";
  }
  // out and err are compared in runs that end with status 1. An operation that returns is judged
  // by its verdict instead. Points include the runs that ended the process, so a sweep made up of
  // such exits still satisfies the check below.
  static void run_in_child(const char *name, const char *(*op)(), const char *out,
                           const char *err) {
    const faults::Tally t = faults::sweep_in_child(name, op, out, err);
    faults::print_tally(name, t);
    EXPECT_GT(t.points, 0) << name << ": no allocation met";
  }
};

// ---- containers --------------------------------------------------------------

constexpr int kKeys = 100;  // enough to grow both tables past their 64 buckets
// Static storage keeps the addresses the same for all runs. The phash test stores these pointers
// as values and compares by address, so the array must outlive the table. Eight bytes hold the
// longest text, "k99", with room to spare.
char keys[kKeys][8];
void make_keys() {
  for (int i = 0; i < kKeys; ++i) std::snprintf(keys[i], sizeof keys[i], "k%d", i);
}

// Each key's own address serves as its value, so a lookup that lands on the wrong entry shows up
// as a different pointer. After a failed set the loop carries on: a transient run then checks that
// the table still works once memory is back, and a persistent run that repeated failures do not
// damage it.
TEST_F(AllocFaults, Phash) {
  make_keys();
  run("phash", []() -> const char * {
    faults::arm();
    phash *h = phash_create(0);
    if (h == nullptr) {
      // Every way out of the operation has to disarm: the sweep looks at the flag once the
      // operation returns and reports a run that left it set.
      faults::disarm();
      return kFailed;
    }
    // Kept apart from wrong because a run can have both. The last line lets wrong win, so an
    // injected failure cannot hide a broken table.
    bool failed = false;
    const char *wrong = nullptr;
    for (int i = 0; i < kKeys; ++i) {
      const int rc = phash_set(h, keys[i], keys[i]);
      if (rc == -1) failed = true;
      if (rc != 0 && rc != -1) wrong = "phash_set gave neither 0 nor -1 for a new key";
    }
    // An entry that was stored (0, or -1 from growth) holds its value.
    int found = 0;
    for (int i = 0; i < kKeys; ++i) {
      void *v = phash_get(h, keys[i]);
      if (v != nullptr && v != keys[i]) wrong = "phash_get gave another key's value";
      found += v != nullptr;
    }
    if (!failed && found != kKeys) wrong = "an entry is missing though every set succeeded";
    // Checked after failures too: whatever was lost, the size must match what lookups can find. It
    // stands before the removal, which may take one entry away.
    if (phash_size(h) != found) wrong = "phash_size disagrees with the entries found";
    // The first key may be missing when its set failed, so either answer about its presence is
    // accepted here; -1 alone is ruled out.
    if (phash_remove(h, keys[0]) == -1) wrong = "phash_remove gave -1";
    phash_destroy(h);
    faults::disarm();
    // A wrong observation comes first, then kFailed, then the clean result. If kFailed comes back
    // in a run that had no failure injected, the sweep reports that as an error.
    return wrong != nullptr ? wrong : failed ? kFailed : nullptr;
  });
}

// Unlike the phash test this one compares texts, not addresses, since the table holds copies of
// its values. It also replaces one value and walks the whole table, both of which must agree with
// the lookups even after a failed set.
TEST_F(AllocFaults, Shash) {
  make_keys();
  run("shash", []() -> const char * {
    faults::arm();
    shash *h = shash_create();
    if (h == nullptr) {
      faults::disarm();
      return kFailed;
    }
    bool failed = false;
    const char *wrong = nullptr;
    for (int i = 0; i < kKeys; ++i) {
      const int rc = shash_set(h, keys[i], keys[i]);
      if (rc == -1) failed = true;
      if (rc != 0 && rc != -1) wrong = "shash_set gave neither 0 nor -1 for a new key";
    }
    // Replacing: a value that cannot be copied leaves the old one.
    const int rc = shash_set(h, keys[1], "replaced");
    if (rc == -1) failed = true;
    const char *v1 = shash_get(h, keys[1]);
    // Result 1 means an existing value was replaced. A result of 0 is possible when the first set
    // of this key had failed: "replaced" then goes in as a new entry, and neither check on this
    // value applies.
    if (rc == 1 && (v1 == nullptr || std::strcmp(v1, "replaced") != 0))
      wrong = "a replaced value reads wrong";
    // v1 may be null here, since the key may never have been stored. If it is there, it must still
    // read "k1".
    if (rc == -1 && v1 != nullptr && std::strcmp(v1, keys[1]) != 0)
      wrong = "a value that could not be replaced changed";
    int found = 0;
    for (int i = 0; i < kKeys; ++i) {
      const char *v = shash_get(h, keys[i]);
      // Key 1 is left out of the text comparison because it may hold "replaced" by now. It still
      // counts as found.
      if (i != 1 && v != nullptr && std::strcmp(v, keys[i]) != 0) wrong = "a value reads wrong";
      found += v != nullptr;
    }
    if (!failed && found != kKeys) wrong = "an entry is missing though every set succeeded";
    int walked = 0;
    const char *k, *v;
    // The walk needs a starting position. It must then deliver as many entries as the lookups
    // found, whether or not a set failed along the way.
    shash_rewind(h);
    while (shash_next(h, &k, &v) == 0) ++walked;
    if (walked != found) wrong = "the walk disagrees with the entries found";
    shash_destroy(h);
    faults::disarm();
    return wrong != nullptr ? wrong : failed ? kFailed : nullptr;
  });
}

// Exhaustion is told from the number of items that come out. Twenty pulled is the clean result;
// fewer is taken as lost pushes, and the sweep turns that into an error when no failure was
// injected in the run.
TEST_F(AllocFaults, Pqueue) {
  run("pqueue", []() -> const char * {
    // The values are not used. Each element serves as an identity, and subtracting the array's
    // start from a pulled pointer gives back its index.
    static int items[20];
    faults::arm();
    pqueue *q = pqueue_create();
    if (q == nullptr) {
      faults::disarm();
      return kFailed;
    }
    // 7 and 20 share no factor, so the twenty priorities are the numbers 0 to 19, each once, in
    // scrambled order: 0, 7, 14, 1, 8 and so on. Item 3 gets 21 % 20 = 1 and is moved to -1 on the
    // next line, ahead of everything else.
    for (int i = 0; i < 20; ++i) pqueue_push(q, &items[i], double((i * 7) % 20));
    pqueue_repush(q, &items[3], -1.0);
    // A push that found no memory leaves the queue as it was: what comes out
    // is still in order of priority.
    int pulled = 0;
    const char *wrong = nullptr;
    void *item;
    // Lies below the lowest priority in use, -1, so the first item pulled passes the order check
    // whichever it is.
    double last = -2.0;
    while ((item = pqueue_pull(q)) != nullptr) {
      const int i = int(static_cast<int *>(item) - items);
      // The pull gives back the item without its priority, so the priority is worked out again
      // from the index with the formula used for the push, and with the -1 given to item 3.
      const double p = i == 3 ? -1.0 : double((i * 7) % 20);
      if (p < last) wrong = "items came out of order";
      last = p;
      ++pulled;
    }
    pqueue_destroy(q);
    faults::disarm();
    if (wrong != nullptr) return wrong;
    // pqueue_push has no result: a lost push is how exhaustion shows.
    return pulled == 20 ? nullptr : kFailed;
  });
}

// ---- arrays and paths --------------------------------------------------------

TEST_F(AllocFaults, Arrays) {
  // The capture is set up before arm() because its temporary file allocates. All four arrays are
  // requested even when an early one fails, so a transient run also shows that the later calls
  // succeed after a failure.
  run("arrays", []() -> const char * {
    StderrCapture err;
    faults::arm();
    double **a2 = allocate2d_double(3, 4);
    float ***a3 = allocate3d_float(2, 3, 4);
    int ****a4 = allocate4d_int(2, 2, 3, 4);
    float *****a5 = allocate5d_float(2, 2, 2, 3, 4);
    const bool ok = a2 != nullptr && a3 != nullptr && a4 != nullptr && a5 != nullptr;
    if (ok) {
      // Writes the last element of each array, the one that would fall outside a block made too
      // small, where AddressSanitizer can see it. It is done when all four exist, as any of them
      // may be null.
      a2[2][3] = 1;
      a3[1][2][3] = 1;
      a4[1][1][2][3] = 1;
      a5[1][1][1][2][3] = 1;
    }
    // Reached in failed runs as well, so each of these functions is called with null whenever its
    // allocation did not succeed.
    free2d_double(a2);
    free3d_float(a3);
    free4d_int(a4);
    free5d_float(a5);
    faults::disarm();
    const std::string report = err.text();
    if (ok) return report.empty() ? nullptr : "a report though every array was made";
    // The prefix alone is compared: which of the four calls reported first depends on k, and in a
    // persistent run several reports follow one another.
    return starts_with(report, "-E- allocate") ? kFailed : "a null array without its message";
  });
}

TEST_F(AllocFaults, Paths) {
  // The environment is prepared before the sweep, outside the counted part. The other two
  // variables are removed so that a value inherited from the caller's environment cannot change
  // the expected text.
  setenv("MRDATAROOT", "/data/root", 1);
  unsetenv("MRVARROOT");
  unsetenv("MRKITROOT");
  run("replace_mrroots, zs_strparts", []() -> const char * {
    faults::arm();
    char *r = replace_mrroots("/data/root/a:/data/root/b");
    char *parts[4] = {};
    // Two commas in a row enclose an empty part that is kept: "a,b,,c" gives four parts, "a", "b",
    // "" and "c", which just fills the array.
    const int n = zs_strparts("a,b,,c", ",", 4, parts);
    faults::disarm();
    const char *wrong = nullptr;
    bool failed = r == nullptr || n == -1;
    // Each result is checked on its own, because in a transient run one call may fail while the
    // other succeeds, and the successful one must still be right.
    if (r != nullptr && std::strcmp(r, "$MRDATAROOT/a:$MRDATAROOT/b") != 0)
      wrong = "replace_mrroots gave a wrong text";
    if (n != -1 && (n != 4 || std::strcmp(parts[2], "") != 0 || std::strcmp(parts[3], "c") != 0))
      wrong = "zs_strparts gave wrong parts";
    std::free(r);
    // On -1 nothing is freed here. Parts already copied when the call failed are for zs_strparts
    // to release; any it left would be reported as blocks not released.
    if (n > 0)
      for (int i = 0; i < n; ++i) std::free(parts[i]);
    return wrong != nullptr ? wrong : failed ? kFailed : nullptr;
  });
}

TEST_F(AllocFaults, ResolutionsAndTrimming) {
  run("str2resolution, trimBlanksDup", []() -> const char * {
    // Longer than a short-string buffer: the working copies are allocated.
    static const char text[] = "        1.5 km                  ";
    faults::arm();
    const double r = str2resolution(text);
    char *trimmed = trimBlanksDup(text);
    faults::disarm();
    const char *wrong = nullptr;
    // "1.5 km" reads as 1500, and -32767 is the value the function gives when it fails. Any other
    // number would mean that a failed allocation had been turned into a plausible but wrong
    // resolution.
    if (r != 1500 && r != -32767) wrong = "str2resolution gave neither the value nor -32767";
    if (trimmed != nullptr && std::strcmp(trimmed, "1.5 km") != 0)
      wrong = "trimBlanksDup gave a wrong text";
    const bool failed = r == -32767 || trimmed == nullptr;
    std::free(trimmed);
    return wrong != nullptr ? wrong : failed ? kFailed : nullptr;
  });
}

// At file scope so that the operation can reach it without a capture. It is filled before the
// sweep, and taking its c_str() while armed allocates nothing.
std::string lut_path;

// Row i holds i, -i and 2i, so the three columns cannot be mistaken for one another. The last row
// is "255 -255 510", and finding it in the arrays shows that the reader got to the end of the
// file.
TEST_F(AllocFaults, LookUpTable) {
  std::string rows;
  for (int i = 0; i < 256; ++i)
    rows += std::to_string(i) + " " + std::to_string(-i) + " " + std::to_string(2 * i) + "\n";
  lut_path = scratch->write("lut.txt", rows);
  run("getlut_file", []() -> const char * {
    static int16_t a[256], b[256], c[256];
    // The arrays are static and keep the values of the previous run, beginning with the clean one
    // made before the sweep. Without clearing them, a read that stopped early would still appear
    // complete.
    std::memset(a, 0, sizeof a);
    std::memset(b, 0, sizeof b);
    std::memset(c, 0, sizeof c);
    faults::arm();
    const int rc = getlut_file(lut_path.c_str(), a, b, c);
    faults::disarm();
    // The stream cannot be allocated: the file cannot be opened (1).
    if (rc == 1) return kFailed;
    if (rc != 0) return "neither 0 nor 1";
    return a[255] == 255 && b[255] == -255 && c[255] == 510 ? nullptr : "rows are missing";
  });
}

// Runs in child processes because spline ends the process when it finds no memory. The text must
// match exactly, on stderr, with nothing on stdout.
TEST_F(AllocFaults, Spline) {
  run_in_child(
      "spline",
      []() -> const char * {
        static const float x[] = {0, 1, 2, 3}, y[] = {0, 1, 4, 9};
        static float y2[4];
        faults::arm();
        spline(x, y, 4, 1e30f, 1e30f, y2);
        faults::disarm();
        // There is no result to inspect: returning at all is the clean outcome. An exhausted run
        // is expected to leave through exit status 1 before it gets here.
        return nullptr;
      },
      "", "-E- nr_spline.cpp line 62: Memory allocation failure.\n");
}

// The message of this function is expected on stdout, unlike that of spline, which is why it is
// passed as the first of the two texts.
TEST_F(AllocFaults, AllocateMemory) {
  run_in_child(
      "allocateMemory",
      []() -> const char * {
        faults::arm();
        void *p = allocateMemory(100, "the block");
        faults::disarm();
        // Freeing after disarm() is fine: the block was recorded while armed, and free takes it
        // off the list whether or not the countdown is on. The child checks for blocks left over
        // after the operation returns.
        std::free(p);
        return p != nullptr ? nullptr : "null in exit mode";
      },
      "-E- allocateMemory line 11 : error allocating memory for the block.\n", "");
}

TEST_F(AllocFaults, AllocateMemoryReturnMode) {
  run("allocateMemory (return mode)", []() -> const char * {
    // The error mode belongs to the process, so the old one is kept and put back at the end; later
    // tests would otherwise run in return mode.
    const int mode = satutil_set_error_mode(SATUTIL_ERRORS_RETURN);
    // An error left by an earlier run would satisfy the check below without this call having
    // reported anything.
    satutil_clear_error();
    faults::arm();
    void *p = allocateMemory(100, "the block");
    faults::disarm();
    const char *text = satutil_last_error();
    // The status must be 1 in every failed run, but the text may be null: in a persistent run
    // there may be no memory for the message either. If there is a text, it must be the full
    // message.
    const bool stored =
        satutil_last_status() == 1 &&
        (text == nullptr || std::strcmp(text,
                                        "-E- allocateMemory line 11 : error allocating memory "
                                        "for the block.\n") == 0);
    // Comes after the comparison, which reads through the library's pointer. If the library made a
    // copy of the message while armed, that copy has to be gone before the run ends.
    satutil_clear_error();
    satutil_set_error_mode(mode);
    std::free(p);
    if (p != nullptr) return nullptr;
    return stored ? kFailed : "null without the stored message and status 1";
  });
}

// ---- table files -------------------------------------------------------------

std::string table_path;

// One small file that covers the cases the readers tell apart: a comment, a blank line and a line
// that does not parse. The row counter includes "7 8 bad" and gives 4, while the reader of doubles
// keeps 3 rows.
void write_table_file() {
  table_path = scratch->write("table.txt",
                              "# x y z\n"
                              "1 2 3\n"
                              "\n"
                              "4 5 6\n"
                              "7 8 bad\n"
                              "10 11 12\n");
}

// A -1 of a counter comes after its report, which says memory ran out.
const char *table_verdict(bool clean, bool failed, const std::string &report) {
  // Equality, not a search, is used on the report, so a failed run must have printed exactly one
  // of the two messages and nothing else. The caller sees to it that no second counter runs after
  // a failure.
  if (failed) {
    const std::string tail =
        "  Not enough memory to read the input file: \"" + table_path + "\".\n";
    return report == "\nFILE_COLUMN_COUNT - Fatal error!\n" + tail ||
                   report == "\nFILE_ROW_COUNT - Fatal error!\n" + tail
               ? kFailed
               : "a failure without a report that says memory ran out";
  }
  return clean ? nullptr : "a wrong result";
}

TEST_F(AllocFaults, TableCounts) {
  write_table_file();
  run("table_column_count, table_row_count", []() -> const char * {
    StderrCapture err;
    faults::arm();
    const int m = table_column_count(table_path.c_str());
    // The second count is skipped when the first failed. In a persistent run it would fail as well
    // and add its own report, which the exact comparison in table_verdict would reject.
    const int n = m == -1 ? -1 : table_row_count(table_path.c_str());
    faults::disarm();
    return table_verdict(m == 3 && n == 4, m == -1 || n == -1, err.text());
  });
}

TEST_F(AllocFaults, TableReads) {
  write_table_file();
  run("table_read_r8_rows, table_read_i4", []() -> const char * {
    // Declared outside the inner block, since it is still needed when the capture has been undone
    // at the end of that block.
    std::string report;
    bool clean = false, failed = false;
    {
      StderrCapture err;
      faults::arm();
      int rows = -1;
      double *t = table_read_r8_rows(table_path.c_str(), 3, 4, &rows);
      // Not attempted when the first read failed, so that the last report in the captured text
      // belongs to the call that failed.
      int *u = t == nullptr ? nullptr : table_read_i4(table_path.c_str(), 3, 4);
      faults::disarm();
      report = err.text();
      failed = t == nullptr || u == nullptr;
      if (!failed) {
        // Column-major for the 3 rows that parse; the integer table keeps
        // 4 rows, the last one zeros.
        const double want_t[] = {1, 4, 10, 2, 5, 11, 3, 6, 12};
        // Room for 4 rows was asked for in both reads. The integer table keeps that spacing, so
        // each column is followed by a 0. The table of doubles is packed to the 3 rows it found:
        // its second column starts at index 3, not 4.
        const int want_u[] = {1, 4, 10, 0, 2, 5, 11, 0, 3, 6, 12, 0};
        clean = rows == 3 && std::memcmp(t, want_t, sizeof want_t) == 0 &&
                std::memcmp(u, want_u, sizeof want_u) == 0;
      }
      // Both calls may receive null here, after a failed read.
      table_free_r8(t);
      table_free_i4(u);
    }
    // The line that does not parse is reported in every run; a failure adds
    // its own report after it.
    if (!failed) return clean ? nullptr : "a wrong table";
    // The line that does not parse may have put text ahead of this, so the search begins at the
    // last "Fatal error!" and the word "memory" has to come after it.
    const size_t at = report.rfind("Fatal error!");
    if (at == std::string::npos || report.find("memory", at) == std::string::npos)
      return "a null table without a report that says memory ran out";
    return kFailed;
  });
}

TEST_F(AllocFaults, TableReadAll) {
  write_table_file();
  run("table_read_r8_all", []() -> const char * {
    std::string report;
    // The counts start at a value that no successful read can leave, so a read that returns a
    // table without setting them is caught by the comparison with 3.
    int m = -7, n = -7;
    double *t;
    {
      StderrCapture err;
      faults::arm();
      t = table_read_r8_all(table_path.c_str(), &m, &n);
      faults::disarm();
      report = err.text();
    }
    const double want[] = {1, 4, 10, 2, 5, 11, 3, 6, 12};
    const bool clean = t != nullptr && m == 3 && n == 3 && std::memcmp(t, want, sizeof want) == 0;
    table_free_r8(t);
    // A table that was returned has to be complete, whatever was injected. When there is none, the
    // report is searched rather than compared whole, because more than one may have been printed.
    if (t != nullptr) return clean ? nullptr : "a wrong table";
    // The counter's or the reader's report, then the header read's.
    return report.find("  Not enough memory to read the input file: \"" + table_path + "\".\n") !=
                   std::string::npos
               ? kFailed
               : "a null table without a report that says memory ran out";
  });
}

// A file from 1 MiB on is counted and read in pieces on several threads.
std::string big_table_path;
// Each row is a digit followed by " 2 3" and a newline, six bytes, so the file has 1,800,000 bytes
// and lies above the 1 MiB (1,048,576 bytes) from which it is read in pieces. The count is also a
// multiple of ten, which the sum in the test relies on.
constexpr int kBigRows = 300000;

TEST_F(AllocFaults, LargeTableOnThreads) {
  std::string text;
  for (int i = 0; i < kBigRows; ++i) text += std::to_string(i % 10) + " 2 3\n";
  big_table_path = scratch->write("big.txt", text);
  // Three threads whatever the machine: the same allocation points everywhere.
  table_set_threads(3);
  run("table_row_count, table_read_r8_rows of a 2.4 MB file on 3 threads", []() -> const char * {
    std::string report;
    int n = -7, rows = -7;
    double *t = nullptr;
    {
      StderrCapture err;
      faults::arm();
      n = table_row_count(big_table_path.c_str());
      // The count is passed on as the number of rows to make room for, so there is no second call
      // without a valid one.
      if (n != -1) t = table_read_r8_rows(big_table_path.c_str(), 3, n, &rows);
      faults::disarm();
      report = err.text();
    }
    bool clean = n == kBigRows && t != nullptr && rows == kBigRows;
    // The values are walked only when both counts are right, as the loop reads 3 * kBigRows
    // elements and would otherwise run past a shorter table.
    if (clean) {
      double sum = 0;
      for (int i = 0; i < 3 * kBigRows; ++i) sum += t[i];
      // The first column goes through 0 to 9 over and over, 4.5 on average, and the other two add
      // 5 per row: 1,350,000 + 1,500,000 = 2,850,000. All partial sums are whole numbers small
      // enough for a double to hold exactly, so == is correct. A piece that was lost or read twice
      // would change the sum.
      clean = sum == 4.5 * kBigRows + 5.0 * kBigRows;
    }
    const bool failed = n == -1 || t == nullptr;
    table_free_r8(t);
    if (!failed) return clean ? nullptr : "a wrong count or table";
    return report.find("  Not enough memory to read the input file: \"" + big_table_path +
                       "\".\n") != std::string::npos
               ? kFailed
               : "a failure without a report that says memory ran out";
  });
  table_set_threads(0);  // back to the default
}

// The writers lay out the array line by line: the first two elements make the first line. That
// differs from the readers tested above, whose tables run down the columns.
TEST_F(AllocFaults, TableWrites) {
  run("table_write_r8, table_write_i4", []() -> const char * {
    static const double t[] = {1.5, 2, 3, 4};
    static const int u[] = {1, -2, 3, 4};
    // The names are built before arm(), as the strings may allocate.
    const std::string p = path_in("written.txt"), q = path_in("written_i4.txt");
    StderrCapture err;
    faults::arm();
    const int a = table_write_r8(p.c_str(), 2, 2, t);
    const int b = table_write_i4(q.c_str(), 2, 2, u);
    faults::disarm();
    const std::string report = err.text();
    // One -1 is enough for the documented failure, because the two writes are independent and a
    // transient run fails at most one allocation. The files are compared when both calls gave 0.
    if (a == -1 || b == -1)
      return report.find("Not enough memory") != std::string::npos
                 ? kFailed
                 : "-1 without a report that says memory ran out";
    if (a != 0 || b != 0) return "neither 0 nor -1";
    if (satutil_test::read_file(p) !=
            "                       1.5                         2\n"
            "                         3                         4\n" ||
        satutil_test::read_file(q) != "           1          -2\n           3           4\n")
      return "the written files are wrong";
    return nullptr;
  });
}

// ---- argument parser -----------------------------------------------------------

char *filter_help(int key, const char *text, void *) {
  if (key == ARGPAR_HELP_EXTRA) {
    // Has to live until the return value has been computed. While it exists, the malloc inside
    // strdup is neither counted nor failed, and its block is not followed as one of the run.
    faults::Uncounted u;  // the caller's own answer is not the library's to fail
    return strdup("Report bugs to nobody.");
  }
  // Hands back the very pointer it was given, so the library's text passes unchanged; the cast is
  // there because the callback's return type is not const.
  return const_cast<char *>(text);
}

// The rows bring in a short alias and a paragraph that has to be wrapped, so that the help output
// goes through those paths too. The empty record ends the list.
const argpar_option kChildRows[] = {
    {"verbose", 10, nullptr, 0, "say more", 0},
    {"v", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {nullptr, 0, nullptr, ARGPAR_OPT_DOC,
     "A paragraph about the child's options, long enough "
     "to be wrapped at least once before column eighty.",
     0},
    {},
};
// Declared ahead of its body because both parser records below refer to it. Root and child share
// this one callback, so the keys of the two tables must not overlap.
int parse_key(int key, char *arg, argpar_state *state);
argpar child_record = {kChildRows, parse_key,   "CHILDARGS", "child doc\vafter the child's tab",
                       nullptr,    filter_help, 0,           nullptr};
const argpar_child kChildren[] = {{&child_record, 0, "Child options:", 2}, {}};

// What the callback received. The file name is copied into a fixed array, which allocates nothing
// while armed and remains readable after argpar_clean. Each parsing operation resets the record
// first, so values of an earlier run cannot pass for this one's.
struct Seen {
  char infile[64];
  long count;
  int verbose;
};
Seen seen;

int parse_key(int key, char *arg, argpar_state *state) {
  switch (key) {
    case 1: std::snprintf(seen.infile, sizeof seen.infile, "%s", arg); return 0;
    case 2: seen.count = state->value_int; return 0;
    case 10: seen.verbose = 1; return 0;
    // Key 3 is the "mode" option. Refusing it gives the tests a sure way to a usage error.
    case 3: return ARGPAR_ERR_USAGE;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

// The rows cover aliases, a wrapped text, a documentation sub-item, a hidden property and a second
// group with its own heading, so that a help run makes the allocations of each.
const argpar_option kRows[] = {
    {"infile", 1, "FILE", 0, "input file", 0},
    {"count", 2, nullptr, ARGPAR_OPT_INT, "number of items", 0},
    {"n", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"mode", 3, nullptr, 0,
     "how to go about it, a text long enough to be broken into lines "
     "before column eighty",
     0},
    {"fast", 0, nullptr, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "the quick way", 0},
    {"units", 0, nullptr, ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY, "meters", 0},
    {nullptr, 0, nullptr, 0, "Output:", 1},
    {"ofile", 4, "FILE", 0, "output file", 1},
    {},
};
argpar root_record = {kRows,     parse_key, "ARGS", "Does things.\vMore after the tab.",
                      kChildren, nullptr,   0,      nullptr};

std::string clean_text_help, clean_json_help;

// Success demands the complete text: output cut short by a failed allocation must not be reported
// as 0. On failure the text is not compared, as part of it may already have been written. The
// failure value is a parameter because the text help gives 1 and the JSON help -1.
const char *help_verdict(int rc, int failure, const std::string &out, const std::string &clean) {
  if (rc == 0) return out == clean ? nullptr : "0 for an incomplete help";
  return rc == failure ? kFailed : "neither 0 nor the failure";
}

// Points to a Sink local to the running test, set before each sweep so that the operation can
// reach it without a capture.
Sink *help_sink;

TEST_F(AllocFaults, ArgparTextHelp) {
  Sink sink;
  help_sink = &sink;
  // The reference text is taken unarmed by the same call that the sweep repeats, so this test
  // checks completeness, not the wording.
  ASSERT_EQ(argpar_help(&root_record, sink.file, 0, "prog"), 0);
  clean_text_help = sink.text();
  run("argpar_help", []() -> const char * {
    // All runs write to the same file, so the output of the previous one has to go first.
    help_sink->clear();
    faults::arm();
    const int rc = argpar_help(&root_record, help_sink->file, 0, "prog");
    faults::disarm();
    return help_verdict(rc, 1, help_sink->text(), clean_text_help);
  });
}

TEST_F(AllocFaults, ArgparJsonHelp) {
  Sink sink;
  help_sink = &sink;
  ASSERT_EQ(argpar_help_json(&root_record, sink.file, 0, "prog"), 0);
  clean_json_help = sink.text();
  run("argpar_help_json", []() -> const char * {
    help_sink->clear();
    faults::arm();
    const int rc = argpar_help_json(&root_record, help_sink->file, 0, "prog");
    faults::disarm();
    return help_verdict(rc, -1, help_sink->text(), clean_json_help);
  });
}

std::string parfile_path;

// infile comes from the command line, count and verbose from the parameter file. verbose belongs
// to the child record, so its arrival also shows that values from the file are passed on to child
// parsers.
TEST_F(AllocFaults, ArgparParse) {
  parfile_path = scratch->write("params.par", "# settings\ncount=7\nverbose=1\n");
  run("argpar_parse_args with a parameter file", []() -> const char * {
    // Written afresh in every run, so nothing done to the argument texts during one parse carries
    // over to the next.
    static char args[3][256];
    std::snprintf(args[0], sizeof args[0], "prog");
    std::snprintf(args[1], sizeof args[1], "infile=a.txt");
    std::snprintf(args[2], sizeof args[2], "parfile=%s", parfile_path.c_str());
    char *argv[] = {args[0], args[1], args[2], nullptr};
    seen = Seen{};
    faults::arm();
    const int rc = argpar_parse_args(&root_record, 3, argv, ARGPAR_NO_EXIT, nullptr, nullptr);
    // Called after a failed parse as well, and inside the armed part: what the parse left in the
    // record must be released before the run ends, or it counts as a leak.
    argpar_clean(&root_record);
    faults::disarm();
    if (rc == ARGPAR_ERR_NOMEM) return kFailed;
    if (rc != 0) return "neither 0 nor ARGPAR_ERR_NOMEM";
    return std::strcmp(seen.infile, "a.txt") == 0 && seen.count == 7 && seen.verbose == 1
               ? nullptr
               : "0 but not every value delivered";
  });
}

TEST_F(AllocFaults, ArgparParseFile) {
  parfile_path = scratch->write("params.par", "# settings\ninfile=b.txt\ncount=7\nverbose=1\n");
  run("argpar_parse_file", []() -> const char * {
    seen = Seen{};
    faults::arm();
    const int rc = argpar_parse_file(&root_record, parfile_path.c_str(), ARGPAR_NO_EXIT, nullptr);
    argpar_clean(&root_record);
    faults::disarm();
    if (rc == ARGPAR_ERR_NOMEM) return kFailed;
    if (rc != 0) return "neither 0 nor ARGPAR_ERR_NOMEM";
    return std::strcmp(seen.infile, "b.txt") == 0 && seen.count == 7 && seen.verbose == 1
               ? nullptr
               : "0 but not every value delivered";
  });
}

// A parse that ends in a usage error prints the help through the same code.
TEST_F(AllocFaults, ArgparUsageError) {
  Sink sink;
  help_sink = &sink;
  argpar_ostream = sink.file;
  argpar_program_name = "prog";
  static char arg0[] = "prog", arg1[16];
  std::snprintf(arg1, sizeof arg1, "mode=x");
  char *argv[] = {arg0, arg1, nullptr};
  // "mode=x" reaches parse_key with key 3, which refuses it. This unarmed parse gives the
  // reference output, and the sweep then accepts either the same text or ARGPAR_ERR_NOMEM.
  ASSERT_EQ(argpar_parse_args(&root_record, 2, argv, ARGPAR_NO_EXIT, nullptr, nullptr),
            ARGPAR_ERR_USAGE);
  clean_text_help = sink.text();
  run("argpar_parse_args printing its usage", []() -> const char * {
    help_sink->clear();
    argpar_ostream = help_sink->file;
    std::snprintf(arg1, sizeof arg1, "mode=x");
    char *argv[] = {arg0, arg1, nullptr};
    faults::arm();
    const int rc = argpar_parse_args(&root_record, 2, argv, ARGPAR_NO_EXIT, nullptr, nullptr);
    argpar_clean(&root_record);
    faults::disarm();
    if (rc == ARGPAR_ERR_NOMEM) return kFailed;
    if (rc != ARGPAR_ERR_USAGE) return "neither ARGPAR_ERR_USAGE nor ARGPAR_ERR_NOMEM";
    return help_sink->text() == clean_text_help ? nullptr
                                                : "ARGPAR_ERR_USAGE after an incomplete help";
  });
}

// The built-in help option prints the JSON document; under ARGPAR_NO_EXIT
// the parse then gives -1.
TEST_F(AllocFaults, ArgparHelpOption) {
  Sink sink;
  help_sink = &sink;
  argpar_ostream = sink.file;
  argpar_program_name = "prog";
  static char arg0[] = "prog", arg1[16];
  std::snprintf(arg1, sizeof arg1, "help=json");
  char *argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(argpar_parse_args(&root_record, 2, argv, ARGPAR_NO_EXIT, nullptr, nullptr), -1);
  clean_json_help = sink.text();
  run("argpar_parse_args with help=json", []() -> const char * {
    help_sink->clear();
    argpar_ostream = help_sink->file;
    std::snprintf(arg1, sizeof arg1, "help=json");
    char *argv[] = {arg0, arg1, nullptr};
    faults::arm();
    const int rc = argpar_parse_args(&root_record, 2, argv, ARGPAR_NO_EXIT, nullptr, nullptr);
    argpar_clean(&root_record);
    faults::disarm();
    if (rc == ARGPAR_ERR_NOMEM) return kFailed;
    if (rc != -1) return "neither -1 nor ARGPAR_ERR_NOMEM";
    // The value -1 marks a help request that was carried out, so it is accepted with the whole
    // document only. Running out of memory must give its own code.
    return help_sink->text() == clean_json_help ? nullptr : "-1 after an incomplete help";
  });
}

// Under ARGPAR_LIST_PARAMS the parse ends by listing every name=value item
// it saw, which it keeps in two string tables.
TEST_F(AllocFaults, ArgparParameterListing) {
  Sink sink;
  help_sink = &sink;
  static char args[4][32];
  // Fills the static argument buffers, once for the reference parse and again at the start of each
  // run. It needs no capture because args is static.
  auto argv_of = [] {
    std::snprintf(args[0], sizeof args[0], "prog");
    std::snprintf(args[1], sizeof args[1], "infile=a.txt");
    std::snprintf(args[2], sizeof args[2], "count=7");
    std::snprintf(args[3], sizeof args[3], "verbose=1");
  };
  argv_of();
  char *argv[] = {args[0], args[1], args[2], args[3], nullptr};
  argpar_ostream = sink.file;
  ASSERT_EQ(argpar_parse_args(&root_record, 4, argv, ARGPAR_NO_EXIT | ARGPAR_LIST_PARAMS, nullptr,
                              nullptr),
            0);
  argpar_clean(&root_record);
  clean_text_help = sink.text();
  // Makes sure the reference really lists a parameter. Were it empty, runs that printed nothing
  // would compare equal to it.
  ASSERT_NE(clean_text_help.find("count"), std::string::npos) << clean_text_help;
  // The unary plus turns the lambda into a plain function pointer. Held in a static variable, it
  // can be used by the operation, which has no captures.
  static void (*fill)() = +argv_of;
  run("argpar_parse_args with ARGPAR_LIST_PARAMS", []() -> const char * {
    help_sink->clear();
    argpar_ostream = help_sink->file;
    fill();
    char *argv[] = {args[0], args[1], args[2], args[3], nullptr};
    faults::arm();
    const int rc = argpar_parse_args(&root_record, 4, argv, ARGPAR_NO_EXIT | ARGPAR_LIST_PARAMS,
                                     nullptr, nullptr);
    argpar_clean(&root_record);
    faults::disarm();
    if (rc == ARGPAR_ERR_NOMEM) return kFailed;
    if (rc != 0) return "neither 0 nor ARGPAR_ERR_NOMEM";
    return help_sink->text() == clean_text_help ? nullptr : "0 after an incomplete listing";
  });
}

TEST_F(AllocFaults, ArgparLists) {
  run("argpar_split_str, argpar_split_int", []() -> const char * {
    // Refilled before each run, so both calls start from the same text whatever the previous run
    // did to the buffers.
    static char a[32], b[32];
    std::snprintf(a, sizeof a, "x, y,z");
    std::snprintf(b, sizeof b, "1,,3");
    argpar_ostream = nullptr;
    StderrCapture err;
    faults::arm();
    char **s = argpar_split_str(a, ",");
    int *n = argpar_split_int(b, ",");
    faults::disarm();
    const bool failed = s == nullptr || n == nullptr;
    const char *wrong = nullptr;
    // Tokens are not trimmed: "x, y,z" gives "x", " y" and "z", and a null pointer ends the list.
    if (s != nullptr && (std::strcmp(s[0], "x") != 0 || std::strcmp(s[1], " y") != 0 ||
                         std::strcmp(s[2], "z") != 0 || s[3] != nullptr))
      wrong = "argpar_split_str gave wrong tokens";
    // An empty item does not shorten the list. "1,,3" gives three numbers, with 2147483647 in the
    // place of the missing one.
    if (n != nullptr && (n[0] != 1 || n[1] != 2147483647 || n[2] != 3))
      wrong = "argpar_split_int gave wrong numbers";
    // One free for each list is enough: were the tokens separate blocks, the sweep would count
    // them as not released.
    std::free(s);
    std::free(n);
    return wrong != nullptr ? wrong : failed ? kFailed : nullptr;
  });
}

// ---- logger ----------------------------------------------------------------------

Sink *log_err, *log_stream;
std::string log_file_path;

TEST_F(AllocFaults, LoggerBufferFileStream) {
  Sink err, stream;
  log_err = &err;
  log_stream = &stream;
  log_file_path = path_in("log.txt");
  run("olog_create, olog_print, olog_destroy: buffer, file and stream backends",
      []() -> const char * {
        log_err->clear();
        log_stream->clear();
        olog_backend b[4];
        faults::arm();
        // The level ranges decide what each backend should hold. The loop uses levels 0 to 3: the
        // buffer (0 to 7) and the stream (0 to 3) get all eight messages, the file (2 to 7) just
        // numbers 2, 3, 6 and 7.
        olog_backend_buffer(&b[0], 1, 0, 7);
        olog_backend_file(&b[1], log_file_path.c_str(), 2, 7);
        olog_backend_stream(&b[2], log_stream->file, 0, 3);
        b[3] = olog_backends_end;
        olog *log = olog_create(b, log_err->file);
        // A null logger is the documented failure provided something was written to the error
        // stream given here.
        if (log == nullptr) {
          faults::disarm();
          return log_err->text().empty() ? "a null logger without a report" : kFailed;
        }
        int rc = 0;
        for (int i = 0; i < 8; ++i) rc |= olog_print(log, i % 4, "message %d of %s\n", i, "eight");
        // Read while the logger still exists, before olog_destroy. The text goes to a static array
        // through snprintf, as a std::string could allocate while armed. Eight lines of 19
        // characters make 152, well within its 512 bytes.
        const auto *buffer = static_cast<const olog_buffer *>(b[0].data);
        static char collected[512];
        const bool dropped = buffer->buffer == nullptr;
        std::snprintf(collected, sizeof collected, "%s", dropped ? "" : buffer->buffer);
        olog_destroy(log);
        faults::disarm();
        // A buffer that could not grow dropped its text: that print gave 1.
        if (rc != 0) return rc == 1 && dropped ? kFailed : "a print failed otherwise";
        // The other direction of the same rule: text missing from the buffer must have been
        // announced by some print.
        if (dropped) return "the buffer's text was dropped, yet every print gave 0";
        std::string all, file, stream;
        for (int i = 0; i < 8; ++i) {
          char line[32];
          std::snprintf(line, sizeof line, "message %d of eight\n", i);
          all += line;
          if (i % 4 >= 2) file += line;
          stream += line;
        }
        if (collected != all) return "the buffer backend's text is wrong";
        if (satutil_test::read_file(log_file_path) != file)
          return "the file backend's file is wrong";
        if (log_stream->text() != stream) return "the stream backend's stream is wrong";
        return nullptr;
      });
}

TEST_F(AllocFaults, LoggerFormatted) {
  Sink err, stream;
  log_err = &err;
  log_stream = &stream;
  log_file_path = path_in("formatted.txt");
  run("olog_create, olog_print, olog_destroy: formatted backends", []() -> const char * {
    log_err->clear();
    log_stream->clear();
    std::string report;
    olog_backend b[3];
    olog *log;
    int rc = 0;
    {
      StderrCapture construction;
      // This backend opens its file by name, the other one writes to a stream it is given. Between
      // them the two formats use the level in capitals, its number, the time, the level in mixed
      // case, a literal percent sign and the message.
      olog_streamf_config to_file = {
          log_file_path.c_str(), "w", nullptr, "[%u] %n %s", nullptr, 0, 0, 0, nullptr, nullptr};
      olog_streamf_config to_stream = {nullptr, nullptr, log_stream->file, "%t|%m|%%|%s", "%Y", 0,
                                       0,       0,       nullptr,          nullptr};
      faults::arm();
      olog_backend_streamf(&b[0], &to_file, 0, 7);
      olog_backend_streamf(&b[1], &to_stream, 0, 7);
      b[2] = olog_backends_end;
      log = olog_create(b, log_err->file);
      if (log != nullptr) {
        for (int i = 0; i < 4; ++i) rc |= olog_print(log, i + 3, "line %d\n", i);
        olog_destroy(log);
      }
      faults::disarm();
      report = construction.text();
    }
    // Checked after the capture has ended. The b array and the two configurations are used within
    // the inner block alone, where the logger is also destroyed.
    if (log == nullptr) return kFailed;
    if (rc != 0) return "a formatted backend's print gave other than 0";
    if (!report.empty()) return "a report though the logger was made";
    char year[8];
    const time_t now = time(nullptr);
    std::strftime(year, sizeof year, "%Y", localtime(&now));
    std::string file, stream;
    for (int i = 0; i < 4; ++i) {
      static const char *upper[] = {"WARNING", "ERROR", "CRITICAL", "ALERT"};
      static const char *mixed[] = {"Warning", "Error", "Critical", "Alert"};
      file += std::string("[") + upper[i] + "] " + std::to_string(i + 3) + " line " +
              std::to_string(i) + "\n";
      stream += std::string(year) + "|" + mixed[i] + "|%|line " + std::to_string(i) + "\n";
    }
    if (satutil_test::read_file(log_file_path) != file)
      return "the file of a formatted backend is wrong";
    if (log_stream->text() != stream) return "the stream of a formatted backend is wrong";
    return nullptr;
  });
}

TEST_F(AllocFaults, DefaultLogger) {
  run("olog_load_default, olog_destroy_default", []() -> const char * {
    StderrCapture err;  // where the default logger reports its own failure
    faults::arm();
    olog *log = olog_load_default();
    const int rc = olog_print(nullptr, 0, "not shown\n");
    // Releases the default logger within the run, including one that the print above made when the
    // first attempt had failed. Left in place it would count as a leak, and the next run would
    // find it already made.
    olog_destroy_default();
    faults::disarm();
    // The print tries again to make it: it may find the memory this time.
    if (log == nullptr) return rc == -1 || rc == 0 ? kFailed : "a print gave other than -1 or 0";
    return olog_global_log == nullptr && rc == 0 ? nullptr : "wrong results";
  });
}

// ---- the C++ interface: the clean result or an exception --------------------------

// What a C++ call under exhausted memory may give besides its result:
// std::bad_alloc, or the library's Error that carries the C layer's report.
template <class Call>
const char *cxx_verdict(Call call) {
  // The exception is caught and done with in here, while the countdown is still on, and nothing
  // reaches the sweep but a pointer to a literal. Any other exception type is reported as wrong
  // instead of ending the test program.
  try {
    return call();
  } catch (const std::bad_alloc &) {
    return kFailed;
  } catch (const satutil::Error &) {
    return kFailed;
  } catch (...) {
    return "an exception other than std::bad_alloc and satutil::Error";
  }
}

TEST_F(AllocFaults, CxxLogger) {
  Sink stream;
  log_stream = &stream;
  log_file_path = path_in("cxx.log");
  run("satutil::Logger over a file and a formatted stream", []() -> const char * {
    log_stream->clear();
    const char *verdict;
    {
      StderrCapture err;
      faults::arm();
      verdict = cxx_verdict([]() -> const char * {
        // The logger lives inside the inner lambda, so it is destroyed, by return or by exception,
        // before disarm() and before the files are read.
        satutil::Logger log({satutil::Backend::file(log_file_path),
                             satutil::Backend::formatted(log_stream->file, "[%u] %s")});
        int rc = 0;
        for (int i = 0; i < 4; ++i) rc |= log.error("line %d\n", i);
        return rc == 0 ? nullptr : kFailed;  // a message that found no memory gives -1
      });
      faults::disarm();
    }
    // The files are compared after a clean verdict only. After a failure some messages may be
    // missing, and their content says nothing.
    if (verdict != nullptr) return verdict;
    const std::string lines = "line 0\nline 1\nline 2\nline 3\n";
    if (satutil_test::read_file(log_file_path) != lines) return "the log file is wrong";
    if (log_stream->text() != "[ERROR] line 0\n[ERROR] line 1\n[ERROR] line 2\n[ERROR] line 3\n")
      return "the formatted stream is wrong";
    return nullptr;
  });
}

TEST_F(AllocFaults, CxxArraysAndTables) {
  write_table_file();
  run("satutil::Array, satutil::read_table (lenient)", []() -> const char * {
    StderrCapture err;
    faults::arm();
    const char *verdict = cxx_verdict([]() -> const char * {
      satutil::Array<float, 3> cube(2, 3, 4);
      cube[1][2][3] = 1;
      // In lenient mode the line "7 8 bad" is left out and recorded: three rows of three columns
      // make nine values, and skipped has one entry.
      satutil::Table t = satutil::read_table(table_path, satutil::SkippedLines::lenient);
      return t.rows == 3 && t.columns == 3 && t.values.size() == 9 && t.skipped.size() == 1
                 ? nullptr
                 : "a wrong table";
    });
    faults::disarm();
    return verdict;
  });
}

// ---- options subsystem (ends the program on exhausted memory) ---------------------

std::string clo_par_path;
constexpr char kCloOutOfMemory[] = "-E- clo: out of memory\n";

// The defaults differ from the values given, 1 against 3 and 1.0 against 0.5, so the check shows
// that both the file named by par and the command line were applied.
TEST_F(AllocFaults, CloReadArgs) {
  clo_par_path = scratch->write("options.par", "# options\ncount=3\nnames=a,b,c\n");
  run_in_child(
      "clo_createList, clo_addOption, clo_readArgs with par, getters, clo_deleteList",
      []() -> const char * {
        static char args[3][256];
        std::snprintf(args[0], sizeof args[0], "prog");
        std::snprintf(args[1], sizeof args[1], "par=%s", clo_par_path.c_str());
        std::snprintf(args[2], sizeof args[2], "ratio=0.5");
        char *argv[] = {args[0], args[1], args[2], nullptr};
        faults::arm();
        // The result is not tested for null: on exhausted memory these calls are expected to print
        // the message and end the child with status 1.
        clo_list *list = clo_createList();
        clo_addOption(list, "count", CLO_DT_INT, "1", "how many");
        clo_addOption(list, "names", CLO_DT_STRING, nullptr, "which");
        clo_addOption(list, "ratio", CLO_DT_DOUBLE, "1.0", "how much");
        clo_readArgs(list, 3, argv);
        int n = 0;
        char **names = clo_getStrings(list, "names", &n);
        // Evaluated before clo_deleteList, as the names come from the list.
        const bool ok = clo_getInt(list, "count") == 3 && clo_getDouble(list, "ratio") == 0.5 &&
                        n == 3 && std::strcmp(names[2], "c") == 0;
        clo_deleteList(list);
        faults::disarm();
        return ok ? nullptr : "wrong values";
      },
      "", kCloOutOfMemory);
}

TEST_F(AllocFaults, CloWriters) {
  run_in_child(
      "clo_writeParameterFile, clo_writeXmlFile",
      []() -> const char * {
        // The list is made before arm(), so the points counted are those of the two writers.
        // Blocks obtained earlier are not followed, so deleting the list after disarm() does not
        // matter to the run.
        clo_list *list = clo_createList();
        clo_addOption(list, "count", CLO_DT_INT, "1", "how many");
        const std::string par = path_in("w.par"), xml = path_in("w.xml");
        faults::arm();
        const int a = clo_writeParameterFile(list, par.c_str());
        const int b = clo_writeXmlFile(list, xml.c_str());
        faults::disarm();
        clo_deleteList(list);
        return a == 0 && b == 0 ? nullptr : "a writer failed";
      },
      "", kCloOutOfMemory);
}

// ---- paths: names and the file-format table (end the program) ----------------------

TEST_F(AllocFaults, FileFormats) {
  // This test needs the child processes for a second reason besides the exit: the table is loaded
  // on first use and then stays. In one process the first run would load it, and later runs would
  // meet no allocation.
  const std::string root = scratch->path() + "/root";
  scratch->write("root/common/file_formats.txt",
                 "# formats\n1:HDF4:hdf\n2:netCDF4:nc\n\n3:BINARY:bin\n");
  setenv("MRDATAROOT", root.c_str(), 1);
  static std::string message;
  message = "Error - Could not allocate space for the file format definition file " + root +
            "/common/file_formats.txt\n";
  run_in_child(
      "getFileFormatName, getFileFormatIndex, getInternalIndex",
      []() -> const char * {
        // The first lookup loads the table, so the allocations fall there. The three calls also
        // cover matching by suffix ("nc" finds netCDF4), without regard to case ("binary" finds
        // BINARY, index 3) and with blanks around the name (" hdf " is internal entry 0).
        faults::arm();
        const char *name = getFileFormatName("nc");
        const int index = getFileFormatIndex("binary");
        const int internal = getInternalIndex(" hdf ");
        faults::disarm();
        // Has to come before the operation returns, because the child then counts the blocks still
        // alive and would take the loaded table for a leak.
        faults::keep_blocks();  // the table stays loaded for the process
        return name != nullptr && std::strcmp(name, "netCDF4") == 0 && index == 3 && internal == 0
                   ? nullptr
                   : "a wrong lookup";
      },
      message.c_str(), "");
}

}  // namespace
