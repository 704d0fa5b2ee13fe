// Read and write faults on demand. The test executable defines read(2) and
// write(2) itself, so every read and write that the library (linked
// statically into the test) makes on one chosen file can be made to fail,
// to stop short, or to be interrupted by a signal (EINTR), while every other
// descriptor is served as usual.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace satutil_test {

// What happens to the reads (or the writes) of the armed file.
struct IoFault {
  int error = 0;                     // errno of the failure; 0 for none
  std::size_t fail_after = 0;        // bytes that pass before the failure
  int interrupt_every = 0;           // every k-th call gives EINTR and moves nothing (0: none)
  std::size_t max_chunk = SIZE_MAX;  // at most this many bytes per call
};

// Arms faults for the file at path (matched by device and inode, so every
// descriptor the library opens on it is caught) for the scope. The file
// must exist: create it first, even for a writer that truncates it.
class FaultyFile {
 public:
  FaultyFile(const std::string &path, IoFault reads, IoFault writes = {});
  ~FaultyFile();
  FaultyFile(const FaultyFile &) = delete;
  FaultyFile &operator=(const FaultyFile &) = delete;

  // The EINTRs given so far: a test sees that its faults were met.
  int interruptions() const;
};

// SIGUSR1 handled (and counted) without SA_RESTART for the scope, so that
// a read or write it interrupts returns EINTR.
class CountedSignals {
 public:
  CountedSignals();
  ~CountedSignals();
  CountedSignals(const CountedSignals &) = delete;
  CountedSignals &operator=(const CountedSignals &) = delete;
  int count() const;

 private:
  struct sigaction *previous_;
};

// Has the calling thread interrupted by SIGUSR1 (handler installed without
// SA_RESTART, so a blocked read or write returns EINTR) once `delay_ms`
// from now and again twice as late, while path (a FIFO) receives content in
// two halves around the signals, once per open: `opens` readers in turn.
// Returns the signals handled, after the feeding thread is done.
class FifoFeed {
 public:
  // late: the writer comes only after the first signal, so that the
  // reader's open (which waits for a writer) is what the signal interrupts.
  FifoFeed(const std::string &path, std::string content, int opens = 1, int delay_ms = 50,
           bool late = false);
  ~FifoFeed();
  FifoFeed(const FifoFeed &) = delete;
  FifoFeed &operator=(const FifoFeed &) = delete;
  int finish();

 private:
  struct State;
  State *state_;
  CountedSignals signals_;
};

}  // namespace satutil_test
