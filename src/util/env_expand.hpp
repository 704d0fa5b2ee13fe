// Environment references in a text, for the two expanders that differ in
// what a reference looks like but not in how a text is walked:
// clo_envExpandString (clo/clo_value.cpp: "$NAME", "$(NAME)" or "${NAME}",
// the name of the locale's letters and digits, any length) and
// parse_file_name (paths/file_name.cpp: "$NAME" of ASCII letters and digits,
// at most 127 of them). What they share is here: every "$" starts a
// reference; an unset variable leaves the reference as written; a value is
// not scanned again.
#pragma once

#include <cstddef>
#include <cstring>

namespace satutil::util::detail {

// A reference as the caller's reader found it at a "$": it ends before end;
// its name is [name, name + name_length).
struct env_reference {
  const char *end;
  const char *name;
  size_t name_length;
};

// Hands the expanded text to append(text, length) piece by piece.
// read(dollar) reads the reference that starts at the "$" dollar;
// value(reference) is the variable's value, null for none.
// Not noexcept: append may fail (it may end the call, in return mode).
template <class Read, class Value, class Append>
void expand_env_references(const char *text, Read read, Value value, Append append) {
  const char *rest = text;
  while (*rest != '\0') {
    const char *dollar = std::strchr(rest, '$');
    if (dollar == nullptr) {
      append(rest, std::strlen(rest));
      return;
    }
    append(rest, static_cast<size_t>(dollar - rest));
    const env_reference reference = read(dollar);
    if (const char *found = value(reference); found != nullptr)
      append(found, std::strlen(found));
    else
      append(dollar, static_cast<size_t>(reference.end - dollar));
    rest = reference.end;
  }
}

}  // namespace satutil::util::detail
