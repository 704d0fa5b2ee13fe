#include <satutil/satutil.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main() {
  char *copy = trimBlanksDup("\t value \n");
  std::string text = copy;
  std::free(copy);
  if (text != "value" || !isValidInt("-42")) return 1;
  std::cout << "cxx_app: " << text << "\n";
  return 0;
}
