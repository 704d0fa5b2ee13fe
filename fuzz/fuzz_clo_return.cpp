// Option entries in return mode (satutil_set_error_mode): clo_readString on
// every line of the input, or clo_readArgs on all of them, then on the same
// list, whatever failed, the typed getters, the listings and both writers.
// Nothing may end the program, a failing call must leave an error stored,
// and the list must stay whole enough for every later call.
//
// Input: a first line of switches (byte 0: bit 0 ignore key case, bit 1
// position options, bit 2 extra options, bit 3 entries come from a parameter
// file rather than the command line, bit 4 all entries as one command line
// through clo_readArgs), then one entry per line.
#include <satutil/clo.h>
#include <satutil/util.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.hpp"

namespace {

clo_list *make_list() {
  clo_setEnableParOption(1);
  clo_list *list = clo_createList();
  if (list == nullptr) std::abort();
  clo_addOption(list, "b", CLO_DT_BOOLEAN, nullptr, "a switch");
  clo_addOption(list, "i", CLO_DT_INT, "1,2,3", "integers");
  clo_addOption(list, "l", CLO_DT_INT64, nullptr, "wide integers");
  clo_addOption(list, "f", CLO_DT_FLOAT, "0.5", "floats");
  clo_addOption(list, "d", CLO_DT_DOUBLE, nullptr, nullptr);
  clo_addOption(list, "s", CLO_DT_STRING, "x", "a text");
  clo_addOption(list, "in", CLO_DT_IFILE, nullptr, "input file\n   hdf: the default");
  clo_addAlias(list, "b", "switch");
  clo_addAlias(list, "i", "n");
  return list;
}

// A stored error keeps its text (only memory that runs out may lose it, and
// nothing here exhausts it), with the status of a failure or of help.
void checked() {
  const int status = satutil_last_status();
  if ((satutil_last_error() == nullptr && status != 0) || status < 0 || status > 1) std::abort();
  satutil_clear_error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> lines = satutil_fuzz::split(data, size, '\n');
  if (lines.empty()) return 0;
  const unsigned bits = lines[0].empty() ? 0 : static_cast<unsigned char>(lines[0][0]);
  const char *source = (bits & 8) != 0 ? "run.par" : "command line";
  clo_setIgnoreKeyCase(bits & 1);
  clo_setEnablePositionOptions(bits & 2);
  clo_setEnableExtraOptions(bits & 4);
  satutil_fuzz::write_scratch("out.par", "");
  satutil_fuzz::write_scratch("out.xml", "");
  // Parameter files the entries may name (par=run.par, par=self.par).
  std::string file;
  for (size_t i = 1; i < lines.size(); ++i) file += lines[i] + "\n";
  satutil_fuzz::write_scratch("run.par", file);
  satutil_fuzz::write_scratch("self.par", "par=self.par\n");

  satutil_set_error_mode(SATUTIL_ERRORS_RETURN);
  satutil_clear_error();
  clo_list *list = nullptr;
  // survive only keeps file opens to the scratch files: in return mode
  // nothing may reach exit.
  const bool returned = satutil_fuzz::survive([&] {
    list = make_list();
    std::vector<char *> argv{const_cast<char *>("prog")};
    for (size_t i = 1; i < lines.size(); ++i) argv.push_back(lines[i].data());
    if ((bits & 16) != 0) {
      clo_readArgs(list, static_cast<int>(argv.size()), argv.data());
      checked();
    } else {
      for (size_t i = 1; i < lines.size(); ++i) {
        clo_readString(list, lines[i].c_str(), source);
        checked();
      }
    }
    int count = 0;
    clo_getBool(list, "b");
    checked();
    clo_getInts(list, "i", &count);
    checked();
    clo_getInt(list, "n");
    checked();
    clo_getInt64(list, "l");
    checked();
    clo_getFloats(list, "f", &count);
    checked();
    clo_getDouble(list, "d");
    checked();
    clo_getString(list, "s");
    checked();
    clo_getStrings(list, "in", &count);
    checked();
    clo_getRawString(list, "in");
    checked();
    clo_getPositionString(list, 0);
    checked();
    clo_list *copy = clo_copyList(list);
    checked();
    if (copy != nullptr) clo_deleteList(copy);
    clo_writeParameterFile(list, satutil_fuzz::write_scratch("out.par", "").c_str());
    checked();
    clo_writeXmlFile(list, satutil_fuzz::write_scratch("out.xml", "").c_str());
    checked();
    clo_deleteList(list);
  });
  satutil_set_error_mode(SATUTIL_ERRORS_EXIT);
  if (!returned) std::abort();  // return mode ended the program
  return 0;
}
