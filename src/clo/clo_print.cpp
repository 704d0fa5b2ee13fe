// Help, version and option listings, all on stdout (one warning on stderr).
#include <satutil/clo.h>

#include <cinttypes>

#include "clo/clo_private.hpp"

namespace detail = satutil::clo::detail;

namespace {

// Writes option lists as readable text to a given stream, in two layouts that start with the same
// head of key, type, aliases and default. The usage path prints version, help string and then the
// options, honouring the selected keys and leaving out options without help text. The dump path
// walks the whole list and adds current value and source. The exported functions at the end bind
// these helpers to stdout, while the detail functions take the stream from their caller, so the
// reader can send the same listing elsewhere.
template <typename T, typename Print>
void printElements(FILE *out, const clo_option *option, const void *array, Print print) noexcept {
  // The cast is unchecked: T has to be the element type the array really holds, or the loop steps
  // through it with the wrong stride.
  const auto *values = static_cast<const T *>(array);
  for (int i = 0; i < option->count; ++i) {
    if (i > 0) std::fputc(',', out);
    print(values[i]);
  }
}

// The option head, the alias group and the default: what the usage line and
// the dump line share.
void printHead(FILE *out, const clo_option *option) noexcept {
  std::fprintf(out, "   %s (%s)", option->key, clo_dataTypeToString(option->dataType));
  // The first alias opens the parenthesis and later ones add a comma, so aliases a and b give "
  // (alias=a,b"; the closing one follows only if there was an alias.
  for (int i = 0; i < option->numAliases; ++i)
    std::fprintf(out, i == 0 ? " (alias=%s" : ",%s", option->aliases[i]);
  if (option->numAliases > 0) std::fputs(")", out);
  if (option->defaultVal != nullptr) std::fprintf(out, " (default=%s)", option->defaultVal);
}

// Writes no line end; the caller adds it. A help string entry shows its text alone, without key or
// type.
void printOption(FILE *out, const clo_option *option) noexcept {
  if (option->dataType == CLO_DT_HELPSTRING) {
    if (option->helpStr != nullptr) std::fprintf(out, "   %s", option->helpStr);
    return;
  }
  printHead(out, option);
  if (option->helpStr != nullptr) std::fprintf(out, " = %s", option->helpStr);
}

void printOptionValue(FILE *out, const clo_option *option) noexcept {
  if (option->count == 0) {
    if (option->dataType == CLO_DT_HELPSTRING) return;
    // A value outside the enum has no row, and the position type has a row that holds no values;
    // both print "unknown type".
    const detail::DataType *type = detail::dataTypeOf(option->dataType);
    const bool known = type != nullptr && type->holdsValues;
    // Text kept as is: "unknown type" with a blank, unlike the type name
    // "unknownType"; value listings have always spelt it so.
    std::fputs(known ? "<noValue>" : "unknown type", out);
    return;
  }
  // Brackets mark more than one value: a single 5 prints as 5, while 1, 2 and 3 print as [1,2,3].
  if (option->count > 1) std::fputc('[', out);
  switch (option->dataType) {
    case CLO_DT_BOOLEAN:
      // Booleans are stored as int, so they are read with that width.
      printElements<int>(out, option, option->values,
                         [out](int v) { std::fputs(v != 0 ? "true" : "false", out); });
      break;
    case CLO_DT_INT:
      printElements<int32_t>(out, option, option->values,
                             [out](int32_t v) { std::fprintf(out, "%d", v); });
      break;
    case CLO_DT_INT64:
      printElements<int64_t>(out, option, option->values,
                             [out](int64_t v) { std::fprintf(out, "%" PRId64, v); });
      break;
    case CLO_DT_FLOAT:
      // %f keeps six decimals, so 0.0000001 is listed as 0.000000.
      printElements<float>(out, option, option->values,
                           [out](float v) { std::fprintf(out, "%f", static_cast<double>(v)); });
      break;
    case CLO_DT_DOUBLE:
      printElements<double>(out, option, option->values,
                            [out](double v) { std::fprintf(out, "%f", v); });
      break;
    // The text types share one array of pointers, strings, instead of values.
    case CLO_DT_STRING:
    case CLO_DT_IFILE:
    case CLO_DT_OFILE:
      printElements<char *>(out, option, option->strings,
                            [out](const char *v) { std::fputs(v, out); });
      break;
    case CLO_DT_HELPSTRING: break;
    default: std::fputs("unknown type", out); break;
  }
  if (option->count > 1) std::fputc(']', out);
}

void printHelpString(FILE *out) noexcept {
  const char *help = clo_getHelpStr();
  if (help != nullptr) std::fprintf(out, "%s\n", help);
}

void printOptions(FILE *out, const clo_list *list) {
  detail::forEachChosenOption(
      list,
      [out](const clo_option *option) {
        if (option->helpStr == nullptr) return;
        printOption(out, option);
        std::fputc('\n', out);
      },
      [](const char *key) {
        // The walk goes on with the next selected key after this warning.
        detail::warn("clo_printOptions - Could not find option \"%s\" in option list.\n", key);
      });
}

void dumpOption(FILE *out, const clo_option *option) noexcept {
  if (option->dataType == CLO_DT_HELPSTRING) return;
  printHead(out, option);
  // Without a value text the whole "current" group is left out.
  if (option->valStr != nullptr) {
    std::fputs(" (current=", out);
    printOptionValue(out, option);
    std::fputs(")", out);
  }
  if (option->source != nullptr) std::fprintf(out, " (source=%s)", option->source);
}

}  // namespace

void detail::printVersion(FILE *out) {
  const char *version = clo_getVersion();
  std::fprintf(out, "%s\n", version != nullptr ? version : "Version String not set.");
}

void detail::printUsage(FILE *out, const clo_list *list) {
  printVersion(out);
  printHelpString(out);
  printOptions(out, list);
}

void detail::dumpOptions(FILE *out, const clo_list *list) {
  printVersion(out);
  // Walks the list directly, so a key selection does not shorten the dump.
  for (int i = 0; i < list->numOptions; ++i) {
    dumpOption(out, list->options[i]);
    std::fputc('\n', out);
  }
}

extern "C" {

void clo_printVersion(void) { detail::printVersion(stdout); }

void clo_printHelpString(void) { printHelpString(stdout); }

void clo_printOption(const clo_option *option) { printOption(stdout, option); }

void clo_printOptions(const clo_list *list) { printOptions(stdout, list); }

void clo_printUsage(const clo_list *list) { detail::printUsage(stdout, list); }

void clo_printOptionVal(const clo_option *option) { printOptionValue(stdout, option); }

void clo_printVals(const clo_list *list) {
  for (int i = 0; i < list->numOptions; ++i) {
    const clo_option *option = list->options[i];
    // Options without a value text get no line at all, rather than an empty "key=".
    if (option->valStr == nullptr || option->dataType == CLO_DT_HELPSTRING) continue;
    std::printf("%s=", option->key);
    clo_printOptionVal(option);
    std::fputc('\n', stdout);
  }
}

void clo_dumpOption(const clo_option *option) { dumpOption(stdout, option); }

void clo_dumpOptions(const clo_list *list) { detail::dumpOptions(stdout, list); }

}  // extern "C"
