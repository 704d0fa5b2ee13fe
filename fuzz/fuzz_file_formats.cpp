// The file-format definition file: loaded from the input, then looked up by
// every key it defines and by a few that it does not.
//
// Input: the definition file, then after a NUL byte a key to look up.
#include <satutil/paths.h>

#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool once = [] {
    // "$MRDATAROOT/common/file_formats.txt" reaches the scratch file by name.
    setenv("MRDATAROOT", satutil_fuzz::scratch_dir().c_str(), 1);
    return true;
  }();
  (void)once;
  std::vector<std::string> parts = satutil_fuzz::split(data, size, '\0');
  parts.resize(2);
  satutil_fuzz::write_scratch("file_formats.txt", parts[0]);
  if (!satutil_fuzz::survive([] { readFileFormats(); })) return 0;  // a bad record ends the program
  satutil_fuzz::survive([&] {
    for (const std::string &key : {parts[1], std::string("1"), std::string(" hdf "), std::string("")}) {
      int32_t index = getInternalIndex(key.c_str());
      const char *name = getFileFormatName(key.c_str());
      const char *extension = getFileFormatExtension(key.c_str());
      if ((index < 0) != (name == nullptr) || (index < 0) != (extension == nullptr)) std::abort();
      getFileFormatIndex(key.c_str());
      if (name != nullptr && name[0] != '\0' && getInternalIndex(name) < 0) std::abort();
      if (extension != nullptr && getInternalIndex(extension) < 0 && extension[0] != '\0') std::abort();
    }
    getInternalIndex(nullptr);
  });
  return 0;
}
