// The standard number text and blank trimming.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "numtext.h"

namespace {

// The expected text reserves its first position for the sign: a blank for zero and positive
// values, a minus for negative ones. So 10 gives three characters and -32768 gives six.
struct IntegerTextCase {
  std::int16_t value;
  const char* text;
};

TEST(IntegerText, SignPositionThenDigits) {
  const IntegerTextCase cases[] = {
      {1, " 1"}, {-1, "-1"}, {0, " 0"}, {10, " 10"}, {-32768, "-32768"}, {32767, " 32767"},
  };
  for (const IntegerTextCase& c : cases) {
    // All rows share one test and a failed EXPECT lets the loop go on, so the value is added to
    // tell which row failed.
    EXPECT_EQ(numberToText(c.value), c.text) << c.value;
  }
}

// The name serves twice: turned into the test's name by caseName, and as the label of a failure in
// the length test below.
struct DoubleTextCase {
  const char* name;
  double value;
  const char* text;
};

// Digits are rounded to 16 from the stored double, not the ideal fraction: 2.0 / 3.0 is stored
// just below two thirds, so it ends in 6. Fixed form holds while the digits fit 16 places on
// either side of the point. 1E-16 needs 16 decimals and stays fixed, 1.5E-16 would need 17 and
// takes the D form; likewise 1E15 against 1E16.
const DoubleTextCase kDoubleCases[] = {
    {"one", 1.0, " 1"},
    {"minus one", -1.0, "-1"},
    {"zero", 0.0, " 0"},
    {"negative zero", -0.0, " 0"},
    {"2.5", 2.5, " 2.5"},
    {"minus two", -2.0, "-2"},
    {"hundred", 100.0, " 100"},
    {"1234.5", 1234.5, " 1234.5"},
    {"half, no zero before the point", 0.5, " .5"},
    {"minus a quarter", -0.25, "-.25"},
    {"0.1", 0.1, " .1"},
    {"0.1 + 0.2", 0.1 + 0.2, " .3"},
    {"next above one", 1.0000000000000002, " 1"},
    {"one third", 1.0 / 3.0, " .3333333333333333"},
    {"two thirds", 2.0 / 3.0, " .6666666666666666"},
    {"one seventh", 1.0 / 7.0, " .1428571428571428"},
    {"one thirtieth, 16th digit at the 17th place", 1.0 / 30.0, " 3.333333333333333D-02"},
    {"0.0123", 0.0123, " .0123"},
    {"1E-5", 1e-5, " .00001"},
    {"1E-16, smallest power in fixed form", 1e-16, " .0000000000000001"},
    {"1E-17", 1e-17, " 1D-17"},
    {"1.5E-16", 1.5e-16, " 1.5D-16"},
    {"-3.5E-20", -3.5e-20, "-3.5D-20"},
    {"123456789012345.6", 123456789012345.6, " 123456789012345.6"},
    {"1E15, largest power in fixed form", 1e15, " 1000000000000000"},
    {"1E16", 1e16, " 1D+16"},
    {"1E17", 1e17, " 1D+17"},
    {"123456789012345678", 123456789012345678.0, " 1.234567890123457D+17"},
    {"1E100", 1e100, " 1D+100"},
    {"1E-100", 1e-100, " 1D-100"},
    {"largest double", std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
    {"most negative double", -std::numeric_limits<double>::max(), "-1.797693134862316D+308"},
    {"16 digits before the point", 1234567890123456.0, " 1234567890123456"},
    {"longest fixed text", -0.1234567890123456, "-.1234567890123456"},
    {"exponent below ten", 1.25e-17, " 1.25D-17"},
    {"exponent form with 16 digits", -1.234567890123456e-300, "-1.234567890123456D-300"},
    {"whole number with trailing zeros", 4500.0, " 4500"},
    {"fixed form one digit before the point", 9.999999999999998, " 9.999999999999998"},
};

class DoubleText : public ::testing::TestWithParam<DoubleTextCase> {};

TEST_P(DoubleText, LaysOutTheDigits) {
  EXPECT_EQ(numberToText(GetParam().value), GetParam().text);
}

// GoogleTest accepts only letters, digits and underscores here and wants distinct names, so rows
// must still differ after the replacement: "1E17" stays, "1E-17" becomes "1E_17".
std::string caseName(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    // isalnum is undefined for negative values other than EOF, which a plain char can hold, hence
    // the cast.
    s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, DoubleText, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& testInfo) { return caseName(testInfo.param.name); });

// A plain TEST can share the name because the parameterised suite is registered as
// Table/DoubleText.
TEST(DoubleText, NeverHasTrailingBlanksAndStaysWithinItsLengths) {
  for (const DoubleTextCase& c : kDoubleCases) {
    const std::string text = numberToText(c.value);
    EXPECT_NE(text.back(), ' ') << c.name;
    const bool exponentForm = text.find('D') != std::string::npos;
    // Fixed: sign, point and 16 digits make 18. Exponent form: sign, 16 digits, point, D, exponent
    // sign and three exponent digits make 23.
    EXPECT_LE(text.size(), exponentForm ? 23u : 18u) << c.name;
  }
}

struct TrimCase {
  const char* text;
  bool leading;
  bool trailing;
  const char* trimmed;
};

// Inner blanks stay, and a text of blanks alone becomes empty whichever single side is chosen.
TEST(TrimBlanks, RemovesOnlyCharacter32OnTheChosenSides) {
  const TrimCase cases[] = {
      {"  a b  ", true, false, "a b  "},
      {"  a b  ", false, true, "  a b"},
      {"  a b  ", true, true, "a b"},
      {"  a b  ", false, false, "  a b  "},
      {"\ta\t", true, true, "\ta\t"},  // a tab is not a blank
      {"    ", true, true, ""},
      {"    ", true, false, ""},
      {"    ", false, true, ""},
      {"", true, true, ""},
      {" 1", true, true, "1"},
      {"-1", true, true, "-1"},
  };
  for (const TrimCase& c : cases) {
    // The flags print as 1 or 0, so a trailing 10 means leading only.
    EXPECT_EQ(trimBlanks(c.text, c.leading, c.trailing), c.trimmed)
        << '"' << c.text << "\" " << c.leading << c.trailing;
  }
}

TEST(TrimBlanks, TheProgramsUsesGiveTheTrimmedColumn) {
  // The braces make the argument a 16-bit integer; a bare 10 would be an int.
  EXPECT_EQ(trimBlanks(numberToText(std::int16_t{10}), true, false), "10");
  EXPECT_EQ(trimBlanks(numberToText(std::int16_t{-32768}), true, true), "-32768");
  EXPECT_EQ(trimBlanks(numberToText(-0.25), true, true), "-.25");
  EXPECT_EQ(trimBlanks(numberToText(0.5), true, true), ".5");
  EXPECT_EQ(trimBlanks(numberToText(-0.0), true, true), "0");
  EXPECT_EQ(trimBlanks(numberToText(1e16), true, true), "1D+16");
}

}  // namespace
