// Support for the libFuzzer harnesses.
//
// Ending the program. Many functions of the library end the program on bad
// input by design. The harnesses are linked with -Wl,--wrap=exit, so such an
// exit inside `survive_exit` jumps back to the harness instead of ending the
// fuzzer, and fuzzing goes on in the same process with its coverage guidance
// intact (a forked child per input would lose it). The jump skips the frames
// between, so objects with destructors there are not destroyed: what they held
// is leaked, which is why leak detection is off for these harnesses only (the
// normal test suite runs with it on). To keep long runs bounded, fclose and
// the C allocator are wrapped as well: after the jump, the streams the call
// opened are closed and the blocks it took from malloc, calloc and realloc and
// did not release are released. A harness never reuses an object that an
// exiting call was working on unless the library leaves it consistent.
//
// Opening files. The harnesses are also linked with -Wl,--wrap=fopen. While
// `survive_exit` runs, the library can open only the scratch files written for
// the current input: a path opens the scratch file of the same base name when
// there is one, and otherwise fails as a missing file. So a parameter file
// that names /dev/stdin, a FIFO or a large system file reads nothing instead
// of waiting forever, and an include "par=b.par" reaches the scratch b.par.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace satutil_fuzz {

// Runs fn(arg); returns true when it came back, false when it called exit().
bool survive_exit(void (*fn)(void *), void *arg);

template <class F>
bool survive(F &&f) {
  return survive_exit([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// A scratch directory of this process, made once.
const std::string &scratch_dir();

// Writes data to the scratch file `name` (a plain base name) and returns its
// path. From then on the library may open it (see above).
std::string write_scratch(const std::string &name, const uint8_t *data, size_t size);
std::string write_scratch(const std::string &name, const std::string &text);

// The input cut at every `separator` byte; n separators give n + 1 pieces.
std::vector<std::string> split(const uint8_t *data, size_t size, char separator);

// A stream that swallows what is written to it, for output that only has to
// be produced, not read.
FILE *null_stream();

}  // namespace satutil_fuzz
