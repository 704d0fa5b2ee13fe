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

inline FILE *out_stream() noexcept { return argpar_ostream != nullptr ? argpar_ostream : stderr; }

// The white space of help texts, parameter files and list tokens: the C
// locale's six, whatever locale the program has set (unlike the trimming
// helpers of the util subsystem, which follow the locale).
inline bool is_c_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool row_is_end(const argpar_option &row) noexcept {
  return row.name == nullptr && row.doc == nullptr;
}

inline bool has_children(const argpar *rec) noexcept {
  return rec->children != nullptr && rec->children[0].argpar != nullptr;
}

}  // namespace satutil::argpar::detail
