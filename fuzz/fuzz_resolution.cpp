// Resolution texts: string2resolution against a model of its rules,
// str2resolution agreeing with it, and resolution2string and resolution2str
// writing the same text.
#include <satutil/geo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool ends_with(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

double leading(const std::string &text, size_t unit) {
  return std::strtod(text.substr(0, text.size() - unit).c_str(), nullptr);
}

// Lower case, no white space; a named resolution, a number with km, m or deg,
// or digits alone; -32767 for anything else.
double model(const std::string &text) {
  std::string t;
  for (char c : text)
    if (!is_space(c)) t += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  // "90km" is ten cells of 1/12 degree: its documented metres,
  // 92766.24232777777, are those of that product, not of 5/6.
  static const struct {
    const char *name;
    double degrees;
  } named[] = {{"90km", 10 * (1.0 / 12.0)}, {"36km", 1.0 / 3.0},    {"18km", 1.0 / 6.0},
               {"9km", 1.0 / 12.0},         {"4km", 1.0 / 24.0},    {"2km", 1.0 / 48.0},
               {"1km", 1.0 / 96.0},         {"hkm", 1.0 / 192.0},   {"qkm", 1.0 / 384.0},
               {"hqkm", 1.0 / 768.0},       {"hhkm", 1.0 / 1536.0}, {"smi", 360.0 / 4096.0},
               {"smi4", 360.0 / 8192.0},    {"land", 1.0 / 24.0},   {"thirddeg", 1.0 / 3.0}};
  for (const auto &n : named)
    if (t == n.name) return degrees2resolution(n.degrees);
  if (ends_with(t, "km")) return leading(t, 2) * 1000;
  if (ends_with(t, "m")) return leading(t, 1);
  if (ends_with(t, "deg")) return degrees2resolution(leading(t, 3));
  if (t.find_first_not_of("0123456789") == std::string::npos)
    return std::strtod(t.c_str(), nullptr);
  return -32767;
}

bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  double metres = string2resolution(text);
  if (!same(metres, model(text))) std::abort();
  if (text.find('\0') == std::string::npos && !same(metres, str2resolution(text.c_str())))
    std::abort();
  std::string written = resolution2string(metres);
  if (std::strcmp(resolution2str(metres), written.c_str()) != 0) std::abort();
  is_digits(text);
  resolution2degrees(metres);
  return 0;
}
