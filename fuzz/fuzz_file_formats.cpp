// The file-format definition file: loaded from the input, then looked up by
// every key it defines and by a few that it does not, against a model of the
// record rules.
//
// Input: the definition file, then after a NUL byte a key to look up.
#include <satutil/paths.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.hpp"

namespace {

struct Format {
  std::string number, name, extension;
};

std::string trim(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return text.substr(begin, end - begin);
}

// The table the file gives: lines trimmed, empty ones and comments skipped,
// every other line "number:name:extension" with an int written right before
// the first ":" and something after it. False when the file ends the program
// (a record that is not one).
bool model_table(const std::string &file, std::vector<Format> &formats) {
  for (const std::string &raw :
       satutil_fuzz::split(reinterpret_cast<const uint8_t *>(file.data()), file.size(), '\n')) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || errno == ERANGE || number < INT_MIN || number > INT_MAX ||
        *end != ':')
      return false;
    const size_t first = static_cast<size_t>(end - line.c_str());
    if (trim(line.substr(first + 1)).empty()) return false;
    const size_t second = line.find(':', first + 1);
    if (second == std::string::npos) return false;
    formats.push_back({trim(line.substr(0, first)),
                       trim(line.substr(first + 1, second - first - 1)),
                       trim(line.substr(second + 1))});
  }
  return true;
}

int32_t model_index(const std::vector<Format> &formats, const std::string &key) {
  const std::string wanted = trim(key);
  if (wanted.empty()) return -1;
  for (size_t i = 0; i < formats.size(); ++i)
    if (formats[i].number == wanted || strcasecmp(formats[i].name.c_str(), wanted.c_str()) == 0 ||
        strcasecmp(formats[i].extension.c_str(), wanted.c_str()) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool once = [] {
    // "$MRDATAROOT/common/file_formats.txt" reaches the scratch file by name.
    setenv("MRDATAROOT", satutil_fuzz::scratch_dir().c_str(), 1);
    return true;
  }();
  (void)once;
  std::vector<std::string> parts = satutil_fuzz::split(data, size, '\0');
  const std::string key = parts.size() > 1 ? parts[1] : "";
  satutil_fuzz::write_scratch("file_formats.txt", parts[0]);
  // A file with NUL bytes is loaded but not modelled.
  const bool modelled = parts.size() <= 2;
  std::vector<Format> formats;
  const bool valid = model_table(parts[0], formats);
  const bool loaded =
      satutil_fuzz::survive([] { readFileFormats(); });  // a bad record ends the program
  if (modelled && loaded != valid) std::abort();
  if (!loaded) return 0;

  std::vector<std::string> keys{key, "1", " hdf ", "", "  "};
  for (const Format &f : formats) keys.insert(keys.end(), {f.number, f.name, f.extension});
  bool returned = satutil_fuzz::survive([&] {
    for (const std::string &k : keys) {
      const int32_t index = getInternalIndex(k.c_str());
      if (modelled && index != model_index(formats, k.c_str())) std::abort();
      const char *name = getFileFormatName(k.c_str());
      const char *extension = getFileFormatExtension(k.c_str());
      if ((index < 0) != (name == nullptr) || (index < 0) != (extension == nullptr)) std::abort();
      if (modelled && index >= 0 &&
          (formats[size_t(index)].name != name || formats[size_t(index)].extension != extension))
        std::abort();
      getFileFormatIndex(k.c_str());
    }
    getInternalIndex(nullptr);
  });
  if (!returned) std::abort();  // lookups never end the program
  return 0;
}
