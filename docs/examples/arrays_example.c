/* A three-dimensional array in one block. */
#include <satutil/arrays.h>

#include <stdio.h>

int main(void) {
  /* 2 planes of 3 rows of 4 floats; null after a "-E- ..." line on stderr */
  float ***grid = allocate3d_float(2, 3, 4);
  if (grid == NULL) return 1;
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) grid[k][j][i] = (float)(100 * k + 10 * j + i);

  /* The elements are one block in row-major order, last subscript fastest:
   * &grid[0][0][0] is the whole array, ready for fwrite. */
  const float *block = grid[0][0];
  printf("grid[1][2][3] = %g = block[%d]\n", grid[1][2][3], (1 * 3 + 2) * 4 + 3);
  printf("block[12] = %g (the first element of plane 1)\n", block[12]);
  free3d_float(grid);
  return 0;
}
