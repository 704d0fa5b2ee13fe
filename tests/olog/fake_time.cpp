/*
 * Answers time() from the real clock until a fixed value is set, which then stands still until
 * changed or dropped.
 */
#include "fake_time.hpp"

#include <cstdlib>

extern "C" time_t __real_time(time_t *result);

namespace {
bool fake = false;
time_t fake_now = 0;
}  // namespace

extern "C" time_t __wrap_time(time_t *result) {
  if (!fake) return __real_time(result);
  if (result != nullptr) *result = fake_now;
  return fake_now;
}

namespace satutil_test {
void set_fake_time(time_t now) {
  fake = true;
  fake_now = now;
}
void use_real_time() { fake = false; }
void set_zone(const char *zone) {
  setenv("TZ", zone, 1);
  // localtime_r need not reread TZ by itself, so the new zone is loaded here.
  tzset();
}
}  // namespace satutil_test
