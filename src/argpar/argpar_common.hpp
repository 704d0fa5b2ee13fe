// Helpers that every unit of the argument parser uses, parsing and help
// alike: where output goes, the white space of the parser's texts, and the
// shape of the option and child arrays.
#pragma once

#include <satutil/argpar.h>

#include <cstdio>

namespace satutil::argpar::detail {

// The namespace shares the record type's name: this makes the bare name
// mean the record again inside it.
using ::argpar;

// In return mode the output of a built-in parser that would end the
// process goes to memory instead (chain.cpp), for this thread only.
extern thread_local FILE *captured_output;

inline FILE *out_stream() noexcept {
  if (captured_output != nullptr) return captured_output;
  return argpar_ostream != nullptr ? argpar_ostream : stderr;
}

// The white space of help texts, parameter files and list tokens: the C
// locale's six, whatever locale the program has set (unlike the trimming
// helpers of the util subsystem, which follow the locale).
inline bool is_c_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool row_is_end(const argpar_option &row) noexcept {
  return row.name == nullptr && row.doc == nullptr;
}

// The row an alias stands for: the nearest earlier row of its array (rows)
// that is neither an alias nor a doc row; null when there is none. A parse
// delivers an alias's value to that row. The text help names the same row
// unless it has just listed another plain option (it names the option it
// listed last), and the JSON help files an alias under the last member it
// wrote: both go by what they listed, which hidden and filtered rows change.
inline const argpar_option *alias_target(const argpar_option *rows,
                                         const argpar_option *alias) noexcept {
  for (const argpar_option *r = alias; r != rows;) {
    --r;
    if (r->name != nullptr && (r->flags & (ARGPAR_OPT_ALIAS | ARGPAR_OPT_DOC)) == 0) return r;
  }
  return nullptr;
}

inline bool has_children(const argpar *rec) noexcept {
  return rec->children != nullptr && rec->children[0].argpar != nullptr;
}

}  // namespace satutil::argpar::detail
