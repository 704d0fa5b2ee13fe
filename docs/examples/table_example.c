/* Writing and reading a numeric table file, and interpolating in it. */
#include <satutil/table.h>

#include <stdio.h>

int main(void) {
  /* The writers take each line's values together: value i of line j at
   * j*m + i. */
  const double lines[] = {0, 10, 1, 20, 2, 40}; /* three lines of two values */
  if (table_write_r8("track.txt", 2, 3, lines) != 0) return 1;

  /* The readers give each file column together: column i of line j at
   * i*rows + j. */
  int m, rows;
  double *t = table_read_r8_all("track.txt", &m, &rows);
  if (t == NULL) return 1;
  printf("%d columns, %d rows\n", m, rows);
  for (int j = 0; j < rows; ++j) printf("x=%g y=%g\n", t[0 * rows + j], t[1 * rows + j]);

  /* Linear interpolation, single precision. */
  float x[3], y[3], q[] = {0.5f, 1.5f, 3.0f}, out[3];
  for (int j = 0; j < rows; ++j) {
    x[j] = (float)t[j];
    y[j] = (float)t[rows + j];
  }
  lspline(x, y, rows, q, out, 3);
  for (int i = 0; i < 3; ++i) printf("y(%g) = %g\n", q[i], out[i]);
  table_free_r8(t);
  remove("track.txt");
  return 0;
}
