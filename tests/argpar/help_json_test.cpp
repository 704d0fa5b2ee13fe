// JSON help: the document is read back with Jansson and compared member by
// member.
#include <satutil/argpar.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstring>
#include <string>
#include <vector>

#include "argpar_fixture.hpp"
#include "support.hpp"

using satutil_test::stream_text;

namespace {

// Gathers the member names in the order Jansson iterates over them. The tests compare whole
// vectors, so a missing, an extra or a reordered member fails.
std::vector<std::string> keys_of(json_t *obj) {
  std::vector<std::string> keys;
  // An empty object, or a null one from a failed lookup, gives a null iterator at once, so the
  // result is an empty vector.
  for (void *it = json_object_iter(obj); it != nullptr; it = json_object_iter_next(obj, it))
    keys.emplace_back(json_object_iter_key(it));
  return keys;
}

// Gives a marker text for a member that is missing or is no string: building a std::string from a
// null pointer would be undefined, and the marker shows up in the failure message.
std::string text_of(json_t *obj, const char *key) {
  json_t *v = json_object_get(obj, key);
  return json_is_string(v) ? json_string_value(v) : "<absent>";
}

// Replacement texts come from strdup because the printer frees them; handing back text itself
// passes it through. Null drops the text, which leaves the option with key 'f' without a
// description.
char *root_filter(int key, const char *text, void *) {
  if (key == 'f') return nullptr;
  if (key == ARGPAR_HELP_EXTRA) return strdup("extra one");
  if (key == ARGPAR_HELP_ARGS_DOC) return strdup("ignored: the record's own text is used");
  return const_cast<char *>(text);
}

// Set in child2 alone. Its extra text takes the place of the root's "extra one", and the null
// answer keeps "suppressed" out of the document.
char *child_filter(int key, const char *text, void *) {
  if (key == ARGPAR_HELP_EXTRA) return strdup("extra two");
  if (key == ARGPAR_HELP_POST_DOC) return nullptr;
  return const_cast<char *>(text);
}

const argpar_option child1_rows[] = {{"c1opt", 1, nullptr, ARGPAR_OPT_DBL, "child one", 0}, {}};
argpar child1 = {child1_rows, nullptr, "[C1]", "\vchild post", nullptr, nullptr, 0, nullptr};
// c2root is meant for a root record, so it is missing from the list when child2 is printed as a
// child.
const argpar_option child2_rows[] = {{"c2opt", 2, nullptr, 0, nullptr, 0},
                                     {"c2root", 3, nullptr, ARGPAR_OPT_ROOT_ONLY, nullptr, 0},
                                     {}};
argpar child2 = {child2_rows, nullptr, "[C2]", "\vsuppressed", nullptr, child_filter, 0, nullptr};
// Group 2 puts child1's c1opt behind the root's "Header" group. child2 has no header, so c2opt
// joins the root's first group and comes before out.
const argpar_child children[] = {{&child1, 0, "Child one", 2}, {&child2, 0, nullptr, 0}, {}};

// A row with these flags becomes a member of the option above it, under the row's own name: units,
// below count and its aliases, gives count a member "units" with the text "meters".
constexpr int kProperty = ARGPAR_OPT_HIDDEN | ARGPAR_OPT_DOC | ARGPAR_OPT_PROPERTY;
// A row with these flags becomes an entry in the validValues array of the option above it.
constexpr int kValue = ARGPAR_OPT_DOC | ARGPAR_OPT_SUBITEM;
// Aliases, properties, values and documentation rows attach to the nearest option above them, so
// the order of the rows matters: see-also stands below mode and its two values and becomes mode's
// "doc".
const argpar_option root_rows[] = {
    {"early", 9, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},  // before any option: adds nothing
    {"infile", 1, "FILE", 0, nullptr, 0},
    {"count", 'c', nullptr, ARGPAR_OPT_INT, "number of items", 0},
    {"n", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"num", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"units", 0, nullptr, kProperty, "meters", 0},
    {"mode", 'm', "MODE", 0, "processing mode", 0},
    {"fast", 0, nullptr, kValue, "quick", 0},
    {"slow", 0, nullptr, kValue, nullptr, 0},
    {"see-also", 0, nullptr, ARGPAR_OPT_DOC, nullptr, 0},
    {"hiddenopt", 'h', nullptr, ARGPAR_OPT_HIDDEN, "h", 0},
    {"size", 's', nullptr, ARGPAR_OPT_DBL, nullptr, 0},
    {"sz", 0, nullptr, ARGPAR_OPT_ALIAS, nullptr, 0},
    {"filtered", 'f', nullptr, 0, "gone", 0},
    {"childonly", 'k', nullptr, ARGPAR_OPT_CHILD_ONLY, nullptr, 0},
    {nullptr, 0, nullptr, 0, "Header", 0},
    {"out", 'o', nullptr, 0, nullptr, 0},
    {nullptr, 0, nullptr, ARGPAR_OPT_DOC, "paragraph", 0},
    {}};
// The vertical tab splits the text: "pre" becomes pre_doc, while "post" gives way to the text of
// child1.
argpar root = {root_rows, nullptr, "IN", "pre\vpost", children, root_filter, 0, nullptr};

// Uses EXPECT because the ASSERT macros need a function that returns void. The caller therefore
// has to check for null, and it owns the returned reference.
json_t *load(FILE *f, std::string *raw) {
  *raw = stream_text(f);
  json_error_t error;
  // With flags 0 Jansson also rejects text behind the document, so stray output fails here.
  json_t *doc = json_loads(raw->c_str(), 0, &error);
  EXPECT_NE(doc, nullptr) << error.text << "\n" << *raw;
  return doc;
}

using ArgparJsonHelp = ArgparFixture;

TEST_F(ArgparJsonHelp, DocumentMemberByMember) {
  FILE *f = tmpfile();
  ASSERT_EQ(argpar_help_json(&root, f, 0, "prog"), 0);
  std::string raw;
  json_t *doc = load(f, &raw);
  ASSERT_NE(doc, nullptr);
  // The 18 characters cover the opening brace, the line end, the indent of four blanks and the
  // start of the first member.
  EXPECT_EQ(raw.substr(0, 18), "{\n    \"program\": {");
  EXPECT_EQ(raw.back(), '}');  // no line end after the document

  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"program", "options", "post_doc"}));
  json_t *program = json_object_get(doc, "program");
  EXPECT_EQ(keys_of(program), (std::vector<std::string>{"name", "args", "pre_doc", "help_extra"}));
  EXPECT_EQ(text_of(program, "name"), "prog");
  // Three records carry an argument text, "IN", "[C1]" and "[C2]"; the member holds the last one.
  EXPECT_EQ(text_of(program, "args"), "[C2]");
  EXPECT_EQ(text_of(program, "pre_doc"), "pre");
  EXPECT_EQ(text_of(program, "help_extra"), "extra two");
  // child2's filter suppresses its text: child1's is the last one kept.
  EXPECT_EQ(text_of(doc, "post_doc"), "child post");

  json_t *options = json_object_get(doc, "options");
  ASSERT_TRUE(json_is_array(options));
  // Hidden options are listed too, unlike in the text help. childonly is left out because this
  // record is the root.
  const char *names[] = {"infile",   "count", "mode", "hiddenopt", "size",
                         "filtered", "c2opt", "out",  "c1opt"};
  ASSERT_EQ(json_array_size(options), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(text_of(json_array_get(options, i), "name"), names[i]);

  // A null description leaves the member out; it is not written as null or as an empty string.
  json_t *infile = json_array_get(options, 0);
  EXPECT_EQ(keys_of(infile), (std::vector<std::string>{"name", "arg"}));
  EXPECT_EQ(text_of(infile, "arg"), "FILE");

  json_t *count = json_array_get(options, 1);
  EXPECT_EQ(keys_of(count),
            (std::vector<std::string>{"name", "arg", "description", "aliases", "units"}));
  // The row names no argument, so the type flag supplies the text.
  EXPECT_EQ(text_of(count, "arg"), "INT");
  EXPECT_EQ(text_of(count, "description"), "number of items");
  json_t *aliases = json_object_get(count, "aliases");
  ASSERT_EQ(json_array_size(aliases), 2u);
  EXPECT_STREQ(json_string_value(json_array_get(aliases, 0)), "n");
  EXPECT_STREQ(json_string_value(json_array_get(aliases, 1)), "num");
  EXPECT_EQ(text_of(count, "units"), "meters");

  json_t *mode = json_array_get(options, 2);
  EXPECT_EQ(keys_of(mode),
            (std::vector<std::string>{"name", "arg", "description", "validValues", "doc"}));
  json_t *values = json_object_get(mode, "validValues");
  ASSERT_EQ(json_array_size(values), 2u);
  EXPECT_EQ(keys_of(json_array_get(values, 0)), (std::vector<std::string>{"value", "description"}));
  EXPECT_EQ(text_of(json_array_get(values, 0), "value"), "fast");
  EXPECT_EQ(text_of(json_array_get(values, 0), "description"), "quick");
  EXPECT_EQ(keys_of(json_array_get(values, 1)), (std::vector<std::string>{"value"}));
  EXPECT_EQ(text_of(mode, "doc"), "see-also");

  EXPECT_EQ(text_of(json_array_get(options, 3), "description"), "h");
  json_t *size = json_array_get(options, 4);
  EXPECT_EQ(text_of(size, "arg"), "DBL");
  EXPECT_EQ(json_array_size(json_object_get(size, "aliases")), 1u);
  // The row has the description "gone", but root_filter answered null for its key.
  EXPECT_EQ(keys_of(json_array_get(options, 5)), (std::vector<std::string>{"name", "arg"}));
  EXPECT_EQ(text_of(json_array_get(options, 8), "arg"), "DBL");
  // The lookups above only borrow references, so this one release frees the whole document.
  json_decref(doc);
  fclose(f);
}

// "after" follows the vertical tab, yet a record without children gets no post_doc. Without an
// argument text and a filter, args and help_extra are missing as well.
TEST_F(ArgparJsonHelp, RootWithoutChildrenHasNoPostDoc) {
  static const argpar_option rows[] = {{"infile", 1, "FILE", 0, nullptr, 0}, {}};
  static argpar rec = {rows, nullptr, nullptr, "before\vafter", nullptr, nullptr, 0, nullptr};
  FILE *f = tmpfile();
  // With a null name here and argpar_program_name cleared by the fixture, the name falls back to
  // "<cmd>".
  ASSERT_EQ(argpar_help_json(&rec, f, 0, nullptr), 0);
  std::string raw;
  json_t *doc = load(f, &raw);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"program", "options"}));
  json_t *program = json_object_get(doc, "program");
  EXPECT_EQ(keys_of(program), (std::vector<std::string>{"name", "pre_doc"}));
  EXPECT_EQ(text_of(program, "name"), "<cmd>");
  EXPECT_EQ(text_of(program, "pre_doc"), "before");
  json_decref(doc);
  fclose(f);
}

TEST_F(ArgparJsonHelp, WriteFailureIsReported) {
  static argpar rec = {nullptr, nullptr, nullptr, "doc", nullptr, nullptr, 0, nullptr};
  // A stream opened for reading refuses output, so the failure comes from the writing and not from
  // the record.
  FILE *read_only = fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  EXPECT_EQ(argpar_help_json(&rec, read_only, 0, "p"), -1);
  fclose(read_only);
}

TEST_F(ArgparJsonHelp, NullStreamMeansStandardError) {
  static argpar rec = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr};
  // rec is static, so the lambda can use it without a capture. The printed 1 shows that the call
  // stored stderr in argpar_ostream.
  auto r = satutil_test::run_captured([] {
    argpar_program_name = "p";
    argpar_usage_default_json(&rec);
    std::printf("%d", argpar_ostream == stderr);
  });
  EXPECT_EQ(r.out, "1");
  // A record without options still gets an empty options array.
  EXPECT_EQ(r.err,
            "{\n    \"program\": {\n        \"name\": \"p\"\n    },\n    \"options\": []\n}");
}

}  // namespace
