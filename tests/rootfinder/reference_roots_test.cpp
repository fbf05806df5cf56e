// The root finder against true roots computed once by another program (PARI/GP at 300 digits, see
// scripts/make-reference-roots.gp and reference_roots.inc): for each polynomial, the table rows of
// the roots found are the table rows of its true roots, each as often as its multiplicity. A row
// is what the root table shows of a root: its real and imaginary part through their picture
// fields, signs included, and its classification; a true root's row is that of its nearest double.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "numtext.h"
#include "polynomial_from_roots.h"
#include "root_rows.h"
#include "rootfinder_internal.h"

namespace {


struct TrueRoot {
  const char* re;  // decimal texts of 40 significant digits, "0" for a part that is exactly zero
  const char* im;
};

struct ReferenceRow {
  const char* name;
  std::vector<double> highestFirst;  // whole numbers, so each double is the coefficient itself
  bool showsSignOfZero;              // a part that is zero or tiny, where the row shows its sign
  std::vector<TrueRoot> roots;       // each as often as its multiplicity
};

const std::vector<ReferenceRow>& referenceTable() {
  static const std::vector<ReferenceRow> rows = {
#include "reference_roots.inc"
  };
  return rows;
}

void PrintTo(const ReferenceRow& row, std::ostream* out) { *out << row.name; }

double nearestDouble(const char* text) { return std::strtod(text, nullptr); }

void expectTheTrueRows(const ReferenceRow& row) {
  const int degree = static_cast<int>(row.highestFirst.size()) - 1;
  ASSERT_GE(degree, 2);
  ASSERT_LT(degree, kArrayCapacity);
  ASSERT_EQ(row.roots.size(), static_cast<std::size_t>(degree));
  RealArray coefficients{};
  for (int k = 0; k <= degree; ++k) coefficients[static_cast<std::size_t>(k)] = row.highestFirst[static_cast<std::size_t>(degree - k)];
  RealArray re{};
  RealArray im{};
  findRoots(coefficients, re, im, static_cast<std::int16_t>(degree), kEpsilon);

  for (int k = 1; k <= degree; ++k) {
    const auto slot = static_cast<std::size_t>(k);
    ASSERT_TRUE(std::isfinite(re[slot]) && std::isfinite(im[slot])) << "root " << k;
  }
  std::vector<std::pair<double, double>> truth;
  for (const TrueRoot& root : row.roots) truth.emplace_back(nearestDouble(root.re), nearestDouble(root.im));
  EXPECT_TRUE(showsTheTrueRows(truth, re, im, degree, kEpsilon));
}

// The table itself: the product of its true roots, rounded to the extended format, gives back the
// coefficients, within what that rounding can move them; a root lost or one too many shows here.
TEST(ReferenceTable, TheRootsMultiplyToThePolynomial) {
  for (const ReferenceRow& row : referenceTable()) {
    std::vector<KnownRoot> roots;
    for (const TrueRoot& root : row.roots) {
      const long double im = std::strtold(root.im, nullptr);
      if (im < 0) continue;  // the positive one stands for the pair
      roots.push_back(KnownRoot{std::strtold(root.re, nullptr), im, 1});
    }
    const long double lead = row.highestFirst.front();
    const std::vector<long double> product = polynomialFromRoots(roots, lead);
    const std::vector<long double> bound = magnitudeBound(roots, lead);
    const std::size_t degree = row.highestFirst.size() - 1;
    ASSERT_EQ(product.size(), degree + 1) << row.name;
    for (std::size_t k = 0; k <= degree; ++k) {
      const long double given = row.highestFirst[degree - k];
      EXPECT_LE(std::fabs(product[k] - given), 1E-16L * static_cast<long double>(degree) * bound[k])
          << row.name << ", coefficient of x^" << k;
    }
  }
}

TEST(ReferenceTable, HasBothKindsOfRows) {
  const auto& rows = referenceTable();
  EXPECT_GE(std::count_if(rows.begin(), rows.end(), [](const ReferenceRow& r) { return !r.showsSignOfZero; }), 20);
  EXPECT_GE(std::count_if(rows.begin(), rows.end(), [](const ReferenceRow& r) { return r.showsSignOfZero; }), 4);
}

class ReferenceRoots : public ::testing::TestWithParam<ReferenceRow> {};

TEST_P(ReferenceRoots, EveryRowAsTheTrueRootsShowIt) { expectTheTrueRows(GetParam()); }

std::vector<ReferenceRow> rowsWhere(bool showsSignOfZero) {
  std::vector<ReferenceRow> chosen;
  for (const ReferenceRow& row : referenceTable()) {
    if (row.showsSignOfZero == showsSignOfZero) chosen.push_back(row);
  }
  return chosen;
}

std::string rowName(const ::testing::TestParamInfo<ReferenceRow>& info) { return info.param.name; }

// Roots whose parts are neither zero nor tiny.
INSTANTIATE_TEST_SUITE_P(Rows, ReferenceRoots, ::testing::ValuesIn(rowsWhere(false)), rowName);
// A zero part shows "0.000000" and a tiny negative one "-0.000000": the sign a row shows is the
// true root's.
INSTANTIATE_TEST_SUITE_P(SignOfZero, ReferenceRoots, ::testing::ValuesIn(rowsWhere(true)), rowName);

}  // namespace
