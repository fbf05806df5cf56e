// Clusters within clusters: four roots near a with a pair inside a pair, five with a triple inside,
// six with a pair inside four, and four near ia (and their conjugates) off the axis, at a = 1,
// 1E20, 1E60 and 1E150, outer splits 1E-18 to 1E-300 of their size and inner ratios 1E-1 to
// 1E-100, as typed, mirrored and reversed, the inputs once shown wrong among them. Against the
// true roots computed once by PARI/GP (scripts/make-nested-roots.gp, nested_roots.inc): every part
// the stage gives is the true part's nearest double, bit for bit, and the table shows the true rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "polynomial_symmetry.h"
#include "root_rows.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"

namespace {

struct NestedRow {
  const char* name;
  std::vector<ExactNumber> highestFirst;
  std::vector<std::pair<double, double>> roots;  // each part the true part's nearest double
};

const std::vector<NestedRow>& nestedTable() {
  static const std::vector<NestedRow> rows = {
#include "nested_roots.inc"
  };
  return rows;
}

void PrintTo(const NestedRow& row, std::ostream* out) { *out << row.name; }

// The parts as bit patterns, sorted: the same multiset of roots, bit for bit.
std::vector<std::pair<std::uint64_t, std::uint64_t>> bitsOf(const std::vector<std::pair<double, double>>& roots) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bits;
  for (const auto& [re, im] : roots) {
    bits.emplace_back(std::bit_cast<std::uint64_t>(re + 0.0), std::bit_cast<std::uint64_t>(im));
  }
  std::sort(bits.begin(), bits.end());
  return bits;
}

class NestedClusters : public ::testing::TestWithParam<NestedRow> {};

TEST_P(NestedClusters, EveryPartIsTheNearestDoubleAndEveryRowIsRight) {
  const NestedRow& row = GetParam();
  const int degree = static_cast<int>(row.highestFirst.size()) - 1;
  ASSERT_EQ(row.roots.size(), static_cast<std::size_t>(degree));
  RealArray coefficients{}, re{}, im{};
  ExactArray exact{};
  for (int k = 0; k <= degree; ++k) {
    exact[k] = row.highestFirst[static_cast<std::size_t>(degree - k)];
    coefficients[k] = typedValue(exact[k]);
  }
  const TypedPolynomial typed(row.highestFirst.rbegin(), row.highestFirst.rend());
  const ExactRootArray stage = exactRoots(exactStageCoefficients(coefficients, exact, degree), degree);
  std::vector<std::pair<double, double>> found;
  for (int k = 0; k < degree; ++k) found.emplace_back(stage[static_cast<std::size_t>(k)].re, stage[static_cast<std::size_t>(k)].im);
  EXPECT_EQ(bitsOf(found), bitsOf(row.roots)) << polynomialText(typed);
  findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(degree), kEpsilon);
  EXPECT_TRUE(showsTheTrueRows(row.roots, re, im, degree, kEpsilon)) << polynomialText(typed);
}

// Every row; under the sanitizers, whose build runs the suite again at a tenth of the speed, the
// inputs once shown wrong and every eighth of the rest.
std::vector<NestedRow> chosenRows() {
  std::vector<NestedRow> chosen;
  std::size_t index = 0;
  for (const NestedRow& row : nestedTable()) {
    const bool shown = std::string(row.name).rfind("Shown_", 0) == 0;
#if defined(WURZELIX_SANITIZED)
    if (!shown && index++ % 8 != 0) continue;
#else
    (void)shown;
    ++index;
#endif
    chosen.push_back(row);
  }
  return chosen;
}

INSTANTIATE_TEST_SUITE_P(Table, NestedClusters, ::testing::ValuesIn(chosenRows()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
