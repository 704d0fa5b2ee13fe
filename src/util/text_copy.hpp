// Copying a text into a block of its own, for the subsystems that keep
// copies of their callers' texts.
#pragma once

#include <cstdlib>
#include <cstring>

namespace satutil::util::detail {

// A malloc'd copy of text, or null when memory runs out.
inline char *copy_text(const char *text) noexcept {
  const size_t size = std::strlen(text) + 1;
  auto *copy = static_cast<char *>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace satutil::util::detail
