/*
 * Checks how resolution texts become metres, how metres and degrees convert into each other, and
 * how metres are written back as text. Parsing and formatting each have a std::string form and a C
 * string form, and the tables run their rows through both, so the two must agree. Named sizes and
 * failure values are compared exactly.
 */
#include <satutil/geo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The metres of the named resolutions, as published with the names.
constexpr double k1km = 1159.578029097222;
constexpr double k4km = 4638.312116388888;
// 32 times k1km, not 36: the name is a label, and the size is not 36000 m.
constexpr double k36km = 37106.496931111105;

}  // namespace

TEST(Resolution, NamesAreExactToTheLastBit) {
  const struct {
    const char *name;
    double metres;
  } names[] = {
      {"90km", 92766.24232777777},
      {"36km", k36km},
      {"18km", 18553.248465555553},
      {"9km", 9276.624232777776},
      {"4km", k4km},
      {"2km", 2319.156058194444},
      {"1km", k1km},
      {"hkm", 579.789014548611},
      {"qkm", 289.8945072743055},
      {"hqkm", 144.94725363715276},
      {"hhkm", 72.47362681857638},
      {"smi", 9783.939620507812},
      {"smi4", 4891.969810253906},
      {"land", k4km},
      {"thirddeg", k36km},
  };
  for (const auto &n : names) {
    EXPECT_EQ(string2resolution(n.name), n.metres) << n.name;
    EXPECT_EQ(str2resolution(n.name), n.metres) << n.name;
  }
  EXPECT_EQ(degrees2resolution(1.0 / 96), k1km);
}

TEST(Resolution, TextsNormaliseAndReadTheirUnits) {
  // A name is matched before a number is read: " 1 KM " becomes "1km" and gives 1159.578..., while
  // "1.0km" is no name and gives 1000. A number without a unit counts as metres when it is all
  // digits, so "500" is read and "12.5" is refused.
  const struct {
    const char *text;
    double metres;
  } cases[] = {
      // Normalisation: trimmed, lower case, inner white space removed.
      {" 1 KM ", k1km},
      {"HKM", 579.789014548611},
      {"Land", k4km},
      {"\tQ\nk\vM\f\r", 289.8945072743055},
      // A number with a unit means exactly what it says.
      {"1.0km", 1000},
      {"3km", 3000},
      {"500", 500},
      {"500m", 500},
      {"0.5km", 500},
      {"12.5m", 12.5},
      {"4.5 KM", 4500},
      // A unit without a readable number, and the empty text (all digits).
      {"km", 0},
      {"m", 0},
      {"deg", 0},
      {"", 0},
      {" \t ", 0},
      {"xkm", 0},
      // No resolution.
      {"12.5", -32767},
      {"abc", -32767},
      {"4 k m x", -32767},
      {"-5", -32767},
      {"1 km!", -32767},
      // Bytes above 127 are never white space, whatever the locale.
      {"1km\xa0", -32767},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(string2resolution(c.text), c.metres) << "[" << c.text << "]";
    EXPECT_EQ(str2resolution(c.text), c.metres) << "[" << c.text << "]";
  }
  // 40075016.6856 / 360 and 0.25 of it, worked by hand.
  EXPECT_DOUBLE_EQ(string2resolution("1deg"), 111319.49079333333);
  EXPECT_DOUBLE_EQ(string2resolution("0.25DEG"), 27829.872698333333);
}

TEST(Resolution, DegreesAndMetres) {
  EXPECT_EQ(resolution2degrees(degrees2resolution(1)), 1.0);
  EXPECT_DOUBLE_EQ(resolution2degrees(111319.49079333333), 1.0);
  EXPECT_DOUBLE_EQ(degrees2resolution(360), 40075016.6856);
}

TEST(Resolution, IsDigits) {
  EXPECT_TRUE(is_digits(""));
  EXPECT_TRUE(is_digits("0123456789"));
  for (const char *text : {"12a", "-1", "+1", " 1", "1.0", "\xd9\xa1"})
    EXPECT_FALSE(is_digits(text)) << text;
  // The explicit length 3 keeps the zero byte inside the string, so a check that stopped at it
  // would see "1" and pass. The literal is split because "\02" would be read as one octal escape.
  EXPECT_FALSE(
      is_digits(std::string("1\0"
                            "2",
                            3)));
}

TEST(Resolution, WrittenWithUnits) {
  // The switch to kilometres comes just above 1000: 1000 itself stays in metres, and 1000.0000001
  // becomes "1.000000 km".
  const struct {
    double metres;
    const char *text;
  } cases[] = {
      {500, "500.000000 m"}, {1000, "1000.000000 m"}, {1000.0000001, "1.000000 km"},
      {k1km, "1.159578 km"}, {0.5, "0.500000 m"},     {0, "Unknown"},
      {-5, "Unknown"},       {NAN, "Unknown"},        {-INFINITY, "Unknown"},
      {INFINITY, "inf km"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(resolution2string(c.metres), c.text) << c.metres;
    EXPECT_STREQ(resolution2str(c.metres), c.text) << c.metres;
  }
  // The widest text there is fits the static buffer whole.
  const std::string widest = resolution2string(1.7976931348623157e308);
  // Divided by 1000 the value is about 1.8e305: 306 digits, then 7 for the point and six decimals,
  // then 3 for " km".
  EXPECT_EQ(widest.size(), 306 + 7 + 3);
  EXPECT_EQ(resolution2str(1.7976931348623157e308), widest);
}

TEST(Resolution, StaticBufferIsRefilledByEachCall) {
  const char *first = resolution2str(500);
  EXPECT_STREQ(first, "500.000000 m");
  const char *second = resolution2str(k4km);
  // Compares addresses, not texts: after the second call, first reads "4.638312 km" too, so a
  // caller must copy a result it wants to keep.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "4.638312 km");
}
