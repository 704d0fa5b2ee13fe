/* A program's options: declared once, read from the command line and the
 * parameter files it names, read back typed. */
#include <satutil/clo.h>

#include <stdio.h>

int main(int argc, char *argv[]) {
  clo_setVersion2("clo_example", "1.0");
  clo_setHelpStr("Prints its input file's name count times.");

  /* The list starts with the built-in options: help, version, the dumps
   * and par (parameter files). */
  clo_list *list = clo_createList();
  clo_addOption(list, "ifile", CLO_DT_IFILE, NULL, "input file");
  clo_option *count = clo_addOption(list, "count", CLO_DT_INT, "1", "repetitions");
  clo_addOptionAlias(count, "n");
  clo_addOption(list, "scale", CLO_DT_DOUBLE, "0.5,2", "scale factors");

  /* Files named by par= are read first, then the command line again, so
   * the command line wins. A malformed value or an unknown key ends the
   * program here with a "-E- ..." line on stderr and status 1; help=1
   * prints the usage and ends it with status 0. */
  clo_readArgs(list, argc, argv);

  if (!clo_isSet(list, "ifile")) {
    clo_printUsage(list);
    clo_deleteList(list);
    return 1;
  }
  const char *ifile = clo_getString(list, "ifile"); /* the list's own text */
  int n = clo_getInt(list, "count");
  int scales;
  double *scale = clo_getDoubles(list, "scale", &scales);

  for (int i = 0; i < n; ++i) printf("%s\n", ifile);
  for (int i = 0; i < scales; ++i) printf("scale %d: %g\n", i, scale[i]);
  printf("count from: %s\n", clo_findOption(list, "count")->source);
  printf("scale from: %s\n", clo_findOption(list, "scale")->source);

  clo_deleteList(list);
  return 0;
}
