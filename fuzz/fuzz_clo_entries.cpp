// Option entries: clo_envExpandString (against a model of its rules) and
// clo_readString on every line of the input, then the typed getters, the
// listings and both writers on the result.
//
// Input: a first line of switches (byte 0: bit 0 ignore key case, bit 1
// position options, bit 2 extra options, bit 3 entries come from a parameter
// file rather than the command line, bit 4 all entries as one command line
// through clo_readArgs; byte 1 on: the value of the variable FZ),
// a second line that becomes the help text of the option s (with "\n" written
// as \n), then one entry per line.
#include <satutil/clo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clo/clo_private.hpp"
#include "fuzz_support.hpp"

namespace {

std::string unescape_newlines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

clo_list *make_list(const char *help) {
  clo_setEnableParOption(0);  // parameter files are the other harness's
  clo_list *list = clo_createList();
  clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, "a switch");
  clo_addOption(list, "i", CLO_DT_INT, "1,2,3", "integers");
  clo_addOption(list, "l", CLO_DT_INT64, nullptr, "wide integers");
  clo_addOption(list, "f", CLO_DT_FLOAT, "0.5", "floats");
  clo_addOption(list, "d", CLO_DT_DOUBLE, nullptr, nullptr);
  clo_addOption(list, "s", CLO_DT_STRING, "x", help);
  clo_addOption(list, "in", CLO_DT_IFILE, nullptr,
                "input file\n   hdf: the default\n   txt: plain text");
  clo_addOption(list, "out", CLO_DT_OFILE, nullptr, "output file");
  clo_addOption(list, "hs", CLO_DT_HELPSTRING, nullptr, help);
  clo_addAlias(list, "b", "switch");
  clo_addAlias(list, "i", "ints");
  clo_addAlias(list, "ints", "n");
  return list;
}

// clo_envExpandString as documented: "$", an optional opening bracket, the
// longest run of letters, digits and underscores, an optional closing
// bracket of either kind; replaced by the variable's value when it is set.
std::string model_expand(const char *text) {
  std::string out;
  for (const char *p = text; *p != '\0';) {
    if (*p != '$') {
      out += *p++;
      continue;
    }
    const char *start = p++;
    if (*p == '(' || *p == '{') ++p;
    const char *name = p;
    while (*p != '\0' && (std::isalnum(static_cast<unsigned char>(*p)) != 0 || *p == '_')) ++p;
    const std::string key(name, p);
    if (*p == ')' || *p == '}') ++p;
    const char *value = std::getenv(key.c_str());
    out += value != nullptr ? std::string(value) : std::string(start, p);
  }
  return out;
}

std::string read_file(const std::string &path) {
  std::string text;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    char block[4096];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
  }
  return text;
}

// Enough of XML for what the writer produces: declarations, start, end and
// empty tags that balance, character data sections, and text without "<",
// "&" or "]]>" outside them.
bool well_formed(const std::string &doc) {
  std::vector<std::string> open;
  bool rooted = false;
  size_t at = 0;
  while (at < doc.size()) {
    const size_t lt = doc.find('<', at);
    const std::string text = doc.substr(at, (lt == std::string::npos ? doc.size() : lt) - at);
    if (text.find('&') != std::string::npos || text.find("]]>") != std::string::npos) return false;
    if (open.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos) return false;
    if (lt == std::string::npos) break;
    if (doc.compare(lt, 9, "<![CDATA[") == 0) {
      const size_t end = doc.find("]]>", lt + 9);
      if (end == std::string::npos || open.empty()) return false;
      at = end + 3;
      continue;
    }
    const size_t gt = doc.find('>', lt);
    if (gt == std::string::npos) return false;
    std::string tag = doc.substr(lt + 1, gt - lt - 1);
    at = gt + 1;
    if (!tag.empty() && tag[0] == '?') continue;
    if (!tag.empty() && tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
      continue;
    }
    if (rooted && open.empty()) return false;  // a second root
    rooted = true;
    if (!tag.empty() && tag.back() == '/') continue;
    open.push_back(tag.substr(0, tag.find_first_of(" \t\n")));
  }
  return rooted && open.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = satutil_fuzz::split(data, size, '\n');
  if (lines.size() < 2) return 0;
  const std::string &switches = lines[0];
  unsigned bits = switches.empty() ? 0 : static_cast<unsigned char>(switches[0]);
  setenv("FZ", switches.size() > 1 ? switches.c_str() + 1 : "", 1);
  const std::string help = unescape_newlines(lines[1]);
  const char *source = (bits & 8) != 0 ? "run.par" : "command line";

  for (size_t i = 2; i < lines.size(); ++i) {
    char *expanded = clo_envExpandString(lines[i].c_str());
    if (model_expand(lines[i].c_str()) != expanded) std::abort();
    std::free(expanded);
  }

  clo_setIgnoreKeyCase(bits & 1);
  clo_setEnablePositionOptions(bits & 2);
  clo_setEnableExtraOptions(bits & 4);
  // The list is made in the same call as the entries are read: when one of
  // them ends the program, everything the call took is released with it, and
  // the half-set list (a program would have ended there) is never read.
  clo_list *list = nullptr;
  satutil_fuzz::write_scratch("out.par", "");
  satutil_fuzz::write_scratch("out.xml", "");
  // The entries as a command line: both passes, dump options acted on.
  std::vector<char *> argv{const_cast<char *>("prog")};
  for (size_t i = 2; i < lines.size(); ++i) argv.push_back(lines[i].data());
  bool whole = satutil_fuzz::survive([&] {
    list = make_list(help.c_str());
    if ((bits & 16) != 0) {
      clo_readArgs(list, static_cast<int>(argv.size()), argv.data());
    } else {
      for (size_t i = 2; i < lines.size(); ++i) clo_readString(list, lines[i].c_str(), source);
    }
  });
  if (!whole) {
    satutil::clo::detail::forgetListIndexes();
    return 0;
  }

  // The getters end the program on a missing or malformed value; each is
  // tried on its own.
  int count = 0;
  satutil_fuzz::survive([&] { clo_getBool(list, "b"); });
  satutil_fuzz::survive([&] { clo_getInts(list, "i", &count); });
  satutil_fuzz::survive([&] { clo_getInt(list, "i"); });
  satutil_fuzz::survive([&] { clo_getInt64(list, "l"); });
  satutil_fuzz::survive([&] { clo_getFloats(list, "f", &count); });
  satutil_fuzz::survive([&] { clo_getDouble(list, "d"); });
  satutil_fuzz::survive([&] { clo_getString(list, "s"); });
  satutil_fuzz::survive([&] { clo_getStrings(list, "in", &count); });
  satutil_fuzz::survive([&] { clo_getRawString(list, "out"); });
  satutil_fuzz::survive([&] { clo_getPositionString(list, 0); });
  const std::string xml = satutil_fuzz::write_scratch("out.xml", "");
  satutil_fuzz::survive([&] {
    clo_printUsage(list);
    clo_printVals(list);
    clo_dumpOptions(list);
    clo_writeParameterFile(list, satutil_fuzz::write_scratch("out.par", "").c_str());
    clo_writeXmlFile(list, xml.c_str());
  });
  // Texts without control characters give a well-formed document.
  bool plain = true;
  for (size_t i = 0; i < size; ++i)
    if (data[i] < 0x20 && data[i] != '\t' && data[i] != '\n' && data[i] != '\r') plain = false;
  if (plain && !well_formed(read_file(xml))) std::abort();
  // A copy of the list, and the values replayed into it.
  satutil_fuzz::survive([&] {
    clo_list *copy = clo_copyList(list);
    clo_readOptions(copy, list);
    clo_deleteList(copy);
  });
  clo_deleteList(list);
  return 0;
}
