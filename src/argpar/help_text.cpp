// Text help: the usage line, the descriptions and the option listing laid
// out in help groups, with help texts wrapped before column 80.
#include <satutil/argpar.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "help_text.hpp"
#include "help_walk.hpp"

namespace satutil::argpar::detail {

namespace {

constexpr long kLineWidth = 79;
// An entry of 28 characters still leaves one blank before its help text; from 29 on the text moves
// to a line of its own.
constexpr size_t kDocColumn = 29;
constexpr int kWrapColumn = 12;

void put(FILE *f, const char *s, size_t n) noexcept {
  if (n > 0) std::fwrite(s, 1, n, f);
}

void spaces(FILE *f, long n) noexcept {
  static constexpr char blanks[] = "                                ";
  while (n > 0) {
    const long chunk = n < long(sizeof blanks - 1) ? n : long(sizeof blanks - 1);
    put(f, blanks, size_t(chunk));
    n -= chunk;
  }
}

// One line of a text that does not fit the room left: its length and where
// the rest starts; `blank` when it ended at a line end of the text.
struct line_break {
  size_t length;
  const char *rest;
  bool blank;
};

// The cut is chosen in this order: a line end of the text, a blank just past the room, the last
// blank within it, and failing these a hard cut through the word.
line_break break_line(const char *p, size_t avail, long room) noexcept {
  const size_t r = room < 0 ? 0 : size_t(room);
  const size_t lim = r + 1;  // avail > room, so the first lim characters exist
  if (const void *nl = std::memchr(p, '\n', lim)) {
    const char *at = static_cast<const char *>(nl);
    return {size_t(at - p), at + 1, true};
  }
  // With room 79, lim is 80: a blank at p[80] lets 80 characters stand on this line, and the
  // caller skips the blank itself.
  if (avail > lim && is_c_space(p[lim])) return {lim, p + lim, false};
  // Index 0 is not tried, so a leading blank does not count as a place to break.
  for (size_t i = lim - 1; i > 0; --i)
    if (is_c_space(p[i])) return {i, p + i, false};
  // With r at 0 this is an empty piece: the caller ends the line and tries the same text again
  // after the indent.
  return {r, p + r, false};
}

}  // namespace

// The indent must stay below kLineWidth, because a long word advances on continuation lines only
// if they have room.
void wrap_text(FILE *f, const char *text, size_t length, int *col, int indent) noexcept {
  if (length == 0) return;
  const long start = col != nullptr ? *col : 0;
  // This is negative when the start lies past the width: column 90 gives -11. break_line treats
  // that as no room, so the text goes on in the next line.
  long room = kLineWidth - start;
  const char *p = text;
  const char *const end = text + length;
  long column = start;
  for (;;) {
    const size_t avail = size_t(end - p);
    // The comparison is signed because room may be negative. A rest that fits is written as it is,
    // line ends included.
    if (long(avail) <= room) {
      put(f, p, avail);
      column += long(avail);
      break;
    }
    const line_break lb = break_line(p, avail, room);
    put(f, p, lb.length);
    std::fputc('\n', f);
    // Where the text is broken at one of its own line ends, that line end shows as a blank line.
    if (lb.blank) std::fputc('\n', f);
    p = lb.rest;
    while (p < end && is_c_space(*p)) ++p;
    // Nothing but white space was left after the break. The newline is already out, so no indent
    // is written and the column is 0.
    if (p == end) {
      column = 0;
      break;
    }
    spaces(f, indent);
    column = indent;
    room = kLineWidth - indent;
  }
  if (col != nullptr) *col = column > INT_MAX ? INT_MAX : int(column);
}

int print_text(FILE *f, const argpar *rec, const char *text, int *col, int indent,
               int key) noexcept {
  const bool filtering = key != 0 && rec != nullptr && rec->help_filter != nullptr;
  // A filter is asked even about a null text, since it may supply one; without a filter the caller
  // gets -1.
  if (!filtering && text == nullptr) return -1;
  filtered piece(rec, key, text);
  // A filter answering null suppresses the piece, including the newlines of a framed one, and this
  // counts as success.
  if (piece.text == nullptr) return 0;
  const bool framed = key == ARGPAR_HELP_POST_DOC || key == ARGPAR_HELP_EXTRA;
  if (framed) {
    std::fputc('\n', f);
    if (col != nullptr) *col = 0;
  }
  const size_t length = std::strlen(piece.text);
  if (key == ARGPAR_HELP_ARGS_DOC) {
    // The blank before the arguments belongs to the text: it is wrapped with it.
    char *spaced = static_cast<char *>(std::malloc(length + 2));
    if (spaced == nullptr) return ARGPAR_ERR_NOMEM;
    spaced[0] = ' ';
    // The terminating null is copied too, so the blank, the text and the null fill the length + 2
    // bytes exactly.
    std::memcpy(spaced + 1, piece.text, length + 1);
    wrap_text(f, spaced, length + 1, col, indent);
    std::free(spaced);
  } else {
    wrap_text(f, piece.text, length, col, indent);
  }
  if (framed) {
    std::fputc('\n', f);
    if (col != nullptr) *col = 0;
  }
  return 0;
}

namespace {

// Per help group: what was printed so far decides the blank line before the
// group's first option line.
struct group_counts {
  int headers = 0, options = 0, paragraphs = 0;
  bool empty() const noexcept { return headers == 0 && options == 0 && paragraphs == 0; }
};

// Declared early because child_pass and this function call each other, once per level of children
// with headers.
int option_listing(FILE *f, const argpar *rec, bool root_rows) noexcept;

struct header_pass {
  FILE *f;
  group_counts &counts;
  void begin(const argpar *) noexcept {}
  int row(const argpar *rec, const argpar_option &row, bool root_rows) noexcept {
    if (!row_is_header(row) || !row_listed(row, root_rows, false)) return 0;
    std::fputs("\n ", f);
    int col = 1;
    // A null doc without a filter yields -1 here, which ends the whole listing as failed.
    if (print_text(f, rec, row.doc, &col, 1, ARGPAR_HELP_HEADER) != 0) return 1;
    std::fputc('\n', f);
    ++counts.headers;
    return 0;
  }
};

struct option_pass {
  FILE *f;
  group_counts &counts;
  const char *last_option = nullptr;  // last plain option entry of this walk
  // walk_rows calls this for each record it enters, so an alias is not described by an option of
  // another record.
  void begin(const argpar *) noexcept { last_option = nullptr; }
  int row(const argpar *rec, const argpar_option &row, bool root_rows) noexcept {
    if (row.name == nullptr || !row_listed(row, root_rows, false)) return 0;
    // A header of this group already ended its line; without one, this newline sets the group
    // apart or ends the line of a child's header.
    if (counts.empty()) std::fputc('\n', f);
    const int flags = row.flags;
    const bool alias = (flags & ARGPAR_OPT_ALIAS) != 0;
    const bool doc = (flags & ARGPAR_OPT_DOC) != 0;
    // Number of characters printed for the entry, from which the padding to the help column is
    // worked out.
    size_t entry;
    if (doc && (flags & ARGPAR_OPT_SUBITEM) != 0) {
      entry = 8 + std::strlen(row.name);
      std::fprintf(f, "        %s", row.name);
    } else if (alias || doc) {
      entry = (alias ? 4 : 2) + std::strlen(row.name);
      std::fprintf(f, alias ? "    %s" : "  %s", row.name);
    } else {
      const char *ph = placeholder(row);
      // The 3 stands for two blanks and the equals sign: "seed" with "INT" makes 10, so 19 blanks
      // follow.
      entry = 3 + std::strlen(row.name) + std::strlen(ph);
      std::fprintf(f, "  %s=%s", row.name, ph);
      last_option = row.name;
    }
    ++counts.options;
    const char *text = row.doc;
    char *built = nullptr;
    if (text == nullptr && alias) {
      // The option listed last, else the row a parse delivers the alias to.
      const char *target = last_option;
      if (target == nullptr) {
        const argpar_option *row_aliased = alias_target(rec->options, &row);
        if (row_aliased != nullptr) target = row_aliased->name;
      }
      if (target != nullptr) {
        static constexpr char fmt[] = "Alias for '%s'";
        // The size of fmt counts its null, and the 2 removes the "%s". For "seed" that is 4 + 15 -
        // 2 = 17: 16 characters and the null.
        const size_t size = std::strlen(target) + sizeof fmt - 2;
        built = static_cast<char *>(std::malloc(size));
        if (built == nullptr) return 1;
        std::snprintf(built, size, fmt, target);
        text = built;
      }
    }
    int rc = 0;
    // A row left without a text just ends its line; the filter is not asked about it.
    if (text != nullptr) {
      int col;
      if (entry >= kDocColumn) {
        std::fputc('\n', f);
        spaces(f, kWrapColumn);
        col = kWrapColumn;
      } else {
        spaces(f, long(kDocColumn - entry));
        col = int(kDocColumn);
      }
      // The row's own key goes to the filter, and a key of 0 bypasses it. Continuation lines start
      // at kWrapColumn, not under the first line's text.
      rc = print_text(f, rec, text, &col, kWrapColumn, row.key) != 0;
    }
    // Freed before the result is checked, so a failed print releases the text too.
    std::free(built);
    if (rc != 0) return rc;
    std::fputc('\n', f);
    return 0;
  }
};

struct paragraph_pass {
  FILE *f;
  group_counts &counts;
  void begin(const argpar *) noexcept {}
  int row(const argpar *rec, const argpar_option &row, bool root_rows) noexcept {
    if (!row_is_paragraph(row) || !row_listed(row, root_rows, false)) return 0;
    std::fputs("\n  ", f);
    int col = 2;
    if (print_text(f, rec, row.doc, &col, 2, ARGPAR_HELP_DOC) != 0) return 1;
    // The next paragraph starts with a newline that would end this line anyway; the one written
    // here turns it into a blank line between them.
    if ((row.flags & ARGPAR_OPT_NO_GAP) == 0) std::fputc('\n', f);
    ++counts.paragraphs;
    return 0;
  }
};

struct child_pass {
  FILE *f;
  int operator()(const argpar_child &child) noexcept {
    // An empty header still gives the child a listing of its own, just without a heading.
    if (child.header[0] != '\0') {
      std::fputs("\n ", f);
      int col = 1;
      if (print_text(f, child.argpar, child.header, &col, 1, ARGPAR_HELP_HEADER) != 0) return 1;
    }
    // Passing false leaves out the child's root-only rows and admits its child-only ones.
    return option_listing(f, child.argpar, false);
  }
};

// noexcept: a child's listing runs inside the walk of its parent's, whose
// visitors cannot throw; running out of memory for the list of groups is a
// failed listing like any other.
int option_listing(FILE *f, const argpar *rec, bool root_rows) noexcept {
  std::vector<int> groups;
  try {
    groups = listing_groups(rec);
  } catch (...) {
    return 1;
  }
  for (int g : groups) {
    // Fresh counts for each group, shared by reference among the passes, so that option_pass knows
    // whether header_pass printed something.
    group_counts counts;
    header_pass headers{f, counts};
    option_pass options{f, counts};
    paragraph_pass paragraphs{f, counts};
    child_pass children{f};
    // Each pass walks the same rows again. A group thus shows headers, options, paragraphs and
    // then children with headers, however the table mixes them.
    if (walk_rows(rec, g, root_rows, headers) != 0 || walk_rows(rec, g, root_rows, options) != 0 ||
        walk_rows(rec, g, root_rows, paragraphs) != 0 ||
        walk_headed_children(rec, g, children) != 0)
      return 1;
  }
  return 0;
}

int usage(const argpar *root) noexcept {
  // The default is stored in the global, so it stays in force after this call.
  if (argpar_ostream == nullptr) argpar_ostream = stderr;
  FILE *f = out_stream();
  const char *name = program_name();
  std::fprintf(f, "Usage: %s", name);
  const size_t name_length = std::strlen(name);
  int col = name_length > size_t(INT_MAX - 8) ? INT_MAX : int(name_length) + 8;
  // col is captured by reference: the arguments of successive records continue on one usage line
  // and wrap together.
  auto args = [f, &col](const argpar *rec) -> int {
    if (rec->args_doc == nullptr) return 0;
    return print_text(f, rec, rec->args_doc, &col, kWrapColumn, ARGPAR_HELP_ARGS_DOC) != 0;
  };
  if (for_each_record(root, args) != 0) return 1;
  std::fputc('\n', f);

  if (root->doc != nullptr) {
    const char *tab = vertical_tab(root->doc);
    char *pre = nullptr;
    // print_text needs a terminated string, so the part before the tab is copied instead of
    // cutting the record's doc.
    if (tab != nullptr) {
      const size_t n = size_t(tab - root->doc);
      pre = static_cast<char *>(std::malloc(n + 1));
      if (pre == nullptr) return 1;
      std::memcpy(pre, root->doc, n);
      pre[n] = '\0';
    }
    const int rc =
        print_text(f, root, pre != nullptr ? pre : root->doc, nullptr, 0, ARGPAR_HELP_PRE_DOC);
    std::free(pre);
    if (rc != 0) return 1;
    std::fputc('\n', f);
  }

  if (option_listing(f, root, true) != 0) return 1;

  if (has_children(root)) {
    auto post = [f](const argpar *rec) -> int {
      const char *tab = rec->doc != nullptr ? vertical_tab(rec->doc) : nullptr;
      if (tab == nullptr) return 0;
      // The tab itself is skipped. The post-doc key makes print_text put a newline before and
      // after the text.
      return print_text(f, rec, tab + 1, nullptr, 0, ARGPAR_HELP_POST_DOC) != 0;
    };
    if (for_each_record(root, post) != 0) return 1;
  }

  auto extra = [f](const argpar *rec) -> int {
    // Without this check the null text would come back as -1 and fail the help.
    if (rec->help_filter == nullptr) return 0;
    return print_text(f, rec, nullptr, nullptr, 0, ARGPAR_HELP_EXTRA) != 0;
  };
  if (extra(root) != 0) return 1;
  // The extra text is asked of the root and its direct children; deeper records are not visited,
  // unlike in for_each_record.
  if (root->children != nullptr)
    for (const argpar_child *c = root->children; c->argpar != nullptr; ++c)
      if (extra(c->argpar) != 0) return 1;
  return 0;
}

}  // namespace

int print_usage(const argpar *root) noexcept { return usage(root); }

}  // namespace satutil::argpar::detail

extern "C" int argpar_usage(const argpar_state *state) {
  // Takes the root from the state, so a parser of a child record also prints the help of the whole
  // program.
  return satutil::argpar::detail::print_usage(state->root);
}

extern "C" int argpar_usage_default(const argpar *root) {
  return satutil::argpar::detail::print_usage(root);
}

extern "C" int argpar_help(const argpar *root, FILE *stream, unsigned flags, const char *name) {
  (void)flags;
  // A null stream selects standard error in usage. Both globals keep their new values after the
  // call.
  argpar_ostream = stream;
  // The pointer is stored, not the characters, so name must stay valid as long as the program name
  // is used.
  if (name != nullptr) argpar_program_name = name;
  return satutil::argpar::detail::print_usage(root);
}
