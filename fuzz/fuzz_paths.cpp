// File names and path texts: parse_file_name, replace_mrroots and the zs
// helpers, with the data-root variables and a variable FZ set from the input.
//
// Input, lines: the text; the values of MRDATAROOT, MRKITROOT, MRVARROOT and
// FZ ("~" leaves a variable unset); a delimiter for zs_strparts; a byte
// giving its max_parts.
#include <satutil/paths.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.hpp"

namespace {

void set_variable(const char *name, const std::string &value) {
  if (value == "~")
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

// A path as parse_file_name leaves it: no empty, "." or ".." component
// (the current directory it may start with is one already).
bool is_normal(const char *path) {
  std::string p = path;
  if (p.empty() || p == "/") return true;
  if (p[0] == '/') p.erase(0, 1);
  for (const std::string &c :
       satutil_fuzz::split(reinterpret_cast<const uint8_t *>(p.data()), p.size(), '/'))
    if (c.empty() || c == "." || c == "..") return false;
  return true;
}

std::string strip(const std::string &text) {
  const char *blanks = " \t\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// parse_file_name as documented, for a text without references that does not
// start at the current directory or the home directory: the components
// stripped, empty and "." ones dropped, ".." resolved. False when the model
// does not apply.
bool model_path(const std::string &text, std::string &result) {
  if (text.find('$') != std::string::npos || text.find('\0') != std::string::npos ||
      text.size() > 1023)
    return false;
  std::vector<std::string> parts =
      satutil_fuzz::split(reinterpret_cast<const uint8_t *>(text.data()), text.size(), '/');
  if (parts.size() > 128) parts.resize(128);
  for (std::string &part : parts) part = strip(part);
  if (parts[0] == "." || parts[0] == ".." || parts[0][0] == '~') return false;
  size_t from = 0;
  const bool absolute = parts[0].empty();
  result.clear();
  if (absolute) {
    from = 1;
    while (from < parts.size() && (parts[from].empty() || parts[from] == ".")) ++from;
    if (from == parts.size()) {
      result = parts.size() == 1 ? "" : "/";
      return true;
    }
    if (parts[from] == "..") result = "/";
  }
  for (size_t i = from; i < parts.size(); ++i) {
    const std::string &part = parts[i];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const size_t slash = result.rfind('/');
      result = slash == std::string::npos ? "" : slash == 0 ? "/" : result.substr(0, slash);
      continue;
    }
    if (result != "/" && (absolute || !result.empty())) result += '/';
    result += part;
  }
  return result.size() <= 1023;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = satutil_fuzz::split(data, size, '\n');
  lines.resize(7, "~");
  const std::string &text = lines[0];
  set_variable("MRDATAROOT", lines[1]);
  set_variable("MRKITROOT", lines[2]);
  set_variable("MRVARROOT", lines[3]);
  set_variable("FZ", lines[4]);

  // The output buffer is exactly as large as the interface promises, so a
  // write past 1024 bytes is caught.
  auto out = std::make_unique<char[]>(1024);
  satutil_fuzz::survive([&] { parse_file_name(text.c_str(), out.get()); });  // "~" ends the program
  if (std::strlen(out.get()) >= 1024 || !is_normal(out.get())) std::abort();
  std::string expected;
  if (model_path(text, expected) && expected != out.get()) std::abort();

  char *replaced = replace_mrroots(text.c_str());
  const bool no_roots = lines[1] == "~" && lines[2] == "~" && lines[3] == "~";
  if (no_roots && text.find('\0') == std::string::npos && text != replaced) std::abort();
  std::free(replaced);

  // As C callers pass it: up to its first NUL.
  const std::string delimiter = lines[5] == "~" || lines[5].empty() ? "," : lines[5].c_str();
  const int32_t max_parts = lines[6].empty() ? 0 : static_cast<signed char>(lines[6][0]);
  std::vector<char *> parts(max_parts > 0 ? static_cast<size_t>(max_parts) : 1, nullptr);
  int32_t made = zs_strparts(text.c_str(), delimiter.c_str(), max_parts, parts.data());
  if (made < 0 || made > (max_parts > 0 ? max_parts : 0)) std::abort();
  // Parts joined again give the text back unless max_parts cut it short.
  std::string joined;
  for (int32_t i = 0; i < made; ++i) {
    if (i > 0) joined += delimiter;
    joined += parts[static_cast<size_t>(i)];
    std::free(parts[static_cast<size_t>(i)]);
  }
  if (made > 0 && made < max_parts && text.find('\0') == std::string::npos && joined != text)
    std::abort();

  std::string stripped = text;
  zs_strip(stripped.data());
  zs_substr(text.c_str(), delimiter.c_str());
  zs_substr(stripped.c_str(), text.c_str());
  return 0;
}
