/* clo_probe: an option list with every data type a ParamInfo document
 * describes (valid values, aliases, an option without help text, a help
 * line, program metadata, texts that are markup), for the tests of the
 * parameter form. It prints what it read, through the typed getters. */
#include <satutil/clo.h>

#include <stdio.h>

/* At file scope: help, version and the dumps end the program inside the
 * reader, and the list must still be reachable then. */
static clo_list *list;

static void print_strings(const char *key) {
  printf("%s=%s\n", key, clo_isSet(list, key) ? clo_getRawString(list, key) : "(unset)");
}

int main(int argc, char *argv[]) {
  clo_setVersion2("clo_probe", "1.0");
  clo_setEnablePositionOptions(1);
  clo_addXmlProgramMetadata("progName", "clo_probe");
  clo_addXmlProgramMetadata("summary",
                            "Probes <b class=\"injected\">every</b> option kind & "
                            "</script><script>window.pwned = 1</script>");
  clo_addXmlProgramMetadata("units", "\xc2\xb5m and ]]> stay as written");

  list = clo_createList();
  clo_option *flag = clo_addOption(list, "flag", CLO_DT_BOOLEAN, NULL, "a switch, off at first");
  clo_addOptionAlias(flag, "f");
  clo_addOptionAlias(flag, "switch");
  clo_addOption(list, "on_flag", CLO_DT_BOOLEAN, "yes", "a switch, on at first");
  clo_addOption(list, "count", CLO_DT_INT, "3", "how many times");
  clo_addOption(list, "counts", CLO_DT_INT, "1,2,3", "several counts");
  clo_addOption(list, "big", CLO_DT_INT64, "0x100000000", "a 64-bit number");
  clo_addOption(list, "ratio", CLO_DT_FLOAT, "0.5", "a single-precision number");
  clo_addOption(list, "scale", CLO_DT_DOUBLE, NULL, "a double-precision number");
  clo_addOption(list, "mode", CLO_DT_STRING, "fast",
                "processing mode\n"
                "    fast: fewer checks\n"
                "    exact: every check\n"
                "      and slower");
  clo_addOption(list, "label", CLO_DT_STRING, NULL,
                "a free text <img class=\"injected\" src=\"x\" onerror=\"window.pwned = 2\">");
  clo_addOption(list, "ifile", CLO_DT_IFILE, NULL, "input file");
  clo_addOption(list, "ofile", CLO_DT_OFILE, "out.txt", "output file");
  clo_addOption(list, "secret", CLO_DT_INT, "7", NULL);
  clo_addOption(list, "section", CLO_DT_HELPSTRING, NULL, "  Output options:");
  clo_readArgs(list, argc, argv);

  printf("flag=%d on_flag=%d\n", clo_getBool(list, "flag"), clo_getBool(list, "on_flag"));
  printf("count=%d\n", clo_getInt(list, "count"));
  int n = 0;
  const int *counts = clo_getInts(list, "counts", &n);
  printf("counts=");
  for (int i = 0; i < n; ++i) printf("%s%d", i ? "," : "", counts[i]);
  printf("\nbig=%lld\n", (long long)clo_getInt64(list, "big"));
  printf("ratio=%.9g\n", clo_getFloat(list, "ratio"));
  if (clo_isSet(list, "scale")) printf("scale=%.17g\n", clo_getDouble(list, "scale"));
  printf("secret=%d\n", clo_getInt(list, "secret"));
  print_strings("mode");
  print_strings("label");
  print_strings("ifile");
  print_strings("ofile");
  clo_deleteList(list);
  clo_clearXmlProgramMetadata();
  return 0;
}
