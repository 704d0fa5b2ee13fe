// Return mode under exhausted memory: every allocation of a clo session
// fails in turn; each run must end with the values right or an error stored,
// and nothing left allocated.
#include <satutil/argpar.h>
#include <satutil/clo.h>
#include <satutil/paths.h>
#include <satutil/util.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "alloc_faults.hpp"
#include "support.hpp"

namespace faults = satutil_test::faults;

namespace {

std::string par_path;

const char *session() {
  static char args[4][256];
  std::snprintf(args[0], sizeof args[0], "prog");
  std::snprintf(args[1], sizeof args[1], "par=%s", par_path.c_str());
  std::snprintf(args[2], sizeof args[2], "ratio=0.5");
  std::snprintf(args[3], sizeof args[3], "names=a,b,c");
  char *argv[] = {args[0], args[1], args[2], args[3], nullptr};
  satutil_set_error_mode(SATUTIL_ERRORS_RETURN);
  satutil_clear_error();
  faults::arm();
  bool ok = false;
  clo_list *list = clo_createList();
  if (list != nullptr) {
    clo_addOption(list, "count", CLO_DT_INT, "1", "how many");
    clo_addOption(list, "names", CLO_DT_STRING, nullptr, "which");
    clo_addOption(list, "ratio", CLO_DT_DOUBLE, "1.0", "how much");
    clo_addAlias(list, "count", "n");
    clo_readArgs(list, 4, argv);
    clo_list *copy = clo_copyList(list);
    if (copy != nullptr) clo_deleteList(copy);
    int n = 0;
    char **names = clo_getStrings(list, "names", &n);
    ok = clo_getInt(list, "count") == 3 && clo_getDouble(list, "ratio") == 0.5 && n == 3 &&
         names != nullptr && std::strcmp(names[2], "c") == 0;
    clo_deleteList(list);
  }
  faults::disarm();
  const bool stored = satutil_last_error() != nullptr || satutil_last_status() != 0;
  // A later call may have failed for what an earlier one could not do (an
  // option that was never added): the error stored is the last one.
  satutil_clear_error();
  satutil_set_error_mode(SATUTIL_ERRORS_EXIT);
  if (stored) return faults::kFailed;
  return ok ? nullptr : "wrong values and no error stored";
}

}  // namespace

TEST(ReturnModeFaults, CloSession) {
  satutil_test::ScratchDir dir;
  par_path = dir.write("options.par", "# options\ncount=3\nnames=x\n");
  const faults::Tally t = faults::sweep("clo session in return mode", session);
  faults::print_tally("clo session in return mode", t);
  EXPECT_GT(t.points, 0);
}

namespace {

const argpar_option rows[] = {{"a", 'a', nullptr, 0, "an item", 0}, {}};
int take(int key, char *, argpar_state *) { return key == 'a' ? 0 : ARGPAR_ERR_UNKNOWN; }
argpar parser = {rows, take, nullptr, "a parser", nullptr, nullptr, 0, nullptr};

// Help in return mode: the help text stored and ARGPAR_ERR_PRINTED, or the
// parse failed for memory (ARGPAR_ERR_NOMEM, or ARGPAR_ERR_PRINTED with
// status 1 and the message, or no text when even that could not be kept).
const char *help() {
  static char args[3][16];
  std::snprintf(args[0], sizeof args[0], "prog");
  std::snprintf(args[1], sizeof args[1], "a=1");
  std::snprintf(args[2], sizeof args[2], "help=1");
  char *argv[] = {args[0], args[1], args[2], nullptr};
  satutil_set_error_mode(SATUTIL_ERRORS_RETURN);
  satutil_clear_error();
  faults::arm();
  const int rc = argpar_parse_args(&parser, 3, argv, 0, nullptr, nullptr);
  argpar_clean(&parser);
  faults::disarm();
  const char *text = satutil_last_error();
  const bool helpKept = rc == ARGPAR_ERR_PRINTED && text != nullptr &&
                        std::strncmp(text, "Usage: ", 7) == 0 && satutil_last_status() == 0;
  const bool noMemory =
      rc == ARGPAR_ERR_NOMEM ||
      (rc == ARGPAR_ERR_PRINTED && satutil_last_status() == 1 &&
       (text == nullptr ||
        std::strcmp(text, "-E- argpar_parse_args: could not write to standard error\n") == 0));
  satutil_clear_error();
  satutil_set_error_mode(SATUTIL_ERRORS_EXIT);
  if (helpKept) return nullptr;
  return noMemory ? faults::kFailed : "neither the help kept nor a failure for memory";
}

}  // namespace

TEST(ReturnModeFaults, ArgparHelp) {
  argpar_ostream = nullptr;
  const faults::Tally t = faults::sweep("argpar help in return mode", help);
  faults::print_tally("argpar help in return mode", t);
  EXPECT_GT(t.points, 0);
  argpar_ostream = nullptr;
}
