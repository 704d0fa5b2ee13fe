// Resolution names, texts, metres and degrees.
#include <satutil/geo.h>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>
#include <string_view>

namespace {

// The length of the equator in metres: the one constant every conversion of
// this unit rests on.
constexpr double kEquatorMetres = 40075016.6856;
constexpr double kNotAResolution = -32767.0;

// Divide first, then multiply: the named resolutions below are defined as
// the results of exactly this order of operations.
constexpr double to_metres(double degrees) noexcept { return degrees / 360.0 * kEquatorMetres; }

struct NamedResolution {
  std::string_view name;
  double metres;
};

// Matched in this order; the metres are the fractions of a degree put
// through to_metres at compile time, which is bit for bit what
// degrees2resolution gives at run time.
// "90km" is ten cells of the "9km" grid, 10 * (1/12) degree: that product
// lies one unit in the last place below the double nearest 5/6, and the
// suite's published metres for "90km" are those of the product.
constexpr NamedResolution kNamed[] = {
    {"90km", to_metres(10 * (1.0 / 12.0))}, {"36km", to_metres(1.0 / 3.0)},
    {"18km", to_metres(1.0 / 6.0)},         {"9km", to_metres(1.0 / 12.0)},
    {"4km", to_metres(1.0 / 24.0)},         {"2km", to_metres(1.0 / 48.0)},
    {"1km", to_metres(1.0 / 96.0)},         {"hkm", to_metres(1.0 / 192.0)},
    {"qkm", to_metres(1.0 / 384.0)},        {"hqkm", to_metres(1.0 / 768.0)},
    {"hhkm", to_metres(1.0 / 1536.0)},      {"smi", to_metres(360.0 / 4096.0)},
    {"smi4", to_metres(360.0 / 8192.0)},    {"land", to_metres(1.0 / 24.0)},
    {"thirddeg", to_metres(1.0 / 3.0)},
};

// The number in front of a unit, read as atof reads it (the longest leading
// part that forms a number, 0 when there is none). The copy gives strtod
// a terminated text that ends where the unit begins.
double leading_number(const std::string &text, size_t unit_length) {
  const std::string number = text.substr(0, text.size() - unit_length);
  return std::strtod(number.c_str(), nullptr);
}

// Room for "%f" of the largest double (309 digits and ".000000") and a unit.
constexpr size_t kResolutionTextSize = 330;

// Writes the text of a resolution into buffer; never fails.
void format_resolution(double resolution, char (&buffer)[kResolutionTextSize]) noexcept {
  if (!(resolution > 0)) {
    std::snprintf(buffer, sizeof buffer, "Unknown");
    return;
  }
  const char *unit = " m";
  if (resolution > 1000) {
    resolution /= 1000;
    unit = " km";
  }
  std::snprintf(buffer, sizeof buffer, "%f%s", resolution, unit);
}

}  // namespace

extern "C" double resolution2degrees(double resolution) {
  return resolution / kEquatorMetres * 360.0;
}

extern "C" double degrees2resolution(double degrees) { return to_metres(degrees); }

bool is_digits(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double string2resolution(std::string text) {
  // The classic locale keeps the result independent of the program's global
  // locale: white space is that of the POSIX locale, and only ASCII letters
  // change case (no single-byte locale can turn a byte into a unit letter).
  const std::locale &posix = std::locale::classic();
  boost::algorithm::trim(text, posix);
  boost::algorithm::to_lower(text, posix);
  text.erase(std::remove_if(text.begin(), text.end(), boost::algorithm::is_space(posix)),
             text.end());

  for (const auto &named : kNamed)
    if (text == named.name) return named.metres;

  if (boost::algorithm::ends_with(text, "km")) return leading_number(text, 2) * 1000;
  if (boost::algorithm::ends_with(text, "m")) return leading_number(text, 1);
  if (boost::algorithm::ends_with(text, "deg")) return degrees2resolution(leading_number(text, 3));
  if (is_digits(text)) return std::strtod(text.c_str(), nullptr);
  return kNotAResolution;
}

extern "C" double str2resolution(const char *text) {
  try {
    return string2resolution(text);
  } catch (...) {  // memory for the working copy
    return kNotAResolution;
  }
}

std::string resolution2string(double resolution) {
  char buffer[kResolutionTextSize];
  format_resolution(resolution, buffer);
  return buffer;
}

extern "C" const char *resolution2str(double resolution) {
  // One text per thread: a caller's text stays valid until its own next
  // call, whatever other threads convert meanwhile.
  static thread_local char stringRes[kResolutionTextSize];
  format_resolution(resolution, stringRes);
  return stringRes;
}
