/* satutil-swap-dump: writes a few 32-bit values in big-endian order to a file, reads
 * them back in that order and prints them with the file's size. */
#include <satutil/util.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "usage: satutil-swap-dump [FILE]\n");
    return 2;
  }
  const char *path = argc > 1 ? argv[1] : "swap_dump.bin";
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
