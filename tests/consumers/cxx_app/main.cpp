#include <satutil/satutil.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>

int main() {
  char *copy = trimBlanksDup("\t value \n");
  std::string text = copy;
  std::free(copy);
  if (text != "value" || !isValidInt("-42")) return 1;
  // Antipodes: the distance comes from GeographicLib, which a static link
  // must bring in.
  if (std::fabs(vincenty_distance(0, 0, 0, 180) - 20003931.4586) > 1e-3) return 2;
  std::cout << "cxx_app: " << text << "\n";
  return 0;
}
