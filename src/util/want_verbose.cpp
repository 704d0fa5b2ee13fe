// The program's verbosity switch: the library only defines it.
#include <satutil/util.h>

int want_verbose = 1;
