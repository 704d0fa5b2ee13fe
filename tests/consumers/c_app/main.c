#include <satutil/satutil.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  char text[] = "  Hello  ";
  trimBlanks(text);
  if (strcmp(upcase(text), "HELLO") != 0) return 1;
  if (endianess() != 1) return 2;
  /* Antipodes: the distance comes from GeographicLib, which a static link
     must bring in. */
  double d = vincenty_distance(0, 0, 0, 180);
  if (!(d > 20003931.4576 && d < 20003931.4596)) return 3;
  printf("c_app: %s\n", text);
  return 0;
}
