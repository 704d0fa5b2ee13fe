// The driver: walks the command line and the parameter files it names and
// hands every item to the chain of groups.
#include <satutil/argpar.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "argpar_common.hpp"
#include "chain.hpp"
#include "util/file_io.hpp"

namespace satutil::argpar::detail {

namespace {

constexpr int kMaxBuffers = 64;
constexpr char kParfile[] = "parfile";

// Converts text into *value; the error field gets the conversion's errno,
// or EINVAL when characters are left after the number.
template <class T, class Convert>
void convert(const char *text, T *value, int *error, Convert conv) noexcept {
  char *end = nullptr;
  errno = 0;
  *value = conv(text, &end);
  *error = errno;
  if (end != nullptr && *end != '\0') *error = EINVAL;
}

void convert_int(const char *text, argpar_state &st) noexcept {
  convert(text, &st.value_int, &st.value_int_errno,
          [](const char *t, char **e) { return std::strtol(t, e, 0); });
}

void convert_dbl(const char *text, argpar_state &st) noexcept {
  convert(text, &st.value_dbl, &st.value_dbl_errno,
          [](const char *t, char **e) { return std::strtod(t, e); });
}

// A private copy of the state for one item: nothing converted yet.
argpar_state item_state(const parse &p) noexcept {
  argpar_state st = p.state;
  st.opt_name = nullptr;
  st.opt_given = nullptr;
  st.value = nullptr;
  st.value_int = 0;
  st.value_int_errno = 1;
  st.value_dbl = 0;
  st.value_dbl_errno = 1;
  return st;
}

argpar_state param_state(const parse &p, const char *name, char *value) noexcept {
  argpar_state st = item_state(p);
  st.opt_name = name;
  st.value = value;
  return st;
}

int deliver_arg(parse &p, char *arg) noexcept {
  argpar_state st = item_state(p);
  if ((st.flags & ARGPAR_CONVERT_ARGS) != 0) {
    convert_int(arg, st);
    convert_dbl(arg, st);
  }
  for (int k = 0; k < p.count; ++k) {
    group &g = p.groups[k];
    if (g.parser == nullptr) continue;
    const int rc = call_group(g, ARGPAR_KEY_ARG, arg, st);
    if (rc == ARGPAR_ERR_UNKNOWN) continue;
    if (rc == 0) ++g.args_processed;
    return rc;
  }
  return ARGPAR_ERR_UNKNOWN;
}

int deliver_option(parse &p, const char *name, char *value) noexcept {
  const int flags = p.state.flags;
  const bool pass_all = (flags & ARGPAR_PASS_ALL) != 0;
  if ((flags & ARGPAR_LIST_PARAMS) != 0 && p.listing != nullptr) {
    argpar_state st = param_state(p, name, value);
    // The listing parser answers only ARGPAR_ERR_NOMEM: an item it could
    // not keep would be missing from the listing.
    if (const int rc = call_group(*p.listing, ARGPAR_KEY_PARAM, value, st)) return rc;
  }
  for (int k = 0; k < p.count; ++k) {
    group &g = p.groups[k];
    const argpar_option *rows = g.argpar->options;
    const bool in_root = k == 0;
    if (rows != nullptr)
      for (const argpar_option *row = rows; !row_is_end(*row); ++row) {
        if (row->name == nullptr || std::strcmp(row->name, name) != 0) continue;
        const int rf = row->flags;
        if ((rf & ARGPAR_OPT_ROOT_ONLY) != 0 && !in_root) continue;
        if ((rf & ARGPAR_OPT_CHILD_ONLY) != 0 && in_root) continue;
        const argpar_option *source = row;
        if ((rf & ARGPAR_OPT_ALIAS) != 0) {
          source = alias_target(rows, row);
          if (source == nullptr) continue;
        }
        argpar_state st = item_state(p);
        st.opt_name = source->name;
        st.opt_given = name;
        st.value = value;
        if ((source->flags & ARGPAR_OPT_INT) != 0) convert_int(value, st);
        if ((source->flags & ARGPAR_OPT_DBL) != 0) convert_dbl(value, st);
        if (g.parser == nullptr) return ARGPAR_ERR_UNKNOWN;
        const int rc = call_group(g, source->key, value, st);
        if (rc != 0 || !pass_all) return rc;
      }
    // Under ARGPAR_PASS_ALL unknown names are no error: a group without a
    // callback, or one that does not handle ARGPAR_KEY_PARAM, is passed over
    // rather than failing every option of the program.
    if (pass_all && g.parser != nullptr) {
      argpar_state st = param_state(p, name, value);
      const int rc = call_group(g, ARGPAR_KEY_PARAM, value, st);
      if (rc != 0 && rc != ARGPAR_ERR_UNKNOWN) return rc;
    }
  }
  return pass_all ? 0 : ARGPAR_ERR_UNKNOWN;
}

// The value of a bare switch. It outlives the parse, as every other value
// does, and is reset before each use in case a callback wrote into it.
char *bare_value() noexcept {
  static char one[2];
  one[0] = '1';
  one[1] = '\0';
  return one;
}

int unknown_option(const char *name) noexcept {
  std::fprintf(out_stream(), "Unknown option: %s\n\n", name);
  return ARGPAR_ERR_UNKNOWN;
}

// Where a parameter file's buffer is kept: the root record's array of 64.
char **take_slot(argpar *root) noexcept {
  if (root->buffers == nullptr) {
    root->buffers = static_cast<char **>(std::calloc(kMaxBuffers, sizeof(char *)));
    if (root->buffers == nullptr) return nullptr;
    root->num_buffers = 0;
  }
  return &root->buffers[root->num_buffers++];
}

// Reads the whole regular file at path into a new buffer held by root.
// 0, ARGPAR_ERR_PARFILE (cannot be opened or read whole) or ARGPAR_ERR_NOMEM.
int load_file(argpar *root, const char *path, char **text, size_t *size) noexcept {
  satutil::util::detail::InputFile file(satutil::util::detail::open_input(path, "rb"));
  // The stream itself is allocated: a file that exists may fail to open for lack of memory.
  if (!file) return errno == ENOMEM ? ARGPAR_ERR_NOMEM : ARGPAR_ERR_PARFILE;
  FILE *f = file.get();
  struct stat info;
  long length = -1;
  if (fstat(fileno(f), &info) == 0 && S_ISREG(info.st_mode) && std::fseek(f, 0, SEEK_END) == 0)
    length = std::ftell(f);
  if (length < 0 || std::fseek(f, 0, SEEK_SET) != 0) return ARGPAR_ERR_PARFILE;
  const auto n = static_cast<unsigned long>(length);
  char **slot = n < SIZE_MAX ? take_slot(root) : nullptr;
  char *buffer = slot != nullptr ? static_cast<char *>(std::malloc(size_t(n) + 1)) : nullptr;
  if (buffer == nullptr) {
    if (slot != nullptr) --root->num_buffers;
    return ARGPAR_ERR_NOMEM;
  }
  *slot = buffer;
  const size_t got = satutil::util::detail::read_retrying(f, buffer, size_t(n));
  buffer[got] = '\0';
  const bool whole = got == size_t(n) && std::fgetc(f) == EOF && std::feof(f);
  if (!whole) return ARGPAR_ERR_PARFILE;
  *text = buffer;
  *size = size_t(n);
  return 0;
}

// Strips white space and both kinds of quotes from the ends of [*begin, end)
// and terminates the result.
char *trim_entry(char *begin, char *end) noexcept {
  auto strip = [](char c) { return is_c_space(c) || c == '"' || c == '\''; };
  while (begin < end && strip(*begin)) ++begin;
  while (end > begin && strip(end[-1])) --end;
  *end = '\0';
  return begin;
}

char *find(char *from, char *end, char c) noexcept {
  return static_cast<char *>(std::memchr(from, c, size_t(end - from)));
}

// Restores the state's parfile whatever way the reading ends.
struct parfile_scope {
  argpar_state &st;
  const char *saved;
  char *owned = nullptr;
  ~parfile_scope() {
    st.parfile = saved;
    std::free(owned);
  }
};

int read_file(parse &p, const char *path, const char *base_dir) noexcept;

int take_entry(parse &p, char *name, char *value, const char *path) noexcept {
  if (name[0] == '\0' || name[0] == '#') return 0;
  if (std::strcmp(name, kParfile) == 0) {
    // Relative to the directory of the file that names it.
    const char *slash = std::strrchr(path, '/');
    if (slash == nullptr) return read_file(p, value, ".");
    if (slash == path) return read_file(p, value, "/");
    const size_t n = size_t(slash - path);
    char *dir = strndup(path, n);
    if (dir == nullptr) return ARGPAR_ERR_NOMEM;
    const int rc = read_file(p, value, dir);
    std::free(dir);
    return rc;
  }
  const int rc = deliver_option(p, name, value);
  return rc == ARGPAR_ERR_UNKNOWN ? unknown_option(name) : rc;
}

int read_file(parse &p, const char *path, const char *base_dir) noexcept {
  argpar *root = p.groups[0].argpar;
  if (root->buffers != nullptr && root->num_buffers >= kMaxBuffers) return ARGPAR_ERR_PARFILE_LIMIT;
  parfile_scope scope{p.state, p.state.parfile};
  const char *full = path;
  if (base_dir != nullptr && path[0] != '/') {
    const size_t a = std::strlen(base_dir), b = std::strlen(path);
    scope.owned = static_cast<char *>(std::malloc(a + b + 2));
    if (scope.owned == nullptr) return ARGPAR_ERR_NOMEM;
    std::memcpy(scope.owned, base_dir, a);
    scope.owned[a] = '/';
    std::memcpy(scope.owned + a + 1, path, b + 1);
    full = scope.owned;
  }
  p.state.parfile = full;

  char *text = nullptr;
  size_t size = 0;
  if (int rc = load_file(root, full, &text, &size)) return rc;
  char *cur = text;
  char *const end = text + size;
  const bool bare = (p.state.flags & ARGPAR_BARE_SWITCHES) != 0;
  while (cur < end) {
    char *name, *value;
    if (bare) {
      char *nl = find(cur, end, '\n');
      char *line_end = nl != nullptr ? nl : end;
      char *eq = find(cur, line_end, '=');
      if (eq != nullptr) {
        name = trim_entry(cur, eq);
        value = trim_entry(eq + 1, line_end);
      } else {
        name = trim_entry(cur, line_end);
        value = bare_value();
      }
      cur = nl != nullptr ? nl + 1 : end;
    } else {
      // A comment line ends at its line end, so that it cannot swallow the
      // name of the entry on the next line.
      char *first = cur;
      while (first < end && is_c_space(*first)) ++first;
      if (first < end && *first == '#') {
        char *nl = find(first, end, '\n');
        cur = nl != nullptr ? nl + 1 : end;
        continue;
      }
      char *eq = find(cur, end, '=');
      if (eq == nullptr) break;
      char *nl = find(eq + 1, end, '\n');
      char *value_end = nl != nullptr ? nl : end;
      name = trim_entry(cur, eq);
      value = trim_entry(eq + 1, value_end);
      cur = nl != nullptr ? nl + 1 : end;
    }
    if (int rc = take_entry(p, name, value, full)) return rc;
  }
  return 0;
}

int parse_items(parse &p) noexcept {
  argpar_state &st = p.state;
  const int flags = st.flags;
  for (; st.next < p.argc; ++st.next) {
    char *item = st.argv[st.next];
    if (item == nullptr) continue;  // a hole in the caller's vector holds no item
    const char *option = nullptr;   // the name, when the item is an option
    int rc;
    if (st.quoted != 0 && st.next < st.quoted) st.quoted = 0;
    if (st.quoted != 0) {
      rc = deliver_arg(p, item);
    } else if (std::strcmp(item, "--") == 0) {
      st.quoted = st.next + 1;
      rc = 0;
    } else if (char *eq = std::strchr(item, '=')) {
      *eq = '\0';
      char *name = item;
      while (is_c_space(*name)) ++name;
      if (std::strcmp(name, kParfile) == 0) {
        rc = (flags & ARGPAR_SKIP_PARFILE) != 0 ? 0 : read_file(p, eq + 1, nullptr);
      } else {
        option = name;
        rc = deliver_option(p, name, eq + 1);
      }
    } else if ((flags & ARGPAR_BARE_SWITCHES) != 0) {
      option = item;
      rc = deliver_option(p, item, bare_value());
    } else {
      rc = deliver_arg(p, item);
    }
    if (rc != 0) {
      if (option != nullptr && rc == ARGPAR_ERR_UNKNOWN) unknown_option(option);
      ++st.next;
      return rc;
    }
  }
  return 0;
}

const char *entry = "argpar_parse_args";

// Names the running entry for the length of one parse; a parse started from
// a callback of another gives the name back when it ends.
class EntryScope {
 public:
  explicit EntryScope(const char *name) noexcept : outer_(entry) { entry = name; }
  ~EntryScope() { entry = outer_; }
  EntryScope(const EntryScope &) = delete;
  EntryScope &operator=(const EntryScope &) = delete;

 private:
  const char *outer_;
};

}  // namespace

const char *running_entry() noexcept { return entry; }

}  // namespace satutil::argpar::detail

using satutil::argpar::detail::chain_build;
using satutil::argpar::detail::chain_close;
using satutil::argpar::detail::chain_open;
using satutil::argpar::detail::EntryScope;
using satutil::argpar::detail::is_builtin;
using satutil::argpar::detail::kMaxBuffers;
using satutil::argpar::detail::out_stream;
using satutil::argpar::detail::parse;
using satutil::argpar::detail::parse_items;
using satutil::argpar::detail::read_file;

extern "C" int argpar_parse_args(argpar *root, int argc, char **argv, unsigned flags,
                                 int *end_index, void *input) {
  const int iflags = int(flags & unsigned(INT_MAX));
  if ((iflags & ARGPAR_NO_HELP) == 0 && (argc < 1 || argv == nullptr)) {
    const char *name = "cmd";
    if (argv != nullptr && argv[0] != nullptr) {
      const char *slash = std::strrchr(argv[0], '/');
      name = slash != nullptr ? slash + 1 : argv[0];
    }
    return argpar_help(root, out_stream(), flags, name) == 0 ? ARGPAR_ERR_USAGE : ARGPAR_ERR_NOMEM;
  }
  // Nothing to parse at all: the closing step sees a complete command line.
  if (argv == nullptr || argc < 1) argc = 0;
  if (root->buffers == nullptr) root->num_buffers = 0;
  EntryScope scope("argpar_parse_args");
  parse p;
  if (int rc = chain_build(p, root, argc, argv, iflags, input)) return rc;
  if (int rc = chain_open(p)) return rc;
  int rc = 0;
  if (argc > 0) {
    p.state.next = 1;
    if (argc >= 2) rc = parse_items(p);
  }
  return chain_close(p, rc, end_index);
}

extern "C" int argpar_parse_file(argpar *root, const char *path, int flags, void *input) {
  if (root->buffers == nullptr) root->num_buffers = 0;
  EntryScope scope("argpar_parse_file");
  parse p;
  if (int rc = chain_build(p, root, 0, nullptr, flags, input)) return rc;
  if (int rc = chain_open(p)) return rc;
  const int rc = read_file(p, path, nullptr);
  return chain_close(p, rc, nullptr);
}

extern "C" int argpar_clean(argpar *root) {
  if (root == nullptr || is_builtin(root)) return 0;
  if (root->buffers != nullptr) {
    for (int i = 0; i < root->num_buffers && i < kMaxBuffers; ++i) std::free(root->buffers[i]);
    std::free(root->buffers);
    root->buffers = nullptr;
  }
  if (root->num_buffers != 0) root->num_buffers = 0;
  if (root->children != nullptr)
    for (const argpar_child *c = root->children; c->argpar != nullptr; ++c) argpar_clean(c->argpar);
  return 0;
}
