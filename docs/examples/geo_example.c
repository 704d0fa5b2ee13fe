/* Resolution texts to metres and back, and a geodesic distance. */
#include <satutil/geo.h>

#include <stdio.h>

int main(void) {
  const char *texts[] = {"1km", " QKM ", "4.5km", "250m", "0.25deg", "12", "fast"};
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
    double metres = str2resolution(texts[i]);
    if (metres == -32767) {
      printf("\"%s\": no resolution\n", texts[i]);
      continue;
    }
    /* resolution2str's text lives until this thread's next call */
    printf("\"%s\": %.4f m, %s, %.6f deg\n", texts[i], metres, resolution2str(metres),
           resolution2degrees(metres));
  }

  /* On the WGS 84 ellipsoid, latitudes and longitudes in degrees. */
  printf("one degree of the equator: %.4f m\n", vincenty_distance(0, 0, 0, 1));
  printf("(48.86, 2.35) to (40.71, -74.01): %.3f km\n",
         vincenty_distance(48.86, 2.35, 40.71, -74.01) / 1000);
  double bad = vincenty_distance(91, 0, 0, 0); /* latitude outside [-90, 90] */
  printf("latitude 91: %s\n", bad != bad ? "NaN" : "a number");
  return 0;
}
