// JSON help: the program's texts and every listed option as one document,
// for front ends and wrappers that read a tool's options.
#include <satutil/argpar.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "help_walk.hpp"

namespace satutil::argpar::detail {

namespace {

struct json_release {
  void operator()(json_t *j) const noexcept { json_decref(j); }
};
using json_ptr = std::unique_ptr<json_t, json_release>;

// Whether Jansson takes text as a string: UTF-8 without overlong forms,
// surrogates or code points beyond U+10FFFF (the check json_string makes).
// Knowing it beforehand tells a refused text from exhausted memory, for
// which json_string gives the same null.
bool is_utf8(const char *text) noexcept {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    const unsigned c = *p;
    int extra;
    unsigned long value, least;
    if (c < 0x80) {
      ++p;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, value = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, value = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, value = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < extra; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;  // the NUL included
      value = (value << 6) | (*p & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  }
  return true;
}

// Every builder below returns 0, or -1 when memory ran out: the document is
// then incomplete and is not written.

// Sets a string member; a text Jansson refuses (not UTF-8) is left out.
int set_text(json_t *obj, const char *key, const char *text) noexcept {
  if (text == nullptr || !is_utf8(text)) return 0;
  json_t *s = json_string_nocheck(text);
  if (s == nullptr) return -1;
  return json_object_set_new(obj, key, s) == 0 ? 0 : -1;  // s is released on failure
}

// Appends a string; a text Jansson refuses is left out.
int append_text(json_t *arr, const char *text) noexcept {
  if (text == nullptr || !is_utf8(text)) return 0;
  json_t *s = json_string_nocheck(text);
  if (s == nullptr) return -1;
  return json_array_append_new(arr, s) == 0 ? 0 : -1;
}

// The array member `key` of obj, made on first use; null when out of memory.
json_t *member_array(json_t *obj, const char *key) noexcept {
  json_t *arr = json_object_get(obj, key);
  if (json_is_array(arr)) return arr;
  arr = json_array();
  if (arr == nullptr || json_object_set_new(obj, key, arr) != 0) return nullptr;
  return arr;
}

// Sets obj[key] to the record's own text unless its filter answers null.
// The filter only decides whether the text appears: a text it rewrites is
// not what the member holds (the text help prints the rewrite).
int set_own_text_if_kept(json_t *obj, const char *key, const argpar *rec, int help_key,
                         const char *text) noexcept {
  filtered piece(rec, help_key, text);
  return piece.text != nullptr ? set_text(obj, key, text) : 0;
}

struct option_walk {
  json_t *options;
  json_t *last = nullptr;  // option object made last in this walk

  void begin(const argpar *) noexcept { last = nullptr; }

  int row(const argpar *rec, const argpar_option &row, bool root_rows) noexcept {
    if (row.name == nullptr || !row_listed(row, root_rows, true)) return 0;
    const int flags = row.flags;
    constexpr int property = ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY;
    constexpr int subitem = ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM;
    if ((flags & property) == property) {
      return last != nullptr ? set_text(last, row.name, row.doc) : 0;
    }
    if ((flags & subitem) == subitem) {
      if (last == nullptr) return 0;
      json_t *values = member_array(last, "validValues");
      if (values == nullptr) return -1;
      json_t *value = json_object();
      if (value == nullptr || json_array_append_new(values, value) != 0) return -1;
      if (set_text(value, "value", row.name) != 0) return -1;
      return set_text(value, "description", row.doc);
    }
    if ((flags & ARGPAR_OPT_ALIAS) != 0) {
      if (last == nullptr) return 0;
      json_t *aliases = member_array(last, "aliases");
      if (aliases == nullptr) return -1;
      return append_text(aliases, row.name);
    }
    if ((flags & ARGPAR_OPT_DOC) != 0) {
      return last != nullptr ? set_text(last, "doc", row.name) : 0;
    }
    json_t *option = json_object();
    if (option == nullptr || json_array_append_new(options, option) != 0) return -1;
    last = option;  // the array holds it now
    if (set_text(option, "name", row.name) != 0 || set_text(option, "arg", placeholder(row)) != 0)
      return -1;
    if (row.doc != nullptr)
      return set_own_text_if_kept(option, "description", rec, row.key, row.doc);
    return 0;
  }
};

int list_options(const argpar *rec, bool root_rows, json_t *options) noexcept;

struct child_walk {
  json_t *options;
  int operator()(const argpar_child &child) noexcept {
    return list_options(child.argpar, false, options);
  }
};

int list_options(const argpar *rec, bool root_rows, json_t *options) noexcept {
  std::vector<int> groups;
  try {
    groups = listing_groups(rec);
  } catch (...) {  // std::bad_alloc
    return -1;
  }
  for (int g : groups) {
    option_walk walk{options};
    child_walk children{options};
    if (walk_rows(rec, g, root_rows, walk) != 0 || walk_headed_children(rec, g, children) != 0)
      return -1;
  }
  return 0;
}

int usage_json(const argpar *root) noexcept {
  if (argpar_ostream == nullptr) argpar_ostream = stderr;
  json_ptr doc(json_object());
  if (doc == nullptr) return -1;
  json_t *program = json_object();
  if (program == nullptr || json_object_set_new(doc.get(), "program", program) != 0) return -1;
  if (set_text(program, "name", program_name()) != 0) return -1;

  auto args = [program](const argpar *rec) -> int {
    if (rec->args_doc == nullptr) return 0;
    return set_own_text_if_kept(program, "args", rec, ARGPAR_HELP_ARGS_DOC, rec->args_doc);
  };
  if (for_each_record(root, args) != 0) return -1;

  if (root->doc != nullptr) {
    const char *tab = vertical_tab(root->doc);
    if (tab == nullptr) {
      if (set_own_text_if_kept(program, "pre_doc", root, ARGPAR_HELP_PRE_DOC, root->doc) != 0)
        return -1;
    } else {
      std::unique_ptr<char, decltype(&std::free)> pre(strndup(root->doc, size_t(tab - root->doc)),
                                                      &std::free);
      if (pre == nullptr ||
          set_own_text_if_kept(program, "pre_doc", root, ARGPAR_HELP_PRE_DOC, pre.get()) != 0)
        return -1;
    }
  }

  json_t *options = json_array();
  if (options == nullptr || json_object_set_new(doc.get(), "options", options) != 0) return -1;
  if (list_options(root, true, options) != 0) return -1;

  if (has_children(root)) {
    json_t *top = doc.get();
    auto post = [top](const argpar *rec) -> int {
      const char *tab = rec->doc != nullptr ? vertical_tab(rec->doc) : nullptr;
      if (tab == nullptr) return 0;
      return set_own_text_if_kept(top, "post_doc", rec, ARGPAR_HELP_POST_DOC, tab + 1);
    };
    if (for_each_record(root, post) != 0) return -1;
  }

  auto extra = [program](const argpar *rec) -> int {
    if (rec->help_filter == nullptr) return 0;
    filtered piece(rec, ARGPAR_HELP_EXTRA, nullptr);
    return set_text(program, "help_extra", piece.text);
  };
  if (extra(root) != 0) return -1;
  if (root->children != nullptr)
    for (const argpar_child *c = root->children; c->argpar != nullptr; ++c)
      if (extra(c->argpar) != 0) return -1;

  int rc = json_dumpf(doc.get(), out_stream(), JSON_INDENT(4)) == 0 ? 0 : -1;
  if (json_object_clear(doc.get()) != 0) rc = -1;
  return rc;
}

int print_usage_json(const argpar *root) noexcept { return usage_json(root); }

}  // namespace

}  // namespace satutil::argpar::detail

extern "C" int argpar_usage_json(const argpar_state *state) {
  return satutil::argpar::detail::print_usage_json(state->root);
}

extern "C" int argpar_usage_default_json(const argpar *root) {
  return satutil::argpar::detail::print_usage_json(root);
}

extern "C" int argpar_help_json(const argpar *root, FILE *stream, int flags, const char *name) {
  (void)flags;
  argpar_ostream = stream;
  if (name != nullptr) argpar_program_name = name;
  return satutil::argpar::detail::print_usage_json(root);
}
