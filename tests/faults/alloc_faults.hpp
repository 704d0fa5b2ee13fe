// Allocation failures, one at a time. This test program defines malloc,
// calloc, realloc, free and the replaceable operator new and delete itself
// (alloc_faults.cpp), so every allocation of the process passes through a
// countdown: the library's own, the C library's on its behalf (fopen,
// strdup, getline, vasprintf, ...), the C++ runtime's and Jansson's. Each
// call is forwarded to the next definition (the sanitizer's or the C
// library's), so AddressSanitizer and LeakSanitizer still see every block.
//
// A sweep runs one operation again and again: run k fails the k-th
// allocation after arm() (transient) or every allocation from the k-th on
// (persistent), for k = 1, 2, ... until a run meets no failure. After each
// run the operation must have given its clean result, or (only when a
// failure was injected) the failure its header names, and every block
// obtained while armed must be released again.
//
// SATUTIL_FAULT_K=<k> and SATUTIL_FAULT_MODE=transient|persistent narrow a
// sweep to one run; break on satutil_test_first_fault to stop at the first
// failure injected.
#pragma once

#include <string>

extern "C" void satutil_test_first_fault(void);

namespace satutil_test::faults {

// Verdicts an operation returns. Null: the clean result, exactly. kFailed:
// the failure its header names (a null, a -1, an error code), with nothing
// left allocated. Any other text says what was wrong; it must be a literal
// (nothing may be allocated to build it while armed).
inline constexpr char kFailed[] = "the documented failure";  // one address in every unit

// Starts failing as the current run of the sweep asks; everything the
// operation does until disarm() is counted.
void arm();
// Stops failing and counting. Blocks obtained while armed are still followed
// until the run ends: they must be freed by then.
void disarm();
// Failures injected since arm().
long injected();

struct Tally {
  long points = 0;    // runs that met a failure (allocation points tried)
  long failures = 0;  // of those, runs that returned the documented failure
  long absorbed = 0;  // of those, runs that gave the clean result all the same
  long exits = 0;     // of those, runs that ended the process as documented
};

// Sweeps op in both modes, each for k = 1 until a run meets no failure (at
// most `cap` runs). Failures are reported through GoogleTest, naming the
// operation, the mode and k. Returns the counts of both modes added up.
Tally sweep(const char *name, const char *(*op)(), long cap = 20000);

// As sweep, each run in a child process: op may end the process. A run that
// ends must end with status 1 and exactly `out` on stdout and `err` on
// stderr.
Tally sweep_in_child(const char *name, const char *(*op)(), const char *out, const char *err,
                     long cap = 20000);

// Blocks obtained so far that the library keeps by design for the rest of
// the process (the file-format table loaded on first lookup): not a leak.
void keep_blocks();

// Allocations the test's own callbacks make (a help filter's answer) while
// armed: they are not counted and never fail, so that the operation's result
// depends on the library alone.
struct Uncounted {
  Uncounted();
  ~Uncounted();
  Uncounted(const Uncounted &) = delete;
  Uncounted &operator=(const Uncounted &) = delete;
};

// One line per sweep for the record: name, points, failures, absorbed, exits.
void print_tally(const char *name, const Tally &t);

}  // namespace satutil_test::faults
