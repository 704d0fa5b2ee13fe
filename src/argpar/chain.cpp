// Records and chain: the process-wide variables, the built-in version and
// help parsers, building the chain of groups, and the notices that open and
// close every parse.
#include <satutil/argpar.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "argpar_common.hpp"
#include "chain.hpp"
#include "params.hpp"
#include "util/errors.hpp"

// Turns a tree of argpar records into a flat array of groups, sends those groups the notices that
// open and close a parse, and supplies the built-in version and help parsers. chain_build
// allocates and fills the array, chain_open then delivers ARGPAR_KEY_INIT, and chain_close
// delivers the closing notices and releases the array; they must run in that order. Callbacks are
// reached through call_group, which loads one group's data into the argpar_state that all groups
// of the parse share. In return mode the built-in parsers store their output as the thread's error
// instead of ending the process.
FILE *argpar_ostream = nullptr;
const char *argpar_program_name = nullptr;
const char *argpar_program_version = nullptr;
void (*argpar_program_version_hook)(FILE *stream, argpar_state *state) = nullptr;

// The records are shared with C callers, so a virtual function or a member with a non-trivial copy
// must fail the build here.
static_assert(std::is_standard_layout_v<argpar> && std::is_trivially_copyable_v<argpar>);
static_assert(std::is_standard_layout_v<argpar_option> &&
              std::is_trivially_copyable_v<argpar_option>);
static_assert(std::is_standard_layout_v<argpar_child> &&
              std::is_trivially_copyable_v<argpar_child>);
static_assert(std::is_standard_layout_v<argpar_state> &&
              std::is_trivially_copyable_v<argpar_state>);

namespace satutil::argpar::detail {

thread_local FILE *captured_output = nullptr;
// Rises with each output keep_output stores on this thread. chain_build notes the value and
// chain_close compares it, so only a difference matters, not the count itself.
thread_local unsigned long kept_outputs = 0;

namespace {

using satutil::util::detail::CapturedOutput;

// Return mode: prints into memory, keeps that as the thread's error with
// status 0 and makes the parse fail with ARGPAR_ERR_PRINTED, as exit mode
// would have ended the process after printing to `real`.
// print returns 0 when its output is complete; an incomplete help is no
// help, and the parse then fails with ARGPAR_ERR_NOMEM, keeping nothing.
template <typename Print>
int keep_output(FILE *real, Print print) noexcept {
  CapturedOutput out;
  if (out.stream() != nullptr) {
    capture_scope scope(out.stream());
    // Leaves before keep and the count, so chain_close does not take a partial output for a kept
    // one.
    if (print(out.stream()) != 0) return ARGPAR_ERR_NOMEM;
  }
  out.keep(0, running_entry(), stream_name(real));
  ++kept_outputs;
  return ARGPAR_ERR_PRINTED;
}

// Prints, then ends the process unless the parse asked to get control back.
int printed(const argpar_state *state, FILE *stream) {
  if ((state->flags & ARGPAR_NO_EXIT) != 0) return ARGPAR_ERR_PRINTED;
  end_after_output(stream);
}

int version_parser(int key, char *, argpar_state *state) {
  if (key != 'v') return 0;
  if (keeps_output(state)) {
    // The hook is handed the memory stream, never null.
    FILE *real = argpar_program_version_hook != nullptr
                     ? (argpar_ostream != nullptr ? argpar_ostream : stdout)
                     : out_stream();
    return keep_output(real, [state](FILE *stream) {
      if (argpar_program_version_hook != nullptr)
        argpar_program_version_hook(stream, state);
      else if (argpar_program_version != nullptr)
        std::fprintf(stream, "%s\n", argpar_program_version);
      return 0;
    });
  }
  if (argpar_program_version_hook != nullptr) {
    // A hook handed no stream prints where it likes; stdout is the likely place.
    FILE *stream = argpar_ostream != nullptr ? argpar_ostream : stdout;
    argpar_program_version_hook(argpar_ostream, state);
    return printed(state, stream);
  }
  if (argpar_program_version != nullptr) std::fprintf(out_stream(), "%s\n", argpar_program_version);
  return printed(state, out_stream());
}

int help_parser(int key, char *arg, argpar_state *state) {
  if (key != '?') return 0;
  if (arg != nullptr && std::strcmp(arg, "params") == 0) {
    // With this flag chain_build has added the params_record() group as well, so the request is
    // left to that group.
    if ((state->flags & ARGPAR_LIST_PARAMS) != 0) return 0;
    std::fputs("help=params is not enabled for this program.\n", out_stream());
    return ARGPAR_ERR_UNKNOWN;
  }
  const bool json = arg != nullptr && std::strcmp(arg, "json") == 0;
  if (keeps_output(state)) {
    if (argpar_ostream == nullptr) argpar_ostream = stderr;  // as printing help does
    return keep_output(out_stream(), [json, state](FILE *) {
      return json ? argpar_usage_json(state) : argpar_usage(state);
    });
  }
  const int rc = json ? argpar_usage_json(state) : argpar_usage(state);
  // An incomplete help is no help: the parse fails instead of ending with 0.
  if (rc != 0) return ARGPAR_ERR_NOMEM;
  return printed(state, out_stream());
}

constexpr argpar_option argpar_version_options[] = {
    {"version", 'v', nullptr, 0, "Print program version", -1},
    {nullptr, 0, nullptr, 0, nullptr, 0}};
constexpr argpar_option argpar_help_options[] = {
    {"help", '?', nullptr, 0, "Give this help list", -1}, {nullptr, 0, nullptr, 0, nullptr, 0}};

argpar argpar_version_argpar = {
    argpar_version_options, version_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
argpar argpar_help_argpar = {
    argpar_help_options, help_parser, nullptr, nullptr, nullptr, nullptr, 0, nullptr};

struct chain_size {
  size_t groups = 0;
  size_t slots = 0;
};

// Counts one group per record and one input slot per child entry, descendants included. A root
// with two children, one of which has a child of its own, gives 4 groups and 3 slots. The count
// must agree with what chain_fill::add_tree uses, because the block is sized from it and the
// filling checks no bounds.
void measure(const argpar *rec, chain_size &size) noexcept {
  ++size.groups;
  if (rec->children == nullptr) return;
  for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c) {
    ++size.slots;
    measure(c->argpar, size);
  }
}

struct chain_fill {
  group *next_group;
  void **next_slot;

  // Sets only the links; input, hook, child_inputs and args_processed rely on the zero fill of the
  // block.
  group *add(argpar *rec, group *parent, int index) noexcept {
    group *g = next_group++;
    g->parser = rec->parser;
    g->argpar = rec;
    g->parent = parent;
    g->parent_index = index;
    return g;
  }

  // A record's group, then each child followed by its own descendants.
  void add_tree(argpar *rec, group *parent, int index) noexcept {
    group *g = add(rec, parent, index);
    if (!has_children(rec)) return;
    g->child_inputs = next_slot;
    int n = 0;
    for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c) ++n;
    // Reserves this record's slots before descending, so they stay contiguous and the descendants
    // take the ones after them.
    next_slot += n;
    int i = 0;
    for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c, ++i)
      add_tree(c->argpar, g, i);
  }
};

// Sends key to the groups that take accepts and stops at the first real error. ARGPAR_ERR_UNKNOWN
// only means that a group ignores the key, so it neither stops the walk nor reaches the caller.
// Backwards, children hear the notice before their parents.
template <class Walk>
int walk_notice(parse &p, int key, bool backwards, Walk take) noexcept {
  int rc = 0;
  for (int k = 0; k < p.count; ++k) {
    group &g = p.groups[backwards ? p.count - 1 - k : k];
    if (!take(g)) continue;
    rc = call_group(g, key, nullptr, p.state);
    if (rc != 0 && rc != ARGPAR_ERR_UNKNOWN) return rc;
  }
  return rc == ARGPAR_ERR_UNKNOWN ? 0 : rc;
}

// Unlike walk_notice, ignores what the callbacks return, so one failing group cannot keep the
// others from hearing the notice.
void notify_all(parse &p, int key, bool backwards) noexcept {
  for (int k = 0; k < p.count; ++k) {
    group &g = p.groups[backwards ? p.count - 1 - k : k];
    if (g.parser != nullptr) call_group(g, key, nullptr, p.state);
  }
}

const char *base_name(const char *path) noexcept {
  const char *slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The program name of "Too many arguments" when no callback chose one.
const char *message_name(const parse &p) noexcept {
  if (p.state.name != nullptr) return p.state.name;
  if (argpar_program_name != nullptr) return argpar_program_name;
  if (p.state.argv != nullptr && p.argc > 0 && p.state.argv[0] != nullptr)
    return base_name(p.state.argv[0]);
  return "cmd";
}

// Groups and input slots share one block, so a single free releases both. The cleared fields make
// a second call harmless.
void chain_free(parse &p) noexcept {
  std::free(p.groups);
  p.groups = nullptr;
  p.count = 0;
  p.listing = nullptr;
}

}  // namespace

bool keeps_output(const argpar_state *state) noexcept {
  return (state->flags & ARGPAR_NO_EXIT) == 0 && satutil::util::detail::returning();
}

const char *stream_name(FILE *stream) noexcept {
  return stream == stdout   ? "standard output"
         : stream == stderr ? "standard error"
                            : "argpar_ostream";
}

bool is_builtin(const argpar *rec) noexcept {
  // Compares addresses, so a copy of a built-in record does not count as built in.
  return rec == &argpar_help_argpar || rec == &argpar_version_argpar || rec == params_record();
}

void end_after_output(FILE *stream) noexcept {
  // Flushes first, because a write error may show only when the buffer is written out; otherwise
  // lost output could still end with status 0.
  if (std::fflush(stream) == 0 && std::ferror(stream) == 0) std::exit(0);
  std::fprintf(stderr, "-E- %s: could not write to %s\n", running_entry(), stream_name(stream));
  std::exit(1);
}

// Only hook is copied back after the call; a callback's changes to st.input or st.arg_num are not
// stored in the group. Values written through st.child_inputs do last, since it points at the
// group's own slots.
int call_group(group &g, int key, char *arg, argpar_state &st) noexcept {
  if (g.parser == nullptr) return ARGPAR_ERR_UNKNOWN;
  st.input = g.input;
  st.child_inputs = g.child_inputs;
  st.hook = g.hook;
  st.arg_num = g.args_processed;
  const int rc = g.parser(key, arg, &st);
  g.hook = st.hook;
  return rc;
}

int chain_build(parse &p, argpar *root, int argc, char **argv, int flags, void *input) noexcept {
  chain_size size;
  measure(root, size);
  const bool versioned =
      argpar_program_version != nullptr || argpar_program_version_hook != nullptr;
  const bool help = (flags & ARGPAR_NO_HELP) == 0;
  const bool listing = help && (flags & ARGPAR_LIST_PARAMS) != 0;
  size.groups += size_t(versioned) + size_t(help) + size_t(listing);

  // Resets before the checks, so a failed build leaves an empty chain with nothing to free.
  p = parse{};
  // The count must fit the int p.count, and dividing instead of multiplying keeps the slot size
  // from wrapping.
  if (size.groups > size_t(INT32_MAX) ||
      size.slots > (SIZE_MAX - size.groups * sizeof(group)) / sizeof(void *))
    return ARGPAR_ERR_NOMEM;
  void *block = std::calloc(1, size.groups * sizeof(group) + size.slots * sizeof(void *));
  if (block == nullptr) return ARGPAR_ERR_NOMEM;
  p.groups = static_cast<group *>(block);
  p.count = int(size.groups);
  // The slots start right behind the last group: with 5 groups, at p.groups + 5.
  chain_fill fill{p.groups, reinterpret_cast<void **>(p.groups + size.groups)};
  fill.add_tree(root, nullptr, 0);
  // The built-in groups follow the program's own, so forward walks reach them last and backward
  // walks first.
  if (versioned) fill.add(&argpar_version_argpar, nullptr, 0);
  if (help) fill.add(&argpar_help_argpar, nullptr, 0);
  if (listing) p.listing = fill.add(params_record(), nullptr, 0);
  p.groups[0].input = input;

  p.state.root = root;
  p.state.argc = argc;
  p.state.argv = argv;
  p.state.flags = flags;
  p.argc = argc;
  p.kept_at_start = kept_outputs;
  return 0;
}

// Parents precede their children in the array, so a parent's INIT call has already filled the slot
// from which a child takes its input. On an error the chain is freed here, and the groups already
// opened get no further notice.
int chain_open(parse &p) noexcept {
  for (int k = 0; k < p.count; ++k) {
    group &g = p.groups[k];
    if (g.parent != nullptr) g.input = g.parent->child_inputs[g.parent_index];
    if (g.parser == nullptr) {
      // Without a parser nobody fills the slots, so the group hands its own input on to each
      // child.
      if (g.child_inputs != nullptr)
        for (const argpar_child *c = g.argpar->children; c->argpar != nullptr; ++c)
          g.child_inputs[c - g.argpar->children] = g.input;
      continue;
    }
    const int rc = call_group(g, ARGPAR_KEY_INIT, nullptr, p.state);
    if (rc != 0 && rc != ARGPAR_ERR_UNKNOWN) {
      chain_free(p);
      return rc;
    }
  }
  return 0;
}

int chain_close(parse &p, int err, int *end_index) noexcept {
  argpar_state &st = p.state;
  bool success = false;
  if (err == 0) {
    // Arguments are left over. With end_index the caller gets the position, for example 3 when
    // parsing stopped at 3 of 5, and the NO_ARGS and END notices are skipped; without it this is
    // an error.
    if (st.next != st.argc) {
      if (end_index != nullptr) {
        *end_index = st.next;
        success = true;
      } else {
        std::fprintf(stderr, "%s: Too many arguments\n", message_name(p));
        err = ARGPAR_ERR_UNKNOWN;
      }
    } else {
      err = walk_notice(p, ARGPAR_KEY_NO_ARGS, false,
                        [](const group &g) { return g.args_processed == 0; });
      if (err == 0) err = walk_notice(p, ARGPAR_KEY_END, true, [](const group &) { return true; });
      if (end_index != nullptr) *end_index = st.next;
      success = err == 0;
    }
  }
  if (success) {
    // An error from a SUCCESS callback becomes the result, but no ERROR notice follows it; FINI is
    // still sent.
    err = walk_notice(p, ARGPAR_KEY_SUCCESS, true, [](const group &) { return true; });
  } else {
    if (err == ARGPAR_ERR_USAGE && argpar_usage(&st) != 0) err = ARGPAR_ERR_NOMEM;
    notify_all(p, ARGPAR_KEY_ERROR, false);
  }
  // The marks must be in place before FINI, whose call hands the hook to the listing parser. The
  // silent mark is set second and so wins over the failed one.
  if (p.listing != nullptr && err != 0) p.listing->hook = listing_failed_mark();
  if (p.listing != nullptr && kept_outputs != p.kept_at_start)
    p.listing->hook = listing_silent_mark();
  notify_all(p, ARGPAR_KEY_FINI, true);
  // The listing parser answers through the same hook, which call_group copied back during FINI. An
  // earlier error takes precedence over its answer.
  if (err == 0 && p.listing != nullptr && p.listing->hook == listing_kept_mark())
    err = ARGPAR_ERR_PRINTED;
  if (err == 0 && p.listing != nullptr && p.listing->hook == listing_no_memory_mark())
    err = ARGPAR_ERR_NOMEM;
  // Must come after the hook tests, since it releases the listing group.
  chain_free(p);
  return err;
}

}  // namespace satutil::argpar::detail

extern "C" const char *argpar_version(void) { return "argpar 2.1.1, API 2.1.0"; }
