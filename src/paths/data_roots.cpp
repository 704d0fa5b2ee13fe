// Data-root substitution: the reverse of the expansion parse_file_name does.
#include <satutil/paths.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Root {
  const char *variable;
  std::string_view reference;
};

// Most specific trees first: a data tree inside the suite's root must come
// out as "$MRDATAROOT/...", not as "$MRKITROOT/<the data tree's name>/...".
constexpr Root kRoots[] = {
    {"MRVARROOT", "$MRVARROOT"},
    {"MRDATAROOT", "$MRDATAROOT"},
    {"MRKITROOT", "$MRKITROOT"},
};

}  // namespace

void replaceMRroots(std::string &text) {
  for (const auto &root : kRoots) {
    const char *value = std::getenv(root.variable);
    if (value == nullptr || *value == '\0') continue;
    const size_t length = std::strlen(value);
    // The search resumes after the inserted reference, so a value that occurs
    // inside its own reference ("ROOT") is not replaced again and again.
    for (size_t at = text.find(value, 0, length); at != std::string::npos;
         at = text.find(value, at + root.reference.size(), length))
      text.replace(at, length, root.reference);
  }
}

extern "C" char *replace_mrroots(const char *text) {
  try {
    std::string rewritten = text;
    replaceMRroots(rewritten);
    return strdup(rewritten.c_str());
  } catch (...) {  // memory for the working copy
    return nullptr;
  }
}
