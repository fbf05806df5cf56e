// The root table's row as the dialogue writes it and the root finder compares it: the row text,
// its two fields and the classification by 10 * epsilon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "numtext.h"

namespace {


TEST(RootRow, TextIsTheTemplateWithTheRootsNumberAndParts) {
  EXPECT_EQ(kRootRowPicture.size(), 69u);
  EXPECT_EQ(rootRowText(1, 2.0, 0.0),
            "    x0 1                          2.000000               0.000000 * i");
  EXPECT_EQ(rootRowText(10, 1e12, -1e-12),
            "    x010                 %1000000000000.000000              -0.000000 * i");
  // The fields of the row are the ones compared: their texts stand in the row unchanged.
  const std::string row = rootRowText(3, -0.5, -1.3228756555322954);
  const RootRowFields fields = rootRowFields(-0.5, -1.3228756555322954, kEpsilon);
  EXPECT_EQ(row.substr(25, 17), fields.real);
  EXPECT_EQ(row.substr(49, 16), fields.imag);
}

TEST(RootRow, ClassificationBoundIsTenEpsilonInTheExtendedFormat) {
  struct Case {
    double im;
    const char* text;
  };
  // 10 * 1E-9 in 80 bits lies above the double 1E-8, and below the next double.
  const Case cases[] = {
      {0.0, "(reell)"},
      {-0.0, "(reell)"},
      {1E-8, "(reell)"},
      {-1E-8, "(reell)"},
      {std::nextafter(1E-8, 1.0), "(imaginaer)"},
      {-std::nextafter(1E-8, 1.0), "(imaginaer)"},
      {3.0, "(imaginaer)"},
  };
  for (const Case& c : cases) EXPECT_EQ(rootClassification(c.im, kEpsilon), c.text) << c.im;
  EXPECT_EQ(rootClassification(1E-16, 1E-17), "(reell)");
  EXPECT_EQ(rootClassification(1.0000001E-16, 1E-17), "(imaginaer)");
}

// Two roots show the same row when both field texts, minus signs included, and the
// classification agree: a negative value that rounds to zero keeps its minus, zero of either
// sign has none.
TEST(RootRow, FieldsTellTheSignOfZero) {
  struct Case {
    double re1, im1, re2, im2;
    bool same;
  };
  const double tiny = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {0.0, 0.0, -0.0, -0.0, true},
      {-1E-12, 0.0, 0.0, 0.0, false},
      {-1E-12, 0.0, -4E-7, 0.0, true},
      {0.0, 3.0, -1.5E-17, 3.0, false},
      {0.0, -0.0, 0.0, -tiny, false},
      {1E-300, 0.0, tiny, 0.0, true},
      {1.0000001, 0.0, 1.0, 0.0, true},
      {1.000001, 0.0, 1.0, 0.0, false},
      {1.0, -1E-9, 1.0, 0.0, false},  // "-0.000000" against "0.000000"
      {1.0, 1E-9, 1.0, 0.0, true},
      {1.0, 2E-8, 1.0, 0.0, false},  // "(imaginaer)" against "(reell)"
      {1E12, 0.0, 1.0000001E12, 0.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rootRowFields(c.re1, c.im1, kEpsilon) == rootRowFields(c.re2, c.im2, kEpsilon), c.same)
        << c.re1 << " " << c.im1 << " | " << c.re2 << " " << c.im2;
  }
}

}  // namespace
