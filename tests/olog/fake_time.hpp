// A settable clock for the logger's time escape. The test executables link
// with -Wl,--wrap=time, so the library's time() calls come here.
#pragma once

#include <ctime>

namespace satutil_test {

// 2023-05-02T08:15:00 UTC.
constexpr time_t may_2_2023_0815 = 1683015300;

void set_fake_time(time_t now);
void use_real_time();

// TZ set to zone for the process, tzset() called.
void set_zone(const char *zone);

}  // namespace satutil_test
