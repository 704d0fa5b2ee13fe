// The walk of records, help groups and rows that the text help and the JSON
// help share, so that both list the same rows in the same order.
#pragma once

#include <satutil/argpar.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "argpar_common.hpp"

namespace satutil::argpar::detail {

inline bool row_is_header(const argpar_option &row) noexcept {
  return row.name == nullptr && (row.flags & ARGPAR_OPT_DOC) == 0;
}
inline bool row_is_paragraph(const argpar_option &row) noexcept {
  return row.name == nullptr && (row.flags & ARGPAR_OPT_DOC) != 0;
}

// Group counter after a row: an explicit group sets it, a header row without
// one moves it a step away from zero (saturating, so no row can overflow it).
inline int next_group(int counter, const argpar_option &row) noexcept {
  if (row.group != 0) return row.group;
  if (!row_is_header(row)) return counter;
  if (counter >= 0) return counter == INT_MAX ? counter : counter + 1;
  return counter == INT_MIN ? counter : counter - 1;
}

// Whether a row appears in a listing. root_rows: the row belongs to the root
// record and is listed in the root listing. The text help leaves hidden rows
// out; the JSON help keeps them.
inline bool row_listed(const argpar_option &row, bool root_rows, bool keep_hidden) noexcept {
  if (!keep_hidden && (row.flags & ARGPAR_OPT_HIDDEN) != 0) return false;
  const bool root_only = (row.flags & ARGPAR_OPT_ROOT_ONLY) != 0;
  const bool child_only = (row.flags & ARGPAR_OPT_CHILD_ONLY) != 0;
  if (root_only && child_only) return false;
  if (root_only) return root_rows;
  if (child_only) return !root_rows;
  return true;
}

// Calls fn(rec) for rec and then every record of the children lists, depth
// first, a record before its children.
template <class Fn>
int for_each_record(const argpar *rec, Fn &fn) {
  if (int rc = fn(rec)) return rc;
  if (rec->children == nullptr) return 0;
  for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c)
    if (int rc = for_each_record(c->argpar, fn)) return rc;
  return 0;
}

// Gathers the help groups a listing of rec walks: 0, the effective groups of
// its rows, the groups of its child rows, and recursively those of the
// children without a header.
inline void gather_groups(const argpar *rec, std::vector<int> &groups) {
  int counter = 0;
  if (rec->options != nullptr)
    for (const argpar_option *row = rec->options; !row_is_end(*row); ++row) {
      counter = next_group(counter, *row);
      groups.push_back(counter);
    }
  if (rec->children == nullptr) return;
  for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c) {
    groups.push_back(c->group);
    if (c->header == nullptr) gather_groups(c->argpar, groups);
  }
}

// The groups of a listing in printing order: 0, 1, 2, ... then the negative
// ones from the lowest up to -1. Only groups that hold something are kept;
// an empty group prints nothing, so the output is that of walking the whole
// range, without the cost of a sparse one.
inline std::vector<int> listing_groups(const argpar *rec) {
  std::vector<int> groups{0};
  gather_groups(rec, groups);
  std::sort(groups.begin(), groups.end(), [](int a, int b) {
    if ((a >= 0) != (b >= 0)) return a >= 0;
    return a < b;
  });
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

// Calls visit.row(rec, row, root_rows) for each row of rec whose effective
// group is g, after visit.begin(rec); then the same for every child without a
// header, recursively (children with a header have listings of their own).
// A non-zero result stops the walk and is returned.
template <class Visit>
int walk_rows(const argpar *rec, int g, bool root_rows, Visit &visit) {
  visit.begin(rec);
  int counter = 0;
  if (rec->options != nullptr)
    for (const argpar_option *row = rec->options; !row_is_end(*row); ++row) {
      counter = next_group(counter, *row);
      if (counter == g)
        if (int rc = visit.row(rec, *row, root_rows)) return rc;
    }
  if (rec->children == nullptr) return 0;
  for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c)
    if (c->header == nullptr)
      if (int rc = walk_rows(c->argpar, g, false, visit)) return rc;
  return 0;
}

// Calls fn(child) for each child row with a header in group g below rec:
// children without a header are passed through to their own children, the
// descendants of a child with a header are left to its own listing.
template <class Fn>
int walk_headed_children(const argpar *rec, int g, Fn &fn) {
  if (rec->children == nullptr) return 0;
  for (const argpar_child *c = rec->children; c->argpar != nullptr; ++c) {
    if (c->header == nullptr) {
      if (int rc = walk_headed_children(c->argpar, g, fn)) return rc;
    } else if (c->group == g) {
      if (int rc = fn(*c)) return rc;
    }
  }
  return 0;
}

// The placeholder of an option row in help.
inline const char *placeholder(const argpar_option &row) noexcept {
  if (row.arg != nullptr) return row.arg;
  if ((row.flags & ARGPAR_OPT_DBL) != 0) return "DBL";
  if ((row.flags & ARGPAR_OPT_INT) != 0) return "INT";
  return "ARG";
}

inline const char *program_name() noexcept {
  return argpar_program_name != nullptr ? argpar_program_name : "<cmd>";
}

// The text of a filtered help piece: the filter's answer for key, text when
// there is no filter (or key 0). Null: print nothing. The caller frees the
// answer through release() when it differs from the text.
struct filtered {
  const char *text = nullptr;
  char *owned = nullptr;
  filtered(const argpar *rec, int key, const char *in) noexcept {
    if (key != 0 && rec != nullptr && rec->help_filter != nullptr) {
      char *answer = rec->help_filter(key, in, nullptr);
      text = answer;
      if (answer != nullptr && answer != in) owned = answer;
    } else {
      text = in;
    }
  }
  ~filtered() { std::free(owned); }
  filtered(const filtered &) = delete;
  filtered &operator=(const filtered &) = delete;
};

// Splits a doc at its first vertical tab.
inline const char *vertical_tab(const char *doc) noexcept {
  for (const char *p = doc; *p != '\0'; ++p)
    if (*p == '\v') return p;
  return nullptr;
}

}  // namespace satutil::argpar::detail
