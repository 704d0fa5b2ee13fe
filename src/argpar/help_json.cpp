// JSON help: the program's texts and every listed option as one document,
// for front ends and wrappers that read a tool's options.
#include <satutil/argpar.h>

#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "help_walk.hpp"

namespace satutil::argpar::detail {

namespace {

struct json_release {
  void operator()(json_t *j) const noexcept { json_decref(j); }
};
using json_ptr = std::unique_ptr<json_t, json_release>;

// Sets a string member; a text Jansson refuses (not UTF-8) is left out.
void set_text(json_t *obj, const char *key, const char *text) noexcept {
  if (text == nullptr) return;
  if (json_t *s = json_string(text)) json_object_set_new(obj, key, s);
}

// The array member `key` of obj, made on first use; null when out of memory.
json_t *member_array(json_t *obj, const char *key) noexcept {
  json_t *arr = json_object_get(obj, key);
  if (json_is_array(arr)) return arr;
  arr = json_array();
  if (arr == nullptr || json_object_set_new(obj, key, arr) != 0) return nullptr;
  return arr;
}

// Sets obj[key] to the record's own text unless its filter suppresses it.
void set_filtered(json_t *obj, const char *key, const argpar *rec, int help_key,
                  const char *text) noexcept {
  filtered piece(rec, help_key, text);
  if (piece.text != nullptr) set_text(obj, key, text);
}

struct option_walk {
  json_t *options;
  bool failed = false;
  json_t *last = nullptr;  // option object made last in this walk

  void begin(const argpar *) noexcept { last = nullptr; }

  int row(const argpar *rec, const argpar_option &row, bool root_rows) noexcept {
    if (row.name == nullptr || !row_listed(row, root_rows, true)) return 0;
    const int flags = row.flags;
    constexpr int property = ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY;
    constexpr int subitem = ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM;
    if ((flags & property) == property) {
      if (last != nullptr) set_text(last, row.name, row.doc);
    } else if ((flags & subitem) == subitem) {
      if (last == nullptr) return 0;
      json_t *values = member_array(last, "validValues");
      json_t *value = json_object();
      if (values == nullptr || value == nullptr) return fail(value);
      set_text(value, "value", row.name);
      set_text(value, "description", row.doc);
      json_array_append_new(values, value);
    } else if ((flags & ARGPAR_OPT_ALIAS) != 0) {
      if (last == nullptr) return 0;
      json_t *aliases = member_array(last, "aliases");
      if (aliases == nullptr) return fail(nullptr);
      if (json_t *s = json_string(row.name)) json_array_append_new(aliases, s);
    } else if ((flags & ARGPAR_OPT_DOC) != 0) {
      if (last != nullptr) set_text(last, "doc", row.name);
    } else {
      json_t *option = json_object();
      if (option == nullptr) return fail(nullptr);
      set_text(option, "name", row.name);
      set_text(option, "arg", placeholder(row));
      if (row.doc != nullptr) set_filtered(option, "description", rec, row.key, row.doc);
      if (json_array_append_new(options, option) != 0) return fail(nullptr);
      last = option;
    }
    return 0;
  }

  int fail(json_t *made) noexcept {
    json_decref(made);
    failed = true;
    return 1;
  }
};

int list_options(const argpar *rec, bool root_rows, json_t *options);

struct child_walk {
  json_t *options;
  int operator()(const argpar_child &child) { return list_options(child.argpar, false, options); }
};

int list_options(const argpar *rec, bool root_rows, json_t *options) {
  for (int g : listing_groups(rec)) {
    option_walk walk{options};
    child_walk children{options};
    if (walk_rows(rec, g, root_rows, walk) != 0 || walk_headed_children(rec, g, children) != 0)
      return 1;
  }
  return 0;
}

int usage_json(const argpar *root) {
  if (argpar_ostream == nullptr) argpar_ostream = stderr;
  json_ptr doc(json_object());
  json_t *program = json_object();
  if (doc == nullptr || program == nullptr ||
      json_object_set_new(doc.get(), "program", program) != 0)
    return -1;
  set_text(program, "name", program_name());

  auto args = [program](const argpar *rec) -> int {
    if (rec->args_doc != nullptr)
      set_filtered(program, "args", rec, ARGPAR_HELP_ARGS_DOC, rec->args_doc);
    return 0;
  };
  for_each_record(root, args);

  if (root->doc != nullptr) {
    const char *tab = vertical_tab(root->doc);
    if (tab == nullptr) {
      set_filtered(program, "pre_doc", root, ARGPAR_HELP_PRE_DOC, root->doc);
    } else {
      std::unique_ptr<char, decltype(&std::free)> pre(strndup(root->doc, size_t(tab - root->doc)),
                                                      &std::free);
      if (pre == nullptr) return -1;
      set_filtered(program, "pre_doc", root, ARGPAR_HELP_PRE_DOC, pre.get());
    }
  }

  json_t *options = json_array();
  if (options == nullptr || json_object_set_new(doc.get(), "options", options) != 0) return -1;
  if (list_options(root, true, options) != 0) return -1;

  if (has_children(root)) {
    json_t *top = doc.get();
    auto post = [top](const argpar *rec) -> int {
      const char *tab = rec->doc != nullptr ? vertical_tab(rec->doc) : nullptr;
      if (tab != nullptr) set_filtered(top, "post_doc", rec, ARGPAR_HELP_POST_DOC, tab + 1);
      return 0;
    };
    for_each_record(root, post);
  }

  auto extra = [program](const argpar *rec) {
    if (rec->help_filter == nullptr) return;
    filtered piece(rec, ARGPAR_HELP_EXTRA, nullptr);
    set_text(program, "help_extra", piece.text);
  };
  extra(root);
  if (root->children != nullptr)
    for (const argpar_child *c = root->children; c->argpar != nullptr; ++c) extra(c->argpar);

  int rc = json_dumpf(doc.get(), argpar_ostream, JSON_INDENT(4)) == 0 ? 0 : -1;
  if (json_object_clear(doc.get()) != 0) rc = -1;
  return rc;
}

int print_usage_json(const argpar *root) noexcept {
  try {
    return usage_json(root);
  } catch (...) {  // std::bad_alloc from the list of groups
    return -1;
  }
}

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
