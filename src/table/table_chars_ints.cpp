// The table unit's character and small integer helpers.
#include <satutil/table.h>

char ch_cap(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool ch_eqi(char c1, char c2) { return ch_cap(c1) == ch_cap(c2); }
int ch_to_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return c == ' ' ? 0 : -1;
}

int i4_log_10(int i) {
  // Compared on the side of i's own sign: the most negative integer has no
  // positive counterpart.
  static constexpr int kPowers[] = {10,      100,      1000,      10000,     100000,
                                    1000000, 10000000, 100000000, 1000000000};
  int digits = 0;
  for (int p : kPowers)
    if (i >= p || i <= -p) ++digits;
  return digits;
}

int i4_max(int i1, int i2) { return i1 > i2 ? i1 : i2; }
int i4_min(int i1, int i2) { return i1 < i2 ? i1 : i2; }
