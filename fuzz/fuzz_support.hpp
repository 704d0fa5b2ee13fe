// Support for the libFuzzer harnesses.
//
// Many functions of the library end the program on bad input by design. The
// harnesses are linked with -Wl,--wrap=exit, so such an exit inside
// `survive_exit` jumps back to the harness instead of ending the fuzzer, and
// fuzzing goes on with its coverage guidance intact. The jump skips the
// frames between, so objects with destructors there are not destroyed: what
// they held is leaked, which is why leak detection is off for these
// harnesses only (the normal test suite runs with it on). Files the library
// left open on such a path are closed by `survive_exit`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace satutil_fuzz {

// Runs fn(arg); returns true when it came back, false when it called exit().
bool survive_exit(void (*fn)(void *), void *arg);

template <class F>
bool survive(F &&f) {
  return survive_exit([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

// A scratch directory of this process, made once.
const std::string &scratch_dir();

// Writes data to the scratch file `name` and returns its path.
std::string write_scratch(const std::string &name, const uint8_t *data, size_t size);

}  // namespace satutil_fuzz
