// Checked allocation that ends the program rather than return a null.
#include <satutil/util.h>

#include <cstdio>
#include <cstdlib>

#include "util/errors.hpp"

extern "C" void *allocateMemory(size_t size, const char *name) {
  return satutil::util::detail::entry<void *>(nullptr, [&]() -> void * {
    void *block = std::calloc(size, 1);
    if (block == nullptr) {
      // The file name and line are part of the message callers have always
      // seen, so they stay fixed rather than following this source.
      satutil::util::detail::fail(stdout, 1, "-E- %s line %d : error allocating memory for %s.\n",
                                  "allocateMemory", 11, name);
    }
    return block;
  });
}
