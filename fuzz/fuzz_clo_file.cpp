// Whole parameter files through clo_readFile, with extra options on so that
// unknown keys do not stop the run; the set values are written back with
// clo_writeParameterFile and must read back.
//
// Input: up to three files a.par, b.par and c.par, separated by NUL bytes;
// a.par is read. A par entry naming any other file (/dev/stdin, a FIFO) finds
// nothing to open (see fuzz_support.hpp), so includes reach only these three,
// cycles included.
#include <satutil/clo.h>

#include <cstdlib>
#include <string>

#include "clo/clo_private.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<std::string> files = satutil_fuzz::split(data, size, '\0');
  files.resize(3);
  const std::string a = satutil_fuzz::write_scratch("a.par", files[0]);
  satutil_fuzz::write_scratch("b.par", files[1]);
  satutil_fuzz::write_scratch("c.par", files[2]);
  const std::string written = satutil_fuzz::write_scratch("written.par", "");

  clo_setIgnoreKeyCase(1);
  clo_setEnablePositionOptions(0);
  clo_setEnableExtraOptions(1);
  clo_setEnableParOption(1);
  // Made in the same call that reads the file: when the file ends the
  // program, everything the call took goes with it, the half-set list too.
  clo_list *list = nullptr;
  bool whole = satutil_fuzz::survive([&] {
    list = clo_createList();
    clo_addOption(list, "n", CLO_DT_INT, "5", "a count");
    clo_addOption(list, "x", CLO_DT_DOUBLE, nullptr, "a value");
    clo_addOption(list, "flag", CLO_DT_BOOLEAN, nullptr, "a switch");
    clo_addOption(list, "names", CLO_DT_STRING, nullptr, "words");
    clo_readFile(list, a.c_str());
  });
  if (!whole) {
    satutil::clo::detail::forgetFilesBeingRead();
    satutil::clo::detail::forgetListIndexes();
    return 0;
  }
  if (satutil_fuzz::survive([&] { clo_writeParameterFile(list, written.c_str()); })) {
    // What the writer wrote, the reader reads back (every key is an extra
    // string option of the new list, so no value can be refused).
    clo_list *again = nullptr;
    if (!satutil_fuzz::survive([&] {
          again = clo_createList();
          clo_readFile(again, written.c_str());
        }))
      std::abort();
    clo_deleteList(again);
  }
  clo_deleteList(list);
  return 0;
}
