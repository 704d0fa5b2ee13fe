/* File names with data roots, splitting texts, and the file-format table.
 * Run with MRDATAROOT set to the folder that holds common/file_formats.txt
 * (unset, the table installed with the library is used). */
#include <satutil/paths.h>

#include <stdio.h>
#include <stdlib.h>

int main(void) {
  /* $NAME references expanded, "." and ".." resolved, then the data root
   * written back as a reference. */
  char path[SATUTIL_FILE_NAME_SIZE];
  parse_file_name("$MRDATAROOT/tracks/../common/./file_formats.txt", path);
  char *short_form = replace_mrroots(path);
  if (short_form == NULL) return 1;
  printf("%s\n", short_form);
  free(short_form);

  char *parts[4];
  int count = zs_strparts("hdf,h5,,nc", ",", 4, parts);
  for (int i = 0; i < count; ++i) {
    printf("part %d: \"%s\"\n", i, parts[i]);
    free(parts[i]);
  }

  /* The first lookup loads the table; a format is found by its number, its
   * name or its extension, ignoring case. */
  const char *keys[] = {"hdf", "HDF5", "none"};
  for (int i = 0; i < 3; ++i) {
    const char *name = getFileFormatName(keys[i]); /* the table's own text */
    if (name == NULL)
      printf("%s: no such format\n", keys[i]);
    else
      printf("%s: format %d, %s, .%s\n", keys[i], getFileFormatIndex(keys[i]), name,
             getFileFormatExtension(keys[i]));
  }
  return 0;
}
