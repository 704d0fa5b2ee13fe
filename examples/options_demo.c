/* satutil-options-demo: reads its options from the command line and the parameter
 * files named there, and prints what it got.
 *
 *   satutil-options-demo ifile=in.dat count=3 scale=0.5,2 verbose
 *   satutil-options-demo par=run.par count=4        (count=4 wins over the file)
 *   satutil-options-demo help
 *   satutil-options-demo dump_options_paramfile=out.par
 *   satutil-options-demo dump_options_xmlfile=out.xml
 */
#include <satutil/clo.h>

#include <stdio.h>

int main(int argc, char *argv[]) {
  clo_setVersion2("satutil-options-demo", "1.0");
  clo_setHelpStr("Usage: satutil-options-demo [par=file] [key=value ...]");

  clo_list *list = clo_createList();
  clo_addOption(list, "ifile", CLO_DT_IFILE, NULL, "input file");
  clo_option *count = clo_addOption(list, "count", CLO_DT_INT, "1", "how many times to run");
  clo_addOptionAlias(count, "n");
  clo_addOption(list, "scale", CLO_DT_DOUBLE, "1.0", "scale factors, one or more");
  clo_addOption(list, "mode", CLO_DT_STRING, "fast",
                "processing mode\n        fast: fewer checks\n        exact: every check");
  clo_addOption(list, "verbose", CLO_DT_BOOLEAN, NULL, "print more");

  /* Help, version and the dump options print and end the program here. */
  clo_readArgs(list, argc, argv);

  int numScales = 0;
  const double *scales = clo_getDoubles(list, "scale", &numScales);
  printf("ifile=%s\n", clo_isSet(list, "ifile") ? clo_getString(list, "ifile") : "(none)");
  printf("count=%d (from %s)\n", clo_getInt(list, "count"), clo_findOption(list, "count")->source);
  printf("mode=%s verbose=%d\n", clo_getString(list, "mode"), clo_getBool(list, "verbose"));
  for (int i = 0; i < numScales; ++i) printf("scale[%d]=%g\n", i, scales[i]);

  clo_deleteList(list);
  return 0;
}
