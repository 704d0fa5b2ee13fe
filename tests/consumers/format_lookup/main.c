/* Looks formats up in the table the library finds by itself: run without
 * MRDATAROOT, it reads the one installed with the library. */
#include <satutil/paths.h>

#include <stdio.h>

int main(void) {
  const char *name = getFileFormatName("h5");
  const char *extension = getFileFormatExtension("GeoTIFF");
  if (name == NULL || extension == NULL) return 1;
  printf("%s %s %d\n", name, extension, getFileFormatIndex("txt"));
  return 0;
}
