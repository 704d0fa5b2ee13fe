/* A first program: one option, read from the command line (or from a
 * parameter file named by par=), turned into metres and degrees. */
#include <satutil/satutil.h>

#include <stdio.h>

int main(int argc, char *argv[]) {
  clo_setVersion2("first_program", "1.0");
  clo_list *options = clo_createList();
  clo_addOption(options, "resolution", CLO_DT_STRING, "1km",
                "grid resolution: a suite name (1km, qkm, ...) or a number with its unit");
  clo_readArgs(options, argc, argv); /* help=1 prints the usage and ends the program */

  const char *text = clo_getString(options, "resolution");
  double metres = str2resolution(text);
  if (metres == -32767) { /* no resolution */
    olog_error(NULL, "first_program: '%s' is no resolution\n", text);
    clo_deleteList(options);
    return 1;
  }
  printf("%s is %s, %.6f degrees\n", text, resolution2str(metres), resolution2degrees(metres));
  clo_deleteList(options);
  return 0;
}
