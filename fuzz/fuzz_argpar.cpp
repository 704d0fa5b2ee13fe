// The argument parser's driver: an argument vector and parameter files split
// from the input, parsed by argpar_parse_args and argpar_parse_file with a
// record tree that has aliases, documentation rows, children and every option
// flag. ARGPAR_NO_EXIT is always set; the other parse flags come from the
// input. Values are also cut with the list helpers.
//
// Input: the first line's first byte holds the parse flags (its bit 7 sets a
// program version, which adds the version parser); the following lines up to
// a NUL byte are the arguments after the program name; then the files p.par
// and q.par, separated by NUL bytes. An item parfile=p.par reaches the scratch
// file; any other path finds nothing (see fuzz_support.hpp).
#include <satutil/argpar.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"

namespace {

enum Key {
  kCount = 'c',
  kRatio = 'r',
  kName = 'n',
  kList = 'l',
  kFail = 'f',
  kChildOpt = 1000,
  kGrandOpt
};

int take_list(char *value) {
  if (value == nullptr) return 0;
  std::string a = value, b = value, c = value, d = value;
  std::free(argpar_split_str(a.data(), ","));
  std::free(argpar_split_trim(b.data(), ",;"));
  std::free(argpar_split_int(c.data(), ","));
  std::free(argpar_split_dbl(d.data(), ", "));
  return 0;
}

// What every option delivery must hand over: the value both as the argument
// and in the state, the names, and a conversion for the flags that ask one.
void check_option(char *arg, const argpar_state *state, bool wants_int, bool wants_dbl) {
  if (arg == nullptr || state->value != arg || state->opt_name == nullptr ||
      state->opt_given == nullptr)
    std::abort();
  if (wants_int == (state->value_int_errno == 1) || wants_dbl == (state->value_dbl_errno == 1))
    std::abort();
}

int root_parser(int key, char *arg, argpar_state *state) {
  switch (key) {
    case kCount: check_option(arg, state, true, false); break;
    case kRatio: check_option(arg, state, std::strcmp(state->opt_name, "both") == 0, true); break;
    case kName:
    case kList:
    case kFail: check_option(arg, state, false, false); break;
    default: break;
  }
  switch (key) {
    case ARGPAR_KEY_INIT:
      state->name = "prog";
      if (state->child_inputs != nullptr) state->child_inputs[0] = state->input;
      return 0;
    case ARGPAR_KEY_ARG: return state->arg_num < 3 ? 0 : ARGPAR_ERR_UNKNOWN;
    case kCount:
    case kRatio:
    case kName: return 0;
    case kList: return take_list(arg);
    case kFail:
      // A callback's own error code ends the parse and comes back as is.
      return arg != nullptr && arg[0] == 'u' ? ARGPAR_ERR_USAGE : 7;
    default: return ARGPAR_ERR_UNKNOWN;
  }
}

int child_parser(int key, char *arg, argpar_state *state) {
  if (key == ARGPAR_KEY_PARAM) {
    if (state->opt_name == nullptr || state->opt_given != nullptr || state->value != arg)
      std::abort();
    return 0;
  }
  if (key == kChildOpt) return take_list(arg);
  (void)state;
  return ARGPAR_ERR_UNKNOWN;
}

const argpar_option grand_options[] = {
    {"deep", kGrandOpt, "D", ARGPAR_OPT_CHILD_ONLY, "a nested option", 0},
    {"deep_alias", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {nullptr, 0, nullptr, 0, nullptr, 0}};
argpar grand = {grand_options, nullptr, "DEEP", "grandchild\vafter", nullptr, nullptr, 0, nullptr};
const argpar_child child_children[] = {{&grand, 0, nullptr, 0}, {nullptr, 0, nullptr, 0}};

const argpar_option child_options[] = {
    {nullptr, 0, nullptr, 0, "Child options:", 2},
    {"child", kChildOpt, "LIST", 0, "a list", 0},
    {"count", kChildOpt, nullptr, ARGPAR_OPT_INT | ARGPAR_OPT_CHILD_ONLY, "shadowed by the root's",
     0},
    {"root_only", kChildOpt, nullptr, ARGPAR_OPT_ROOT_ONLY, "never matched here", 0},
    {nullptr, 0, nullptr, 0, nullptr, 0}};
argpar child = {child_options,  child_parser, "CHILD", "child\vchild after",
                child_children, nullptr,      0,       nullptr};

const argpar_option root_options[] = {
    {"count", kCount, nullptr, ARGPAR_OPT_INT, "number of items", 0},
    {"n", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"ratio", kRatio, nullptr, ARGPAR_OPT_DBL, "a ratio", 0},
    {"both", kRatio, "NUM", ARGPAR_OPT_DBL | ARGPAR_OPT_INT, "converted twice", 0},
    {"format", kName, "FMT", 0, "output format", 0},
    {"hdf", 0, nullptr, ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM, "the default", 0},
    {"fmt", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"units", 0, nullptr, ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY, "meters", 0},
    {"docrow", kName, nullptr, ARGPAR_OPT_DOC, "named documentation row", 0},
    {"after_doc", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {nullptr, 0, nullptr, ARGPAR_OPT_DOC, "A paragraph.", 0},
    {nullptr, 0, nullptr, ARGPAR_OPT_DOC | ARGPAR_OPT_NO_GAP, "Another, without a gap.", 0},
    {nullptr, 0, nullptr, 0, "Lists:", 0},
    {"list", kList, "A,B", 0, "a list", 0},
    {"secret", kName, nullptr, ARGPAR_OPT_HIDDEN, "hidden", 0},
    {"root_only", kName, nullptr, ARGPAR_OPT_ROOT_ONLY, "root only", 0},
    {"child_only", kName, nullptr, ARGPAR_OPT_CHILD_ONLY, "never matched at the root", 0},
    {"never", kName, nullptr, ARGPAR_OPT_ROOT_ONLY | ARGPAR_OPT_CHILD_ONLY, "never", 0},
    {"fail", kFail, nullptr, 0, "fails", -1},
    {nullptr, 0, nullptr, 0, nullptr, 0}};
const argpar_child root_children[] = {{&child, 0, "Child:", 2}, {nullptr, 0, nullptr, 0}};
argpar root = {root_options,  root_parser, "FILE...", "Fuzzed program.\vThe end.",
               root_children, nullptr,     0,         nullptr};

// Every entry of a parameter file, as a record without rows sees it under
// ARGPAR_PASS_ALL.
std::vector<std::pair<std::string, std::string>> g_entries;

// Positional arguments are recorded with an empty name.
int capture_parser(int key, char *arg, argpar_state *state) {
  if (key == ARGPAR_KEY_PARAM) g_entries.emplace_back(state->opt_name, arg != nullptr ? arg : "");
  if (key == ARGPAR_KEY_ARG) g_entries.emplace_back("", arg != nullptr ? arg : "");
  return key == ARGPAR_KEY_PARAM || key <= 0 ? 0 : ARGPAR_ERR_UNKNOWN;
}
argpar capture = {nullptr, capture_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

std::string trim_entry(const std::string &text) {
  const char *strip = " \t\n\v\f\r\"'";
  const size_t begin = text.find_first_not_of(strip);
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(strip) - begin + 1);
}

// The entries of a parameter file: a name up to the next "=" (across line
// ends), a value up to the next line end, both trimmed of white space and
// quotes; empty names skipped, and a comment line ("#" its first character
// after white space) skipped to its line end, so that it cannot take the
// next line's name with it. False when the model does not apply (NUL bytes,
// includes).
bool model_entries(const std::string &text,
                   std::vector<std::pair<std::string, std::string>> &entries) {
  if (text.find('\0') != std::string::npos) return false;
  size_t at = 0;
  for (;;) {
    const size_t first = text.find_first_not_of(" \t\n\v\f\r", at);
    if (first != std::string::npos && text[first] == '#') {
      const size_t line_end = text.find('\n', first);
      if (line_end == std::string::npos) return true;
      at = line_end + 1;
      continue;
    }
    const size_t equals = text.find('=', at);
    if (equals == std::string::npos) return true;
    size_t end = text.find('\n', equals + 1);
    if (end == std::string::npos) end = text.size();
    const std::string name = trim_entry(text.substr(at, equals - at));
    const std::string value = trim_entry(text.substr(equals + 1, end - equals - 1));
    if (name == "parfile") return false;
    if (!name.empty() && name[0] != '#') entries.emplace_back(name, value);
    if (end >= text.size()) return true;
    at = end + 1;
  }
}

// The same under ARGPAR_BARE_SWITCHES: line by line, a line without "=" is
// a name with the value "1".
bool model_bare_entries(const std::string &text,
                        std::vector<std::pair<std::string, std::string>> &entries) {
  if (text.find('\0') != std::string::npos) return false;
  for (const std::string &line :
       satutil_fuzz::split(reinterpret_cast<const uint8_t *>(text.data()), text.size(), '\n')) {
    const size_t equals = line.find('=');
    const std::string name = trim_entry(line.substr(0, equals));
    const std::string value =
        equals == std::string::npos ? "1" : trim_entry(line.substr(equals + 1));
    if (name == "parfile") return false;
    if (!name.empty() && name[0] != '#') entries.emplace_back(name, value);
  }
  return true;
}

// The items of a command line: after "--" every element is positional; an
// element with "=" is a name (white space at its start skipped) and a value;
// any other element is positional, or a switch with the value "1" under
// ARGPAR_BARE_SWITCHES. False for a parameter-file item.
bool model_items(const std::vector<std::string> &args, bool bare,
                 std::vector<std::pair<std::string, std::string>> &items) {
  bool quoted = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string &arg = args[i].c_str();  // as the C string the parser sees
    if (quoted) {
      items.emplace_back("", arg);
    } else if (arg == "--") {
      quoted = true;
    } else if (const size_t equals = arg.find('='); equals != std::string::npos) {
      size_t start = 0;
      while (start < equals && (arg[start] == ' ' || (arg[start] >= '\t' && arg[start] <= '\r')))
        ++start;
      const std::string name = arg.substr(start, equals - start);
      if (name == "parfile") return false;
      items.emplace_back(name, arg.substr(equals + 1));
    } else {
      items.emplace_back(bare ? arg : "", bare ? "1" : arg);
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> parts = satutil_fuzz::split(data, size, '\0');
  parts.resize(3);
  std::vector<std::string> args = satutil_fuzz::split(
      reinterpret_cast<const uint8_t *>(parts[0].data()), parts[0].size(), '\n');
  const unsigned char bits = args[0].empty() ? 0 : static_cast<unsigned char>(args[0][0]);
  const unsigned flags = (bits & 0x6f) | ARGPAR_NO_EXIT;
  args[0] = "prog";
  const std::vector<std::string> pristine = args;  // the parse splits args in place
  const std::string p = satutil_fuzz::write_scratch("p.par", parts[1]);
  satutil_fuzz::write_scratch("q.par", parts[2]);

  argpar_ostream = satutil_fuzz::null_stream();
  argpar_program_name = nullptr;
  argpar_program_version = (bits & 0x80) != 0 ? "prog 1.0" : nullptr;
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int end_index = 0;
  // Nothing here may end the program: a survive() that fails is a finding.
  bool returned = satutil_fuzz::survive([&] {
    argpar_parse_args(&root, static_cast<int>(args.size()), argv.data(), flags,
                      (bits & 0x10) != 0 ? &end_index : nullptr, nullptr);
    argpar_clean(&root);
    argpar_parse_file(&root, p.c_str(), static_cast<int>(flags), nullptr);
    argpar_clean(&root);
  });
  if (!returned) std::abort();

  const bool bare = (bits & ARGPAR_BARE_SWITCHES) != 0;
  std::vector<std::pair<std::string, std::string>> expected_items;
  if (model_items(pristine, bare, expected_items)) {
    std::vector<std::string> copies = pristine;
    std::vector<char *> vector;
    for (std::string &arg : copies) vector.push_back(arg.data());
    vector.push_back(nullptr);
    g_entries.clear();
    argpar_program_version = nullptr;
    const int item_flags =
        ARGPAR_NO_HELP | ARGPAR_PASS_ALL | ARGPAR_NO_EXIT | (bare ? ARGPAR_BARE_SWITCHES : 0);
    int rc = argpar_parse_args(&capture, static_cast<int>(copies.size()), vector.data(), item_flags,
                               nullptr, nullptr);
    argpar_clean(&capture);
    if (rc != 0 || g_entries != expected_items) std::abort();
  }

  std::vector<std::pair<std::string, std::string>> expected;
  if (bare ? model_bare_entries(parts[1], expected) : model_entries(parts[1], expected)) {
    g_entries.clear();
    argpar_program_version = nullptr;
    const int model_flags =
        ARGPAR_NO_HELP | ARGPAR_PASS_ALL | ARGPAR_NO_EXIT | (bare ? ARGPAR_BARE_SWITCHES : 0);
    int rc = argpar_parse_file(&capture, p.c_str(), model_flags, nullptr);
    argpar_clean(&capture);
    if (rc != 0 || g_entries != expected) std::abort();
  }
  return 0;
}
