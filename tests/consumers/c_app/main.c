#include <satutil/satutil.h>

#include <stdio.h>
#include <string.h>

int main(void) {
  char text[] = "  Hello  ";
  trimBlanks(text);
  if (strcmp(upcase(text), "HELLO") != 0) return 1;
  if (endianess() != 1) return 2;
  printf("c_app: %s\n", text);
  return 0;
}
