#include <satutil/clo.h>
