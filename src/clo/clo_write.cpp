// Writers: the parameter file and the ParamInfo XML document, the XML tag
// writers and the program metadata they carry.
#include <satutil/clo.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "clo/clo_private.hpp"
#include "util/file_io.hpp"

namespace detail = satutil::clo::detail;

#ifndef SATUTIL_SCHEMA_HOST
// Must be a string literal, because writeXmlFile joins it to its neighbours by literal
// concatenation. A build may define another host.
#define SATUTIL_SCHEMA_HOST "localhost"
#endif

// One entry of the program metadata written into every ParamInfo document.
struct clo_programMetadata {
  // Both texts are heap copies owned by the entry and freed by clo_clearXmlProgramMetadata.
  char *tag;
  char *value;
};

// A growing array of pointers: storageSize is the room allocated, count the part in use.
// addToArray maintains both.
struct clo_programMetadataList {
  int storageSize;
  int count;
  clo_programMetadata **entries;
};

namespace {

// Lives as long as the program and belongs to no option list: an entry once added appears in every
// ParamInfo document written until the metadata is cleared.
clo_programMetadataList programMetadata = {0, 0, nullptr};

// Its writes go on after a signal interrupts them; finish() tells whether
// everything reached the file.
using File = satutil::util::detail::OutputFile;

// Four spaces per level; level 0 writes nothing.
void indent(FILE *file, int level) noexcept {
  for (int i = 0; i < level; ++i) std::fputs("    ", file);
}

// The text of a CDATA section; a "]]>" inside would end the section, so the
// section is closed after its "]]" and a new one opened before the ">".
void writeCdata(FILE *file, const char *text) noexcept {
  std::fputs("<![CDATA[", file);
  // For "a]]>b" the first section holds "a]]" and the second ">b". Moving on by two characters,
  // not three, leaves the ">" for the next section.
  for (const char *end; (end = std::strstr(text, "]]>")) != nullptr; text = end + 2) {
    std::fwrite(text, 1, static_cast<size_t>(end - text) + 2, file);
    std::fputs("]]><![CDATA[", file);
  }
  std::fputs(text, file);
  std::fputs("]]>", file);
}

// A fixed set of characters, unlike the locale's white space used for trimming. It decides whether
// a would-be value name consists of several words.
bool isBlankOrLineEnd(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// [begin, end) without white space at both ends.
void trimRange(const char **begin, const char **end) noexcept {
  while (*begin < *end && detail::isLocaleSpace(**begin)) ++*begin;
  while (*end > *begin && detail::isLocaleSpace((*end)[-1])) --*end;
}

// Splits a help text into the option's description and its valid values:
// a line "name: description" names a valid value, every later line continues
// the description of the last valid value, and the lines before the first
// one make the option's description.
class HelpSplitter {
 public:
  // The stream is borrowed and never closed here. The members gather state over one help text, so
  // each option needs a fresh object.
  explicit HelpSplitter(FILE *file) noexcept : file_(file) {}

  // Valid values are written while the lines are read, but the option's description comes out
  // after them, once all lines are known. A null help text is treated as an empty one.
  void run(const char *help) {
    const char *line = help != nullptr ? help : "";
    while (*line != '\0') {
      const char *end = std::strchr(line, '\n');
      if (end == nullptr) end = line + std::strlen(line);
      // Empty lines are dropped, so they add no extra space to a description.
      if (end > line) takeLine(line, end);
      line = *end == '\n' ? end + 1 : end;
    }
    // A value still pending means at least one was found. Writing it also ensures that the start
    // tag exists, so the end tag has its partner.
    if (pending_) {
      writePending();
      clo_writeXmlEndTag(file_, 3, "validValues");
    }
    const char *begin = description_.text();
    const char *stop = begin + description_.length();
    // takeLine puts a space after each description line, so the last one has to come off again.
    trimRange(&begin, &stop);
    // Copied because the trimmed range may stop before the buffer's end, while clo_writeXmlTag
    // expects a terminated text.
    detail::TextBuffer trimmed;
    trimmed.append(begin, static_cast<size_t>(stop - begin));
    clo_writeXmlTag(file_, 3, "description", trimmed.text());
  }

 private:
  void takeLine(const char *line, const char *end) {
    // The pieces around the first and second colon, as a tokenizer on ":"
    // sees them: leading colons and runs of colons separate nothing.
    const char *first = line;
    while (first < end && *first == ':') ++first;
    const char *firstEnd = first;
    while (firstEnd < end && *firstEnd != ':') ++firstEnd;
    const char *second = firstEnd;
    while (second < end && *second == ':') ++second;
    const char *secondEnd = second;
    while (secondEnd < end && *secondEnd != ':') ++secondEnd;
    // Both pieces need at least one character: "note:" has only one piece and is therefore
    // ordinary text.
    bool hasTwoPieces = first < firstEnd && second < secondEnd;

    const char *nameBegin = first, *nameEnd = firstEnd;
    trimRange(&nameBegin, &nameEnd);
    // A name must be a single word. "fast: quick mode" names the value "fast", but "see also: the
    // manual" has a blank in its name and is treated as text.
    bool namesValue = hasTwoPieces;
    for (const char *p = nameBegin; namesValue && p < nameEnd; ++p)
      if (isBlankOrLineEnd(*p)) namesValue = false;

    if (namesValue) {
      // The previous value can be written only now, because until a new name appears any line may
      // still extend its description.
      if (pending_) writePending();
      pending_ = true;
      name_.clear();
      name_.append(nameBegin, static_cast<size_t>(nameEnd - nameBegin));
      const char *descBegin = second, *descEnd = secondEnd;
      trimRange(&descBegin, &descEnd);
      valueDescription_.clear();
      valueDescription_.append(descBegin, static_cast<size_t>(descEnd - descBegin));
      return;
    }
    // The whole line is taken here, colons included, not the pieces found above.
    const char *textBegin = line, *textEnd = end;
    trimRange(&textBegin, &textEnd);
    if (pending_) {
      // The space goes before the text, as the value's description already has its first line. The
      // option's description below puts it after each line instead, and run trims the end.
      valueDescription_.append(' ');
      valueDescription_.append(textBegin, static_cast<size_t>(textEnd - textBegin));
    } else {
      description_.append(textBegin, static_cast<size_t>(textEnd - textBegin));
      description_.append(' ');
    }
  }

  void writePending() noexcept {
    // The enclosing element is opened with the first value, so a help text without valid values
    // produces no empty list.
    if (!startWritten_) {
      clo_writeXmlStartTag(file_, 3, "validValues");
      startWritten_ = true;
    }
    clo_writeXmlStartTag(file_, 4, "validValue");
    clo_writeXmlTag(file_, 5, "value", name_.text());
    clo_writeXmlTag(file_, 5, "description", valueDescription_.text());
    clo_writeXmlEndTag(file_, 4, "validValue");
  }

  FILE *file_;
  // Once true it stays true for the rest of the help text, which is why later plain lines go to
  // the last value and not to the option's description.
  bool pending_ = false;
  bool startWritten_ = false;
  detail::TextBuffer description_;
  detail::TextBuffer name_;
  detail::TextBuffer valueDescription_;
};

// Writes one option element at level 2 with its children at level 3. Options that are only help
// text are left out.
void writeXmlOption(FILE *file, const clo_option *option) {
  if (option->dataType == CLO_DT_HELPSTRING) return;
  std::fprintf(file, "        <option type=\"%s\">\n", clo_dataTypeToString(option->dataType));
  clo_writeXmlTag(file, 3, "name", option->key);
  // The effective value: with no value set, the default appears both here and in its own element.
  // With neither, the element is empty.
  clo_writeXmlTag(file, 3, "value",
                  option->valStr != nullptr ? option->valStr : option->defaultVal);
  if (option->defaultVal != nullptr) clo_writeXmlTag(file, 3, "default", option->defaultVal);
  clo_writeXmlTag(file, 3, "source", option->source);
  if (option->numAliases > 0) {
    clo_writeXmlStartTag(file, 3, "aliases");
    for (int i = 0; i < option->numAliases; ++i)
      clo_writeXmlTag(file, 4, "alias", option->aliases[i]);
    clo_writeXmlEndTag(file, 3, "aliases");
  }
  HelpSplitter(file).run(option->helpStr);
  // Large enough for a 32-bit int: "-2147483648" takes 11 characters and the terminator one more.
  char position[16];
  std::snprintf(position, sizeof position, "%d", option->position);
  clo_writeXmlTag(file, 3, "position", position);
  clo_writeXmlEndTag(file, 2, "option");
}

// On failure the warning is already printed and the returned File tests false, so callers just
// return -1.
File openForWriting(const char *writer, const char *filename) {
  File file(satutil::util::detail::open_output(filename, "w"));
  // The stream is allocated: lack of memory ends the program as it does
  // everywhere in this subsystem.
  if (!file && errno == ENOMEM) detail::outOfMemory();
  if (!file) detail::warn("%s - Could not open \"%s\" for writing.\n", writer, filename);
  return file;
}

// Closes the file and tells whether everything written reached it: what
// stdio still buffers is written by fclose, so a full disk can show there
// and only there.
int closeWritten(const char *writer, File file, const char *filename) noexcept {
  // File is taken by value, so the caller gives it up, and the raw stream pointer it took from it
  // must not be used after this call.
  if (file.finish()) return 0;
  detail::warn("%s - Could not write \"%s\".\n", writer, filename);
  return -1;
}

// A missing key is only reported. The writer goes on with the other options and can still return
// 0.
void warnMissing(const char *writer, const char *key) noexcept {
  detail::warn("%s - Could not find option \"%s\" in option list.\n", writer, key);
}

int writeParameterFile(const clo_list *list, const char *filename);
int writeXmlFile(const clo_list *list, const char *filename);

}  // namespace

extern "C" {

// The name is written as it is, so it must already be a valid XML name. The same holds for the two
// writers below.
void clo_writeXmlStartTag(FILE *file, int level, const char *name) {
  indent(file, level);
  std::fprintf(file, "<%s>\n", name);
}

void clo_writeXmlEndTag(FILE *file, int level, const char *name) {
  indent(file, level);
  std::fprintf(file, "</%s>\n", name);
}

void clo_writeXmlTag(FILE *file, int level, const char *name, const char *text) {
  indent(file, level);
  // Null and empty texts give the same empty element, so a reader of the document cannot tell them
  // apart.
  if (text == nullptr || *text == '\0') {
    std::fprintf(file, "<%s/>\n", name);
  } else if (std::strpbrk(text, "<>&") != nullptr) {
    std::fprintf(file, "<%s>", name);
    // Text with markup characters goes into a CDATA section instead of being escaped. Quotes alone
    // do not require this, since they are ordinary characters in element content.
    writeCdata(file, text);
    std::fprintf(file, "</%s>\n", name);
  } else {
    std::fprintf(file, "<%s>%s</%s>\n", name, text, name);
  }
}

// Keeps copies of both texts, so the caller's may go away afterwards. A null value stays null and
// is written as an empty element. Adding the same tag twice writes it twice.
void clo_addXmlProgramMetadata(const char *tag, const char *value) {
  detail::entry([&] {
    using Text = std::unique_ptr<char, detail::FreeDeleter>;
    Text tagCopy(detail::dupText(tag));
    Text valueCopy(detail::dupText(value));
    std::unique_ptr<clo_programMetadata, detail::FreeDeleter> entry(
        static_cast<clo_programMetadata *>(detail::checkedMalloc(sizeof(clo_programMetadata))));
    // The entry only borrows the two copies for now; the guards keep owning them in case adding to
    // the array fails.
    entry->tag = tagCopy.get();
    entry->value = valueCopy.get();
    detail::addToArray(&programMetadata.entries, &programMetadata.storageSize,
                       &programMetadata.count, entry.get());
    // Ownership is given up only after the array holds the entry. These releases cannot fail, so
    // no block is left without an owner or with two.
    entry.release();
    tagCopy.release();
    valueCopy.release();
  });
}

void clo_clearXmlProgramMetadata(void) {
  for (int i = 0; i < programMetadata.count; ++i) {
    std::free(programMetadata.entries[i]->tag);
    std::free(programMetadata.entries[i]->value);
    std::free(programMetadata.entries[i]);
  }
  std::free(programMetadata.entries);
  // Back to the initial state, so clearing again does nothing and new entries can be added.
  programMetadata = {0, 0, nullptr};
}

int clo_writeParameterFile(const clo_list *list, const char *filename) {
  return detail::entry(-1, [&] { return writeParameterFile(list, filename); });
}

// Returns 0 once everything is written. An unopenable file or a failed write gives -1 with a
// warning; in return mode any other failure also gives -1.
int clo_writeXmlFile(const clo_list *list, const char *filename) {
  return detail::entry(-1, [&] { return writeXmlFile(list, filename); });
}

}  // extern "C"

namespace {

int writeParameterFile(const clo_list *list, const char *filename) {
  File file = openForWriting("clo_writeParameterFile", filename);
  if (!file) return -1;
  FILE *out = file.get();
  detail::forEachChosenOption(
      list,
      [out](const clo_option *option) {
        // Only values that were really set are written; an option resting on its default gets no
        // line.
        if (option->valStr == nullptr) return;
        // These two keys never get a line, even when they are set.
        if (std::strcmp(option->key, "dump_options_paramfile") == 0 ||
            std::strcmp(option->key, "par") == 0)
          return;
        // The text is written as stored, after the trimming in setOptionValue, with no quoting or
        // escaping added.
        std::fprintf(out, "%s = %s\n", option->key, option->valStr);
      },
      [](const char *key) { warnMissing("clo_writeParameterFile", key); });
  return closeWritten("clo_writeParameterFile", std::move(file), filename);
}

int writeXmlFile(const clo_list *list, const char *filename) {
  File file = openForWriting("clo_writeXmlFile", filename);
  if (!file) return -1;
  FILE *out = file.get();
  // The single writes are not checked one by one; closeWritten at the end tells whether any of
  // them failed.
  std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", out);
  std::fputs("<paramInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n", out);
  std::fputs("            xsi:noNamespaceSchemaLocation=\"http://" SATUTIL_SCHEMA_HOST
             "/software/schemas/ParamInfo-1.0.xsd\">\n",
             out);
  clo_writeXmlStartTag(out, 1, "programMetaData");
  clo_writeXmlTag(out, 2, "hasParFile", "true");
  clo_writeXmlTag(out, 2, "parFileOptionName", "par");
  for (int i = 0; i < programMetadata.count; ++i)
    clo_writeXmlTag(out, 2, programMetadata.entries[i]->tag, programMetadata.entries[i]->value);
  clo_writeXmlEndTag(out, 1, "programMetaData");
  clo_writeXmlStartTag(out, 1, "options");
  detail::forEachChosenOption(
      list, [out](const clo_option *option) { writeXmlOption(out, option); },
      [](const char *key) { warnMissing("clo_writeXmlFile", key); });
  // Position options live in an array of their own, so they need this second pass. They follow the
  // named options inside the same element.
  for (int i = 0; i < list->numPositionOptions; ++i) writeXmlOption(out, list->positionOptions[i]);
  clo_writeXmlEndTag(out, 1, "options");
  clo_writeXmlEndTag(out, 0, "paramInfo");
  return closeWritten("clo_writeXmlFile", std::move(file), filename);
}

}  // namespace
