/* satutil-swap-dump FILE: writes a few 32-bit values in big-endian order to FILE,
 * reads them back in that order and prints them with the file's size. */
#include <satutil/util.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char usage[] = "usage: satutil-swap-dump FILE\n";

int main(int argc, char **argv) {
  if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
    fputs(usage, stdout);
    fputs(
        "Writes four 32-bit integers in big-endian order to FILE, reads them back\n"
        "and prints them with the size of FILE.\n"
        "  -h, --help  print this help and exit\n",
        stdout);
    return 0;
  }
  /* Run without a file it writes nothing: no file appears where it was tried. */
  if (argc != 2 || argv[1][0] == '-') {
    fputs(usage, stderr);
    return 2;
  }
  const char *path = argv[1];
  const int32_t values[4] = {1, 256, 65536, -2};
  const int big_endian = 0;

  FILE *out = fopen(path, "wb");
  if (out == NULL) {
    fprintf(stderr, "satutil-swap-dump: cannot write %s\n", path);
    return 1;
  }
  size_t written = fwrite_swap(big_endian, values, sizeof values[0], 4, out);
  /* The values reach the file at the close: a full disk shows there. */
  if (fclose(out) != 0 || written != 4) {
    fprintf(stderr, "satutil-swap-dump: could not write %s\n", path);
    return 1;
  }

  int32_t back[4] = {0};
  FILE *in = fopen(path, "rb");
  if (in == NULL) {
    fprintf(stderr, "satutil-swap-dump: cannot read %s\n", path);
    return 1;
  }
  size_t read = fread_swap(big_endian, back, sizeof back[0], 4, in);
  fclose(in);

  printf("host byte order code: %d\n", (int)endianess());
  printf("wrote %zu values, %d bytes, read %zu back:", written, (int)filesize(path), read);
  for (int i = 0; i < 4; ++i) printf(" %d", (int)back[i]);
  printf("\n");
  return 0;
}
