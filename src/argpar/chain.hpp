// The chain of groups a parse builds from the tree of records, shared by the
// chain unit and the driver.
#pragma once

#include <satutil/argpar.h>

#include <cstdio>

#include "argpar_common.hpp"

namespace satutil::argpar::detail {

// One record of the chain.
struct group {
  argpar_parser parser;
  struct ::argpar *argpar;
  int args_processed;  // positional arguments this group accepted
  group *parent;
  int parent_index;
  void *input;
  void **child_inputs;  // one slot per child; null without children
  void *hook;
};

// One parse: its state and its chain (groups and child-input slots in one
// block).
struct parse {
  argpar_state state;
  group *groups;
  int count;
  group *listing;               // the parameter-listing group, or null
  int argc;                     // bound of the items: the vector as the caller gave it
  unsigned long kept_at_start;  // kept_outputs when the parse began
};

// How many times a built-in parser of this thread kept its output instead
// of ending the process (return mode).
extern thread_local unsigned long kept_outputs;

// Whether a built-in parser that would end the process keeps its output
// instead (return mode, without ARGPAR_NO_EXIT).
bool keeps_output(const argpar_state *state) noexcept;

// What a failed write names the stream as.
const char *stream_name(FILE *stream) noexcept;

// Sends what a built-in parser prints to `to` while it lives.
class capture_scope {
 public:
  explicit capture_scope(FILE *to) noexcept : saved_(captured_output) { captured_output = to; }
  ~capture_scope() { captured_output = saved_; }
  capture_scope(const capture_scope &) = delete;
  capture_scope &operator=(const capture_scope &) = delete;

 private:
  FILE *saved_;
};

// Builds the chain for root and clears the state; 0 or ARGPAR_ERR_NOMEM.
int chain_build(parse &p, argpar *root, int argc, char **argv, int flags, void *input) noexcept;

// Sends ARGPAR_KEY_INIT; on an error the chain is freed and the error
// returned (no closing notices follow).
int chain_open(parse &p) noexcept;

// The closing step: notices for success or failure, then the chain is freed.
int chain_close(parse &p, int err, int *end_index) noexcept;

// Calls g's callback on st, filled with g's input, slots, hook and count;
// g takes the hook back. A group without callback answers
// ARGPAR_ERR_UNKNOWN.
int call_group(group &g, int key, char *arg, argpar_state &st) noexcept;

// The public function whose parse is running ("argpar_parse_args" or
// "argpar_parse_file"), named in the messages of the built-in parsers.
const char *running_entry() noexcept;

// Ends the process with status 0 after a built-in parser printed to stream,
// or with status 1 after a message on stderr when the output did not reach
// the stream (it may sit in stdio's buffer until this flush).
[[noreturn]] void end_after_output(FILE *stream) noexcept;

// The built-in help and version records, which argpar_clean leaves alone.
bool is_builtin(const argpar *rec) noexcept;

}  // namespace satutil::argpar::detail
