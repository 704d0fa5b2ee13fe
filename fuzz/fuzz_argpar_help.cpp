// Text and JSON help of the argument parser for record trees whose texts,
// flags and groups all come from the input: the wrapping of texts of every
// length and width, groups, headers, aliases and help filters.
//
// Input, one line per item, fields separated by "|", "~" for a null text and
// \n, \v, \t as escapes:
//   first line:  program name|args_doc|doc|filter mode (0 none, 1 the same
//                text, 2 null for odd keys, 3 a new text, 4 a mix)
//   child|header|group|args_doc|doc   a new child record of the root
//   grand|header|group|args_doc|doc   a new child of the last child
//   name|key|arg|flags (hex)|doc|group   an option row of the current record
#include <satutil/argpar.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "fuzz_support.hpp"

namespace {

int g_filter_mode = 0;

char *filter(int key, const char *text, void *) {
  int mode = g_filter_mode == 4 ? (key & 3) : g_filter_mode;
  switch (mode) {
    case 2:
      if ((key & 1) != 0) return nullptr;
      return const_cast<char *>(text);
    case 3: {
      std::string out = "[" + std::string(text != nullptr ? text : "extra") + "]";
      return strdup(out.c_str());
    }
    default: return const_cast<char *>(text);
  }
}

// Every text and row lives here for one input.
struct Tree {
  std::deque<std::string> texts;
  std::deque<std::vector<argpar_option>> rows;
  std::deque<std::vector<argpar_child>> children;
  std::deque<argpar> records;

  const char *text(const std::string &field) {
    if (field == "~") return nullptr;
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 1 < field.size()) {
        char c = field[++i];
        out += c == 'n' ? '\n' : c == 'v' ? '\v' : c == 't' ? '\t' : c;
      } else {
        out += field[i];
      }
    }
    texts.push_back(out);
    return texts.back().c_str();
  }
};

std::vector<std::string> fields(const std::string &line, size_t n) {
  std::vector<std::string> out =
      satutil_fuzz::split(reinterpret_cast<const uint8_t *>(line.data()), line.size(), '|');
  out.resize(n, "~");
  return out;
}

bool fits_in_80(const char *text, size_t size) {
  size_t column = 0;
  for (size_t i = 0; i < size; ++i) {
    column = text[i] == '\n' ? 0 : column + 1;
    if (column > 80) return false;
  }
  return true;
}

int number(const std::string &field, int base) {
  return static_cast<int>(std::strtol(field.c_str(), nullptr, base));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = satutil_fuzz::split(data, size, '\n');
  Tree tree;
  std::vector<std::string> head = fields(lines[0], 4);
  g_filter_mode = number(head[3], 10);
  argpar_help_filter help_filter = g_filter_mode != 0 ? filter : nullptr;

  // Records are linked once all rows are known: collect per record first.
  struct Pending {
    const char *args_doc, *doc, *header;
    int group, parent;  // parent: index of the parent record, -1 for the root
    std::vector<argpar_option> rows;
  };
  std::vector<Pending> pending;
  // With short names every line of the text help fits in 80 columns: texts
  // are wrapped, only an entry itself is never broken.
  bool short_names = true;
  pending.push_back({tree.text(head[1]), tree.text(head[2]), nullptr, 0, -1, {}});
  int last_child = -1;
  for (size_t i = 1; i < lines.size() && pending.size() < 64; ++i) {
    std::vector<std::string> f = fields(lines[i], 6);
    if (f[0] == "child" || (f[0] == "grand" && last_child >= 0)) {
      int parent = f[0] == "child" ? 0 : last_child;
      pending.push_back(
          {tree.text(f[3]), tree.text(f[4]), tree.text(f[1]), number(f[2], 10), parent, {}});
      if (f[0] == "child") last_child = static_cast<int>(pending.size()) - 1;
      continue;
    }
    const char *name = tree.text(f[0]);
    const char *doc = tree.text(f[4]);
    if (name == nullptr && doc == nullptr) continue;  // that would end the rows
    const char *arg = tree.text(f[2]);
    if ((name != nullptr && std::strlen(name) > 12) || (arg != nullptr && std::strlen(arg) > 8))
      short_names = false;
    pending.back().rows.push_back(
        {name, number(f[1], 10), arg, number(f[3], 16), doc, number(f[5], 10)});
  }

  tree.records.resize(pending.size());
  std::vector<std::vector<argpar_child>> kids(pending.size());
  for (size_t r = 1; r < pending.size(); ++r)
    kids[static_cast<size_t>(pending[r].parent)].push_back(
        {&tree.records[r], 0, pending[r].header, pending[r].group});
  for (size_t r = 0; r < pending.size(); ++r) {
    tree.rows.push_back(pending[r].rows);
    tree.rows.back().push_back({nullptr, 0, nullptr, 0, nullptr, 0});
    const argpar_child *children = nullptr;
    if (!kids[r].empty()) {
      tree.children.push_back(kids[r]);
      tree.children.back().push_back({nullptr, 0, nullptr, 0});
      children = tree.children.back().data();
    }
    tree.records[r] = {tree.rows.back().data(),
                       nullptr,
                       pending[r].args_doc,
                       pending[r].doc,
                       children,
                       help_filter,
                       0,
                       nullptr};
  }

  const char *name = tree.text(head[0]);
  argpar_program_name = nullptr;
  char *text = nullptr;
  size_t text_size = 0;
  FILE *out = open_memstream(&text, &text_size);
  bool returned = satutil_fuzz::survive([&] {
    argpar_help(&tree.records[0], out, 0, name);
    argpar_help_json(&tree.records[0], satutil_fuzz::null_stream(), 0, name);
  });
  argpar_program_name = nullptr;
  argpar_ostream = nullptr;
  std::fclose(out);
  const bool checked = short_names && (name == nullptr || std::strlen(name) <= 20);
  const bool fits = fits_in_80(text, text_size);
  std::free(text);
  if (!returned || (checked && !fits)) std::abort();
  return 0;
}
