// findRoots always returns, and returns roots that fit the polynomial: factors that never settle,
// settled roots spoilt by deflation, multiple roots, degrees above the Dialogue's 10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <ios>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "failures.h"
#include "polynomial_from_roots.h"
#include "polynomial_symmetry.h"
#include "root_rows.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"

namespace {

using Complex = std::complex<long double>;

// A polynomial built from its roots, with exactly representable integer coefficients.
struct KnownRoots {
  std::vector<int> reals;
  std::vector<std::pair<int, int>> pairs;  // a + bi and a - bi, b > 0
};

std::vector<Complex> rootsOf(const KnownRoots& k) {
  std::vector<Complex> roots;
  for (const int r : k.reals) roots.emplace_back(r, 0);
  for (const auto& [a, b] : k.pairs) {
    roots.emplace_back(a, b);
    roots.emplace_back(a, -b);
  }
  return roots;
}

void PrintTo(const KnownRoots& k, std::ostream* out) {
  for (const int r : k.reals) *out << "(x" << (r < 0 ? "+" : "-") << std::abs(r) << ")";
  for (const auto& [a, b] : k.pairs) {
    *out << "(x^2" << std::showpos << -2 * a << "x" << a * a + b * b << std::noshowpos << ")";
  }
}

int degreeOf(const KnownRoots& k) { return static_cast<int>(k.reals.size() + 2 * k.pairs.size()); }

// exact: every coefficient must be an integer a double holds exactly.
RealArray coefficientsOf(const KnownRoots& k, bool exact = true) {
  std::vector<KnownRoot> roots;
  for (const int r : k.reals) roots.push_back(KnownRoot{static_cast<long double>(r), 0});
  for (const auto& [a, b] : k.pairs) roots.push_back(KnownRoot{static_cast<long double>(a), static_cast<long double>(b)});
  const std::vector<long double> c = polynomialFromRoots(roots);
  RealArray out{};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (exact) {
      EXPECT_LT(std::fabs(c[i]), 0x1p53L) << "coefficient not exact";
    }
    out[i] = static_cast<double>(c[i]);
  }
  return out;
}

// P(z) / P'(z) by Horner's rule in long double complex.
Complex newtonStep(const RealArray& c, int degree, Complex z) {
  Complex p = c[degree];
  Complex d = 0;
  for (int k = degree - 1; k >= 0; --k) {
    d = d * z + p;
    p = p * z + static_cast<long double>(c[k]);
  }
  return p == Complex(0) ? Complex(0) : p / d;
}

// The backward-error test every returned root must pass.
bool fitsPolynomial(const RealArray& c, int degree, double re, double im) {
  const Complex z(re, im);
  return std::abs(newtonStep(c, degree, z)) < 1E-9L * std::max<long double>(1, std::abs(z));
}

// The largest distance between a known root and the computed root matched to it (nearest first),
// relative to max(1, |root|) unless absolute is set.
long double worstMiss(const std::vector<Complex>& known, const RealArray& re, const RealArray& im,
                      bool absolute = false) {
  const int n = static_cast<int>(known.size());
  std::vector<bool> used(n + 1, false);
  long double worst = 0;
  for (const Complex& z : known) {
    int best = -1;
    long double bestDistance = 0;
    for (int k = 1; k <= n; ++k) {
      if (used[k]) continue;
      const long double distance = std::abs(z - Complex(re[k], im[k]));
      if (best < 0 || distance < bestDistance) {
        best = k;
        bestDistance = distance;
      }
    }
    used[best] = true;
    worst = std::max(worst,
                     absolute ? bestDistance : bestDistance / std::max<long double>(1, std::abs(z)));
  }
  return worst;
}

// Complex pairs first by descending real part, positive imaginary part first and the exact
// conjugate second, then the real roots in descending order with imaginary part 0.
void expectStorageOrder(const RealArray& re, const RealArray& im, int degree) {
  int k = 1;
  double lastPairReal = HUGE_VAL;
  while (k <= degree && im[k] != 0) {
    ASSERT_LT(k, degree) << "a complex root without its partner at " << k;
    EXPECT_GT(im[k], 0) << "root " << k;
    EXPECT_EQ(re[k + 1], re[k]) << "root " << k + 1;
    EXPECT_EQ(im[k + 1], -im[k]) << "root " << k + 1;
    EXPECT_LE(re[k], lastPairReal) << "root " << k;
    lastPairReal = re[k];
    k += 2;
  }
  double lastReal = HUGE_VAL;
  for (; k <= degree; ++k) {
    EXPECT_EQ(im[k], 0) << "root " << k << " after the real roots began";
    EXPECT_LE(re[k], lastReal) << "root " << k;
    lastReal = re[k];
  }
}

struct Solved {
  RealArray re{}, im{};
};

// Every root, taken as the double nearest to it, has a computed root that shows its table row.
void expectRowsOf(const std::vector<Complex>& roots, const RealArray& re, const RealArray& im) {
  std::vector<std::pair<double, double>> truth;
  for (const Complex& z : roots) truth.emplace_back(static_cast<double>(z.real()), static_cast<double>(z.imag()));
  EXPECT_TRUE(showsTheTrueRows(truth, re, im, static_cast<int>(roots.size()), kEpsilon));
}

// The exact roots of a polynomial of doubles, as the exact stage gives them.
std::vector<Complex> exactRootsOf(const RealArray& c, int degree) {
  const ExactRootArray exact = exactRoots(exactStageCoefficients(c, degree), degree);
  std::vector<Complex> roots;
  for (int k = 0; k < degree; ++k) roots.emplace_back(exact[k].re, exact[k].im);
  return roots;
}

Solved solve(const RealArray& c, int degree) {
  Solved s;
  const std::int16_t d = static_cast<std::int16_t>(degree);
  findRoots(c, s.re, s.im, d, kEpsilon);
  return s;
}

// ---- Factors that never settle ----

// The roots of x^3 + a x^2 + b x + c by Cardano's formula, each polished by Newton steps.
std::vector<Complex> cubicRoots(long double a, long double b, long double c) {
  const long double shift = a / 3;
  const long double p = b - a * a / 3;
  const long double q = 2 * a * a * a / 27 - a * b / 3 + c;
  const Complex disc = Complex(q * q / 4 + p * p * p / 27);
  const Complex u = std::pow(-q / 2 + std::sqrt(disc), 1.0L / 3);
  const Complex omega(-0.5L, std::sqrt(3.0L) / 2);
  std::vector<Complex> roots;
  for (Complex w : {Complex(1), omega, omega * omega}) {
    const Complex uk = u * w;
    Complex z = uk - p / (3.0L * uk) - shift;
    for (int i = 0; i < 4; ++i) {
      const Complex f = ((z + a) * z + b) * z + c;
      const Complex df = (3.0L * z + 2 * a) * z + b;
      z -= f / df;
    }
    roots.push_back(z);
  }
  return roots;
}

struct NeverSettlingCubic {
  int a, b, c;
};

class NeverSettlingCubics : public ::testing::TestWithParam<NeverSettlingCubic> {};

TEST_P(NeverSettlingCubics, ReturnTheKnownRoots) {
  const auto [a, b, c] = GetParam();
  RealArray coefficients{};
  coefficients[3] = 1;
  coefficients[2] = a;
  coefficients[1] = b;
  coefficients[0] = c;
  RealArray re{}, im{};
  ASSERT_EQ(bairstowRoots(coefficients, re, im, 3, kEpsilon, kPassCap, nullptr),
            BairstowOutcome::capped);
  const Solved s = solve(coefficients, 3);
  EXPECT_LT(worstMiss(cubicRoots(a, b, c), s.re, s.im), 1E-9L);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(fitsPolynomial(coefficients, 3, s.re[k], s.im[k]));
  expectStorageOrder(s.re, s.im, 3);
}

INSTANTIATE_TEST_SUITE_P(Table, NeverSettlingCubics,
                         ::testing::Values(NeverSettlingCubic{0, -1, 1}, NeverSettlingCubic{1, -2, 1},
                                           NeverSettlingCubic{1, 0, 1}, NeverSettlingCubic{-2, 0, 2},
                                           NeverSettlingCubic{2, -3, 3},
                                           NeverSettlingCubic{-3, 2, 1}));

class NeverSettlingProducts : public ::testing::TestWithParam<KnownRoots> {};

TEST_P(NeverSettlingProducts, ReturnTheKnownRoots) {
  const KnownRoots& known = GetParam();
  const int n = degreeOf(known);
  const RealArray coefficients = coefficientsOf(known);
  RealArray re{}, im{};
  ASSERT_EQ(bairstowRoots(coefficients, re, im, n, kEpsilon, kPassCap, nullptr),
            BairstowOutcome::capped);
  const Solved s = solve(coefficients, n);
  EXPECT_LT(worstMiss(rootsOf(known), s.re, s.im), 1E-9L);
  for (int k = 1; k <= n; ++k) EXPECT_TRUE(fitsPolynomial(coefficients, n, s.re[k], s.im[k]));
  expectStorageOrder(s.re, s.im, n);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NeverSettlingProducts,
    ::testing::Values(KnownRoots{{-2, -3, -5}, {{3, 2}, {4, 1}, {-1, 2}}},
                      KnownRoots{{0}, {{-2, 1}, {4, 4}, {2, 1}}},
                      KnownRoots{{-5}, {{0, 3}, {4, 4}}},
                      KnownRoots{{5, 4, 6}, {{1, 4}, {-4, 1}, {4, 1}}},
                      KnownRoots{{-3, -1, -2}, {{-2, 3}, {3, 1}}}));

// ---- One bound on the passes of a whole polynomial ----

// The passes of all factors together, from a fixed budget of the polynomial.
long passesInAll(const BairstowTrace& trace) {
  long total = 0;
  for (int f = 0; f < trace.factors; ++f) total += trace.passesPerFactor[f];
  return total;
}

RealArray highestFirst(const std::vector<double>& coefficients) {
  RealArray c{};
  const std::size_t n = coefficients.size() - 1;
  for (std::size_t k = 0; k <= n; ++k) c[k] = coefficients[n - k];
  return c;
}

// (x^2 - 4)^2 (x^2 - 9)^3: five factors, each settling well within the bound (9, 41, 89,182, 23,868
// and 2 passes), 113,102 passes in all. The polynomial gets no more passes than one factor may
// take, so its table is the exact stage's, not that of the settled factors.
TEST(SharedPassBound, FactorsThatTogetherRunPastItGiveTheStagesTable) {
  constexpr int n = 10;
  const RealArray c = highestFirst({1, 0, -35, 0, 475, 0, -3105, 0, 9720, 0, -11664});
  RealArray re{}, im{};
  BairstowTrace roomy;
  ASSERT_EQ(bairstowRoots(c, re, im, n, kEpsilon, 2 * kPassCap, &roomy), BairstowOutcome::settled);
  for (int f = 0; f < roomy.factors; ++f) EXPECT_LT(roomy.passesPerFactor[f], kPassCap) << "factor " << f + 1;
  EXPECT_EQ(passesInAll(roomy), 113102);
  // Within the bound the passes run out in the fourth factor.
  RealArray boundedRe{}, boundedIm{};
  BairstowTrace bounded;
  EXPECT_EQ(bairstowRoots(c, boundedRe, boundedIm, n, kEpsilon, kPassCap, &bounded), BairstowOutcome::capped);
  EXPECT_EQ(bounded.factors, 4);
  EXPECT_EQ(passesInAll(bounded), kPassCap);

  // The stage's roots in the stage's order, bit for bit.
  const ExactRootArray stage = exactRoots(exactStageCoefficients(c, n), n);
  Solved shown = solve(c, n);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(std::memcmp(&shown.re[k], &stage[k - 1].re, sizeof(double)), 0) << "root " << k;
    EXPECT_EQ(std::memcmp(&shown.im[k], &stage[k - 1].im, sizeof(double)), 0) << "root " << k;
  }
  expectRowsOf({-3, -3, -3, -2, -2, 2, 2, 3, 3, 3}, shown.re, shown.im);
  // The settled factors would have shown other rows in their places.
  settleRoots(re, im, n, stage, kEpsilon);
  int otherRows = 0;
  for (int k = 1; k <= n; ++k) otherRows += sameTableRow(re[k], im[k], shown.re[k], shown.im[k], kEpsilon) ? 0 : 1;
  EXPECT_GT(otherRows, 0);
}

// A factor that never settles after one that wandered long: 44,851 passes for the first factor, and
// the second has what is left of the bound, not a bound of its own.
TEST(SharedPassBound, AFactorThatNeverSettlesGetsWhatTheOthersLeft) {
  const std::vector<ExactNumber> typed = {
      {1, 0},        {-45, 2},       {81893, 2},          {-709436, 4},          {17218565, 5},         {225994405, 7},
      {-244535711875, 7}, {109058036425, 10}, {-2441384908421875, 8}, {2257966166421875, 10}, {-2230513690234375, 10}};
  constexpr int n = 10;
  ExactArray exact{};
  RealArray c{};
  for (int k = 0; k <= n; ++k) {
    exact[k] = typed[static_cast<std::size_t>(n - k)];
    c[k] = typedValue(exact[k]);
  }
  RealArray re{}, im{};
  BairstowTrace trace;
  EXPECT_EQ(bairstowRoots(c, re, im, n, kEpsilon, kPassCap, &trace), BairstowOutcome::capped);
  ASSERT_EQ(trace.factors, 2);
  EXPECT_EQ(trace.passesPerFactor[0], 44851);
  EXPECT_EQ(passesInAll(trace), kPassCap);
  const ExactRootArray stage = exactRoots(exactStageCoefficients(c, exact, n), n);
  RealArray shownRe{}, shownIm{};
  findRoots(c, exact, shownRe, shownIm, static_cast<std::int16_t>(n), kEpsilon);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(std::memcmp(&shownRe[k], &stage[k - 1].re, sizeof(double)), 0) << "root " << k;
    EXPECT_EQ(std::memcmp(&shownIm[k], &stage[k - 1].im, sizeof(double)), 0) << "root " << k;
  }
}

// ---- Factors that run into a zero denominator after some passes ----

// x^6 + x^5 and x^9 + 2x^8: the first factor drifts towards the multiple root at 0 and the
// denominator of the corrections becomes exactly zero. That is no reason to end the program: such a
// factor is solved like one that never settles.
class StalledFactors : public ::testing::TestWithParam<KnownRoots> {};

TEST_P(StalledFactors, ReturnTheKnownRootsInsteadOfAnError) {
  const KnownRoots& known = GetParam();
  const int n = degreeOf(known);
  const RealArray coefficients = coefficientsOf(known);
  RealArray re{}, im{};
  ASSERT_EQ(bairstowRoots(coefficients, re, im, n, kEpsilon, kPassCap, nullptr),
            BairstowOutcome::zeroDenominator);
  Solved s;
  ASSERT_NO_THROW(s = solve(coefficients, n));
  // The multiple roots are exact, however many times they occur.
  EXPECT_EQ(worstMiss(rootsOf(known), s.re, s.im), 0.0L);
  expectStorageOrder(s.re, s.im, n);
}

INSTANTIATE_TEST_SUITE_P(Table, StalledFactors,
                         ::testing::Values(KnownRoots{{0, 0, 0, 0, 0, -1}, {}},
                                           KnownRoots{{0, 0, 0, 0, 0, 0, 0, 0, -2}, {}},
                                           KnownRoots{{0, 0, 0, 0, 0, 0, -1}, {}}));

// ---- Settled factors with plainly wrong roots ----

class WrongSettledRoots : public ::testing::TestWithParam<KnownRoots> {};

TEST_P(WrongSettledRoots, AreReplacedByTheKnownRoots) {
  const KnownRoots& known = GetParam();
  const int n = degreeOf(known);
  const RealArray coefficients = coefficientsOf(known);
  RealArray re{}, im{};
  ASSERT_EQ(bairstowRoots(coefficients, re, im, n, kEpsilon, kPassCap, nullptr),
            BairstowOutcome::settled);
  // The settled roots are off in the shown decimals, and the check sees it.
  EXPECT_GT(worstMiss(rootsOf(known), re, im, true), 1E-6L);
  int failing = 0;
  for (int k = 1; k <= n; ++k) failing += fitsPolynomial(coefficients, n, re[k], im[k]) ? 0 : 1;
  EXPECT_GT(failing, 0);

  const Solved s = solve(coefficients, n);
  expectRowsOf(rootsOf(known), s.re, s.im);
  for (int k = 1; k <= n; ++k) {
    // A root that shows its row keeps its bits; the others are the known roots exactly.
    const bool kept = std::memcmp(&s.re[k], &re[k], sizeof(double)) == 0 &&
                      std::memcmp(&s.im[k], &im[k], sizeof(double)) == 0;
    if (!kept) {
      EXPECT_FALSE(sameTableRow(re[k], im[k], s.re[k], s.im[k], kEpsilon)) << "root " << k;
      const auto exactly = [&](const Complex& z) { return z == Complex(s.re[k], s.im[k]); };
      const std::vector<Complex> known_ = rootsOf(known);
      EXPECT_TRUE(std::any_of(known_.begin(), known_.end(), exactly)) << "root " << k;
    }
  }
  for (int k = 1; k < n; k += 2) {
    if (s.im[k] != 0) {
      EXPECT_GT(s.im[k], 0);
      EXPECT_EQ(s.re[k + 1], s.re[k]);
      EXPECT_EQ(s.im[k + 1], -s.im[k]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrongSettledRoots,
    ::testing::Values(KnownRoots{{-5, 5, 4, -4}, {{4, 1}, {3, 1}, {4, 2}}},
                      KnownRoots{{-5, -2}, {{1, 2}, {2, 2}, {3, 1}, {4, 1}}},
                      KnownRoots{{0, -5, 5}, {{1, 1}, {4, 1}, {2, 1}}}));

// ---- Multiple roots: no worse than the settled factorisation ----

struct MultipleCase {
  const char* name;
  std::vector<int> reals;  // with repetitions
};

class MultipleRoots : public ::testing::TestWithParam<MultipleCase> {};

TEST_P(MultipleRoots, AreNoWorseThanTheSettledFactors) {
  const MultipleCase& c = GetParam();
  const KnownRoots known{c.reals, {}};
  const int n = degreeOf(known);
  // Wilkinson's degree-20 coefficients are rounded to doubles: then the integers are no longer
  // the exact roots, but still the measure both results are held to.
  const RealArray coefficients = coefficientsOf(known, n <= 10);
  RealArray re{}, im{};
  const bool settled = bairstowRoots(coefficients, re, im, n, kEpsilon, kPassCap, nullptr) ==
                       BairstowOutcome::settled;
  const Solved s = solve(coefficients, n);
  const long double mended = worstMiss(rootsOf(known), s.re, s.im);
  if (settled) {
    EXPECT_LE(mended, worstMiss(rootsOf(known), re, im));
  }
  // Integer coefficients are exact: every row shows its root, whatever its multiplicity. Rounded
  // to doubles, Wilkinson's coefficients no longer have the integers for roots.
  if (n <= 10) {
    expectRowsOf(rootsOf(known), s.re, s.im);
  } else {
    EXPECT_LT(mended, 1E-3L);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MultipleRoots,
    ::testing::Values(MultipleCase{"OneFourTimes", {1, 1, 1, 1}},
                      MultipleCase{"TwoClusters", {-1, -1, 3, 3, 3}},
                      MultipleCase{"Wilkinson10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      MultipleCase{"Wilkinson20", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                   11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Degrees 11 to 20 ----

class HighDegrees : public ::testing::TestWithParam<int> {};

TEST_P(HighDegrees, FindKnownRoots) {
  const int n = GetParam();
  KnownRoots known;
  // Distinct pairs a +- bi on a small grid, and for an odd degree one real root.
  for (int k = 0; 2 * (k + 1) <= n; ++k) known.pairs.emplace_back(k % 5 - 2, 1 + k / 5);
  if (n % 2 == 1) known.reals.push_back(3);
  ASSERT_EQ(degreeOf(known), n);
  const RealArray coefficients = coefficientsOf(known);
  const Solved s = solve(coefficients, n);
  EXPECT_LT(worstMiss(rootsOf(known), s.re, s.im), 1E-9L);
  for (int k = 1; k <= n; ++k) EXPECT_TRUE(fitsPolynomial(coefficients, n, s.re[k], s.im[k]));
}

INSTANTIATE_TEST_SUITE_P(Table, HighDegrees, ::testing::Range(11, 21));

// ---- Random polynomials ----

TEST(RandomPolynomials, EveryRowIsRightAndRootsShowingTheirRowKeepTheirBits) {
  std::mt19937_64 generator(20240601);
  std::uniform_real_distribution<double> uniform(-1, 1);
  int settledAndTrusted = 0;
  for (int trial = 0; trial < 250; ++trial) {
    const int n = 2 + trial % 19;
    RealArray c{};
    for (int k = 0; k <= n; ++k) c[k] = uniform(generator);
    RealArray re{}, im{};
    const bool settled =
        bairstowRoots(c, re, im, n, kEpsilon, kPassCap, nullptr) == BairstowOutcome::settled;
    const Solved s = solve(c, n);
    bool allKept = settled;
    expectRowsOf(exactRootsOf(c, n), s.re, s.im);
    for (int k = 1; k <= n; ++k) {
      ASSERT_TRUE(std::isfinite(s.re[k]) && std::isfinite(s.im[k]));
      if (settled && !sameTableRow(re[k], im[k], s.re[k], s.im[k], kEpsilon)) allKept = false;
    }
    if (allKept) {
      ++settledAndTrusted;
      EXPECT_EQ(std::memcmp(&s.re, &re, sizeof re), 0) << "trial " << trial;
      EXPECT_EQ(std::memcmp(&s.im, &im, sizeof im), 0) << "trial " << trial;
    }
  }
  EXPECT_GT(settledAndTrusted, 60);
}

}  // namespace
