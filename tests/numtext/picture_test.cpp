// Picture formatting: field texts, whole root-table rows, the start-over of the template, the
// field kinds the program never fills and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "failures.h"
#include "numtext.h"

namespace {

class PictureTest : public ::testing::Test {
 protected:
  static std::string format(std::string_view picture, std::vector<PictureItem> items) {
    return formatPicture(picture, items);
  }

  static int errorOf(std::string_view picture, std::vector<PictureItem> items) {
    try {
      formatPicture(picture, items);
    } catch (const RunError& error) {
      return error.number;
    }
    return 0;
  }
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct FieldCase {
  double value;
  std::string text;
};

TEST_F(PictureTest, TenPositionFieldWithSixDecimals) {
  const FieldCase cases[] = {
      {2.0, blanks(9) + "2.000000"},
      {-0.5, blanks(8) + "-0.500000"},
      {0.0, blanks(9) + "0.000000"},
      {-0.0, blanks(9) + "0.000000"},
      {-1e-12, blanks(8) + "-0.000000"},
      {0.5, blanks(9) + "0.500000"},
      {12345.678901234, blanks(5) + "12345.678901"},
      {0.1234565, blanks(9) + "0.123457"},  // rounded on the 16 digits, not the double below
      {5e-7, blanks(9) + "0.000001"},
      {999999999.9999996, "1000000000.000000"},
      {-999999999.9999996, "%-1000000000.000000"},
      {1e12, "%1000000000000.000000"},
      {1e13, "%10000000000000.000000"},  // four too wide: still the fixed form
      {1e14, "% 100000000.000000D+06"},  // five too wide: the exponent form
      {-1e15, "%-100000000.000000D+07"},
      {1e111, "% 100000000.000000D+%3"},
      {-1e-300, blanks(8) + "-0.000000"},
      {std::numeric_limits<double>::max(), "% 179769313.486232D+%0"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(format(kRealPartField, {c.value}), c.text) << c.value;
  }
}

TEST_F(PictureTest, NinePositionFieldWithSixDecimals) {
  const FieldCase cases[] = {
      {1.3228756555322954, blanks(8) + "1.322876"},
      {-1.3228756555322954, blanks(7) + "-1.322876"},
      {0.0, blanks(8) + "0.000000"},
      {4e-7, blanks(8) + "0.000000"},
      {-6e-7, blanks(7) + "-0.000001"},
      {123456789.5, "123456789.500000"},
      {-123456789.5, "%-123456789.500000"},
      {-99999999.9999996, "%-100000000.000000"},
      {-4e-7, blanks(7) + "-0.000000"},  // the sign is taken before rounding
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(format(kImagPartField, {c.value}), c.text) << c.value;
  }
}

TEST_F(PictureTest, SignTakesTheLastFreePositionBeforeTheGrantedZero) {
  EXPECT_EQ(format("#.#", {-0.5}), "-.5");
  EXPECT_EQ(format("#.#", {0.5}), "0.5");
  EXPECT_EQ(format("##.#", {-0.5}), "-0.5");
  EXPECT_EQ(format(".##", {0.25}), ".25");
}

TEST_F(PictureTest, IntegerFieldShowsRootNumbers) {
  EXPECT_EQ(format("x0##", {std::int16_t{1}}), "x0 1");
  EXPECT_EQ(format("x0##", {std::int16_t{9}}), "x0 9");
  EXPECT_EQ(format("x0##", {std::int16_t{10}}), "x010");
  EXPECT_EQ(format("x0##", {std::int16_t{0}}), "x0 0");
  EXPECT_EQ(format("x0##", {std::int16_t{-5}}), "x0-5");
  EXPECT_EQ(format("x0##", {std::int16_t{100}}), "x0%100");
  EXPECT_EQ(format("##", {std::int16_t{-32768}}), "%-32768");  // four too wide
  EXPECT_EQ(format("##.#", {std::int16_t{-32768}}), "%-32768.0");
  EXPECT_EQ(format("#", {std::int16_t{-32768}}), "%-3E+04");  // an integer's exponent letter is E
}

TEST_F(PictureTest, RootTableRows) {
  struct RowCase {
    std::int16_t number;
    double real;
    double imaginary;
    const char* row;
  };
  const RowCase rows[] = {
      {1, 2.0, 0.0, "    x0 1                          2.000000               0.000000 * i"},
      {2, -0.5, 1.3228756555322954,
       "    x0 2                         -0.500000               1.322876 * i"},
      {3, -0.5, -1.3228756555322954,
       "    x0 3                         -0.500000              -1.322876 * i"},
      {10, 1e12, -1e-12,
       "    x010                 %1000000000000.000000              -0.000000 * i"},
  };
  for (const RowCase& r : rows) {
    const std::string text = format(kRootRowPicture, {r.number, r.real, r.imaginary});
    EXPECT_EQ(text, r.row);  // no line end
  }
  EXPECT_EQ(format(kRootRowPicture, {std::int16_t{1}, 2.0, 0.0}).size(), 69u);
}

TEST_F(PictureTest, MoreItemsThanFieldsStartTheTemplateOver) {
  EXPECT_EQ(format("<##>", {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}), "< 1>< 2>< 3>");
  EXPECT_EQ(format("a##b##c", {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}),
            "a 1b 2ca 3b");
}

TEST_F(PictureTest, FewerItemsThanFieldsEndBeforeTheFirstFieldWithoutAnItem) {
  EXPECT_EQ(format("a##b##c", {std::int16_t{1}}), "a 1b");
  EXPECT_EQ(format(kRootRowPicture, {std::int16_t{3}, 2.0}),
            "    x0 3                          2.000000       ");
}

TEST_F(PictureTest, LiteralsAndEscapes) {
  EXPECT_EQ(format("_##=##", {std::int16_t{7}}), "#7=");            // escaped #, then a 1-position field
  EXPECT_EQ(format("__##", {std::int16_t{7}}), "_ 7");              // escaped _
  EXPECT_EQ(format("##_!", {std::int16_t{7}}), " 7!");              // escaped text field
  EXPECT_EQ(format("* $ ##", {std::int16_t{7}}), "* $  7");         // single * and $
  EXPECT_EQ(format("a. ##.", {std::int16_t{7}}), "a.  7.");         // . not before #; ##. has a point
  EXPECT_EQ(format("+ ##", {std::int16_t{7}}), "+  7");             // + not before a field
  EXPECT_EQ(format("\\ x\\ ##", {std::int16_t{7}}), "\\ x\\  7");   // backslashes with a non-blank
  EXPECT_EQ(format("##_", {std::int16_t{7}}), " 7_");               // _ as the last character
}

// The kinds the program never fills are still fields: the output ends right before one that gets
// no item, where its characters as literals would have been written; an item for one is error 5.
TEST_F(PictureTest, FlaggedNumericFieldsAreRecognisedAndNotFilled) {
  const char* flagged[] = {"#,###,###.##", "**##.##", "$$##.##", "**$##.##", "+##.##",    "##.##-",
                           "##.##+",       "##.##^^^^", "##.##^^^^^", "###^^^^", "##.##^^^^-", "+##.##^^^^",
                           "**#",          "+#.#"};
  for (const char* picture : flagged) {
    EXPECT_EQ(format(std::string("##=") + picture, {std::int16_t{7}}), " 7=") << picture;
    EXPECT_EQ(errorOf(picture, {3.25}), kIllegalFunctionCall) << picture;
    EXPECT_EQ(errorOf(picture, {std::int16_t{-1234}}), kIllegalFunctionCall) << picture;
  }
  // The positions they add count towards the longest field: ** two, **$ three, a leading + one,
  // commas one each.
  EXPECT_EQ(format("##=**" + std::string(22, '#'), {std::int16_t{7}}), " 7=");
  EXPECT_EQ(errorOf("##=**" + std::string(23, '#'), {std::int16_t{7}}), kIllegalFunctionCall);
  EXPECT_EQ(format("##=**$" + std::string(21, '#'), {std::int16_t{7}}), " 7=");
  EXPECT_EQ(errorOf("##=**$" + std::string(22, '#'), {std::int16_t{7}}), kIllegalFunctionCall);
  EXPECT_EQ(format("##=+" + std::string(23, '#'), {std::int16_t{7}}), " 7=");
  EXPECT_EQ(errorOf("##=+" + std::string(24, '#'), {std::int16_t{7}}), kIllegalFunctionCall);
  EXPECT_EQ(format("##=#" + std::string(23, ','), {std::int16_t{7}}), " 7=");
  EXPECT_EQ(errorOf("##=#" + std::string(24, ','), {std::int16_t{7}}), kIllegalFunctionCall);
  // A comma before any position, a lone * or $ and a + before no field stay literals.
  EXPECT_EQ(format(",## * $ + ##", {std::int16_t{1}, std::int16_t{2}}), ", 1 * $ +  2");
}

TEST_F(PictureTest, TextFieldsAreRecognisedAndTakeNoNumber) {
  for (const char* picture : {"[!]", "[&]", "[\\  \\]", "[\\\\]"}) {
    EXPECT_EQ(format(std::string("##") + picture, {std::int16_t{7}}), " 7[") << picture;
    EXPECT_EQ(errorOf(picture, {1.0}), kTypeMismatch) << picture;
    EXPECT_EQ(errorOf(picture, {std::int16_t{1}}), kTypeMismatch) << picture;
  }
  EXPECT_EQ(errorOf("& has ##", {std::int16_t{3}}), kTypeMismatch);
}

TEST_F(PictureTest, FieldsOfTwentyFourCharactersAreTheLongest) {
  const std::string longest = std::string(17, '#') + "." + std::string(6, '#');
  EXPECT_EQ(format(longest, {1.5}), blanks(16) + "1.500000");
  EXPECT_EQ(errorOf(std::string(18, '#') + "." + std::string(6, '#'), {1.5}), kIllegalFunctionCall);
  EXPECT_EQ(errorOf(std::string(25, '#'), {std::int16_t{1}}), kIllegalFunctionCall);
}

TEST_F(PictureTest, RunErrorsFiveAndThirteen) {
  EXPECT_EQ(errorOf("", {1.0}), kIllegalFunctionCall);
  EXPECT_EQ(errorOf("no field here", {1.0}), kIllegalFunctionCall);
  EXPECT_EQ(errorOf("_# escaped", {1.0}), kIllegalFunctionCall);
  EXPECT_EQ(errorOf("!", {1.0}), kTypeMismatch);
  EXPECT_EQ(errorOf("&", {std::int16_t{1}}), kTypeMismatch);
  EXPECT_EQ(errorOf("##", {1.0}), 0);
}

}  // namespace
