// Polynomials typed as exact decimals and built from known roots, multiple and clustered ones
// included: every table row shows the row of its exact root, pair slots hold pairs, and the
// worked results keep their bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "failures.h"
#include "rootfinder.h"
#include "root_rows.h"
#include "rootfinder_internal.h"

namespace {

__extension__ typedef __int128 Integer;  // products of up to ten roots overflow 64 bits

// A root given in units of 10^-scale: re + im i, im >= 0; a pair stands for its conjugate too.
struct Root {
  long re;
  long im = 0;
  int times = 1;
};

struct Built {
  int degree = 0;
  RealArray coefficients{};
  ExactArray exact{};
  bool typeable = true;  // every coefficient has at most 18 significant digits
};

std::string decimalText(Integer digits, int exponent) {
  const bool negative = digits < 0;
  std::string text;
  Integer magnitude = negative ? -digits : digits;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  return (negative ? "-" : "") + text + "E" + std::to_string(exponent);
}

// lead * product of (x - root), the roots in units of 10^-scale, as a user types it: each
// coefficient an exact decimal, its double the nearest one.
Built build(const std::vector<Root>& roots, int scale, long leadDigits = 1, int leadExponent = 0) {
  std::vector<Integer> c{1};  // lowest power first, in units of 10^(-scale * (degree - k))
  auto multiply = [&](std::vector<Integer> factor) {
    std::vector<Integer> product(c.size() + factor.size() - 1, 0);
    for (std::size_t i = 0; i < c.size(); ++i)
      for (std::size_t j = 0; j < factor.size(); ++j) product[i + j] += c[i] * factor[j];
    c = product;
  };
  for (const Root& r : roots) {
    for (int t = 0; t < r.times; ++t) {
      if (r.im == 0) {
        multiply({-Integer{r.re}, 1});
      } else {
        multiply({Integer{r.re} * r.re + Integer{r.im} * r.im, -2 * Integer{r.re}, 1});
      }
    }
  }
  Built b;
  b.degree = static_cast<int>(c.size()) - 1;
  for (int k = 0; k <= b.degree; ++k) {
    Integer digits = c[k] * leadDigits;
    int exponent = -scale * (b.degree - k) + leadExponent;
    if (digits == 0) continue;
    while (digits % 10 == 0) {
      digits /= 10;
      ++exponent;
    }
    const Integer limit = static_cast<Integer>(1000000000000000000);  // 10^18
    if (digits >= limit || digits <= -limit) b.typeable = false;
    b.exact[k] = ExactNumber{static_cast<std::int64_t>(digits), exponent};
    b.coefficients[k] = std::strtod(decimalText(digits, exponent).c_str(), nullptr);
  }
  return b;
}

// The roots with their multiplicities, each part the double nearest to it.
std::vector<std::pair<double, double>> nearestRoots(const std::vector<Root>& roots, int scale) {
  std::vector<std::pair<double, double>> out;
  for (const Root& r : roots) {
    const double re = std::strtod(decimalText(r.re, -scale).c_str(), nullptr);
    const double im = std::strtod(decimalText(r.im, -scale).c_str(), nullptr);
    for (int t = 0; t < r.times; ++t) {
      out.emplace_back(re, im);
      if (r.im != 0) out.emplace_back(re, -im);
    }
  }
  return out;
}

struct Solved {
  RealArray re{}, im{};
};

Solved solve(const Built& b) {
  Solved s;
  const auto degree = static_cast<std::int16_t>(b.degree);
  findRoots(b.coefficients, b.exact, s.re, s.im, degree, kEpsilon);
  return s;
}

// Each known root has its own table row showing it; the slots hold conjugate pairs (positive
// imaginary part first) or two real roots (the larger first).
::testing::AssertionResult rowsRight(const std::vector<std::pair<double, double>>& known,
                                     const Solved& s, int degree) {
  const ::testing::AssertionResult rows = showsTheTrueRows(known, s.re, s.im, degree, kEpsilon);
  if (!rows) return rows;
  for (int k = 1; k + 1 <= degree - degree % 2; k += 2) {
    const bool conjugatePair = s.im[k] > 0 && s.re[k + 1] == s.re[k] && s.im[k + 1] == -s.im[k];
    const bool realPair = s.im[k] == 0 && s.im[k + 1] == 0 && s.re[k] >= s.re[k + 1];
    if (!conjugatePair && !realPair && !(std::fabs(s.im[k]) <= 1E-8 && std::fabs(s.im[k + 1]) <= 1E-8)) {
      return ::testing::AssertionFailure() << "slot " << k << " holds no pair";
    }
  }
  return ::testing::AssertionSuccess();
}

struct KnownCase {
  const char* name;
  std::vector<Root> roots;
  int scale = 0;
  long leadDigits = 1;
  int leadExponent = 0;
};

void PrintTo(const KnownCase& c, std::ostream* out) { *out << c.name; }

class KnownRoots : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownRoots, EveryRowShowsItsExactRoot) {
  const KnownCase& c = GetParam();
  const Built b = build(c.roots, c.scale, c.leadDigits, c.leadExponent);
  ASSERT_TRUE(b.typeable);
  const Solved s = solve(b);
  EXPECT_TRUE(rowsRight(nearestRoots(c.roots, c.scale), s, b.degree));
  for (int k = 1; k <= b.degree; ++k) {
    EXPECT_TRUE(std::isfinite(s.re[k]) && std::isfinite(s.im[k]));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownRoots,
    ::testing::Values(
        KnownCase{"OneThreeTimes", {{1, 0, 3}}},
        KnownCase{"TwoTimesMinusOneTwiceAndMinusFour", {{-1, 0, 2}, {-4}}, 0, 2},
        KnownCase{"FourSevenTimes", {{4, 0, 7}}},
        KnownCase{"HalfTimesTwoEightTimes", {{2, 0, 8}}, 0, 5, -1},
        KnownCase{"PointFourTwice", {{4, 0, 2}}, 1},
        KnownCase{"PointOneThreeTimes", {{1, 0, 3}}, 1},
        KnownCase{"ImaginaryUnitTwice", {{0, 1, 2}}},
        KnownCase{"ComplexPairThreeTimesAndOne", {{-1, 2, 3}, {1}}},
        KnownCase{"ZeroTenTimes", {{0, 0, 10}}},
        KnownCase{"MultiplicitiesFourThreeTwoOne", {{-2, 0, 4}, {3, 0, 3}, {1, 0, 2}, {-1}}},
        KnownCase{"ThreeRootsAMillionthApart", {{1000000}, {1000001}, {999999}}, 6},
        KnownCase{"CloseRealPairBesideADoubleRoot", {{2000000, 0, 2}, {2000001}, {2000002}}, 6},
        KnownCase{"LeadingCoefficientMinusThreeTenths", {{3, 0, 2}, {-5}, {1, 1}}, 1, -3, -1},
        KnownCase{"ComplexPairTwiceBesideARealRoot", {{3, 4, 2}, {-2, 0, 3}}, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// The worked results of the iteration, typed as decimals, keep every bit.
TEST(WorkedResults, KeepTheirBitsThroughTheExactStage) {
  struct Worked {
    std::vector<long> highestFirst;
    std::vector<std::pair<double, double>> roots;
  };
  const Worked cases[] = {
      {{1, -3, 2}, {{2, 0}, {1, 0}}},
      {{1, 2, 5}, {{-1, 2}, {-1, -2}}},
      {{2, 4, 10}, {{-1, 2}, {-1, -2}}},
      {{1, -6, 11, -6}, {{2, 0}, {1, 0}, {3.0000000000000306, 0}}},
      {{1, 0, 0, 0, 1},
       {{-0.70710678118654757, 0.70710678118654757},
        {-0.70710678118654757, -0.70710678118654757},
        {0.70710678129296, 0.70710678139793},
        {0.70710678129296, -0.70710678139793}}},
      {{1, 0, 0, 2}, {{0.62996052494744, 1.0911236359717}, {0.62996052494744, -1.0911236359717}, {-1.2599210498949, 0}}},
      {{1, 0, 0}, {{0.0, 0}, {-0.0, 0}}},
  };
  for (const Worked& c : cases) {
    const int degree = static_cast<int>(c.highestFirst.size()) - 1;
    RealArray coefficients{};
    ExactArray exact{};
    for (int k = 0; k <= degree; ++k) {
      const long v = c.highestFirst[static_cast<std::size_t>(degree - k)];
      coefficients[k] = static_cast<double>(v);
      exact[k] = ExactNumber{v, 0};
    }
    RealArray plainRe{}, plainIm{};
    ASSERT_EQ(bairstowRoots(coefficients, plainRe, plainIm, degree, kEpsilon, kPassCap, nullptr),
              BairstowOutcome::settled);
    Solved s;
    findRoots(coefficients, exact, s.re, s.im, static_cast<std::int16_t>(degree), kEpsilon);
    for (int k = 1; k <= degree; ++k) {
      EXPECT_EQ(std::memcmp(&s.re[k], &plainRe[k], sizeof(double)), 0) << "degree " << degree << " root " << k;
      EXPECT_EQ(std::memcmp(&s.im[k], &plainIm[k], sizeof(double)), 0) << "degree " << degree << " root " << k;
      // and the values the worked table gives, to its 14 digits
      EXPECT_NEAR(s.re[k], c.roots[k - 1].first, 1E-13) << "degree " << degree << " root " << k;
      EXPECT_NEAR(s.im[k], c.roots[k - 1].second, 1E-13) << "degree " << degree << " root " << k;
    }
  }
}

// (x - 1)^3 as the iteration leaves it: a complex pair with a visible imaginary part that the
// exact stage replaces by two real roots, larger first; what already shows its row stays.
TEST(Settle, AWrongPairBecomesTwoRealRoots) {
  ExactRootArray exact{};
  for (int k = 0; k < 3; ++k) exact[k] = ExactStageRoot{1.0, 0.0, 1};
  RealArray re{}, im{};
  re[1] = re[2] = 1.0000052;
  im[1] = 0.0000091;
  im[2] = -0.0000091;
  re[3] = 0.99999999999;
  settleRoots(re, im, 3, exact, kEpsilon);
  EXPECT_EQ(re[1], 1.0);
  EXPECT_EQ(im[1], 0.0);
  EXPECT_FALSE(std::signbit(im[1]));
  EXPECT_EQ(re[2], 1.0);
  EXPECT_EQ(im[2], 0.0);
  EXPECT_EQ(re[3], 0.99999999999);  // shows 1.000000 (reell): keeps its bits
}

// A real pair from the iteration where the exact roots are a conjugate pair with a visible
// imaginary part; and a slot that took one root of a pair and one real root is regrouped.
TEST(Settle, SlotsAreRegroupedIntoPairs) {
  ExactRootArray exact{};
  exact[0] = ExactStageRoot{1.0, 0.001, 0};
  exact[1] = ExactStageRoot{1.0, -0.001, 0};
  exact[2] = ExactStageRoot{1.0005, 0.0, 1};
  exact[3] = ExactStageRoot{0.9995, 0.0, 1};
  RealArray re{}, im{};
  // Slot 1 lies near the upper root and the larger real root, slot 2 near the others.
  re[1] = 1.0004;
  im[1] = 0.0008;
  re[2] = 1.0004;
  im[2] = 0.0002;
  re[3] = 0.9996;
  im[3] = -0.0002;
  re[4] = 0.9996;
  im[4] = -0.0008;
  settleRoots(re, im, 4, exact, kEpsilon);
  const bool conjugateFirst = re[1] == 1.0 && im[1] == 0.001 && re[2] == 1.0 && im[2] == -0.001 &&
                              re[3] == 1.0005 && im[3] == 0.0 && re[4] == 0.9995 && im[4] == 0.0;
  const bool realFirst = re[1] == 1.0005 && im[1] == 0.0 && re[2] == 0.9995 && im[2] == 0.0 &&
                         re[3] == 1.0 && im[3] == 0.001 && re[4] == 1.0 && im[4] == -0.001;
  EXPECT_TRUE(conjugateFirst || realFirst)
      << re[1] << " " << im[1] << " | " << re[2] << " " << im[2] << " | " << re[3] << " " << im[3]
      << " | " << re[4] << " " << im[4];
}

// A root exactly halfway between two doubles rounds to the even one: 2^53 + 1 lies between 2^53
// and 2^53 + 2, as a real root and as the real part of a complex pair.
TEST(Ties, ARootOnAMidpointRoundsToEven) {
  struct TieCase {
    std::vector<ExactNumber> lowestFirst;
    double re, im;  // the first root
  };
  const TieCase cases[] = {
      {{{0, 0}, {-9007199254740993, 0}, {1, 0}}, 9007199254740992.0, 0.0},
      // (x - 2^53 - 1)(x - 1): a quadratic factor with rational roots
      {{{9007199254740993, 0}, {-9007199254740994, 0}, {1, 0}}, 9007199254740992.0, 0.0},
      {{{82, 30}, {-18014398509481986, 0}, {1, 0}}, 9007199254740992.0, 932931715289656.25},
  };
  for (const TieCase& c : cases) {
    ExactArray exact{};
    RealArray coefficients{};
    for (std::size_t k = 0; k < c.lowestFirst.size(); ++k) {
      exact[k] = c.lowestFirst[k];
      coefficients[k] = std::strtod(decimalText(exact[k].digits, exact[k].exponent).c_str(), nullptr);
    }
    const ExactRootArray roots = exactRoots(exactStageCoefficients(coefficients, exact, 2), 2);
    EXPECT_EQ(roots[0].re, c.re);
    EXPECT_EQ(roots[0].im, c.im);
  }
}

// Each root within a few units of its last place, by the Newton correction P(z) / P'(z) taken in
// long double, whose range holds every term. A root below the double range is 0 or a subnormal,
// off by up to the smallest one (a part that is not 0 keeps its sign as the smallest double of
// that sign).
void expectRootsFit(const ExactRootArray& roots, const std::vector<long double>& value, int degree,
                    const std::string& what) {
  for (int i = 0; i < degree; ++i) {
    const std::complex<long double> z(roots[i].re, roots[i].im);
    std::complex<long double> p = 0;
    std::complex<long double> derivative = 0;
    for (int k = degree; k >= 0; --k) {
      derivative = derivative * z + p;
      p = p * z + value[k];
    }
    const long double allowed = 1E-14L * std::abs(z) + 0x1p-1074L;
    EXPECT_LE(std::abs(p / derivative), allowed) << what << " root " << i;
  }
}

// Coefficients hundreds of orders of magnitude apart put the roots just as far apart. (Searched
// for from points on one circle, such roots took minutes; the test's time limit would catch that.)
TEST(SpreadCoefficients, GiveEveryRoot) {
  std::mt19937 random(5);
  int solved = 0;
  for (int trial = 0; trial < 40; ++trial) {
    const int degree = 10;
    ExactStageArray stage{};
    std::vector<long double> value(degree + 1);
    for (int k = 0; k <= degree; ++k) {
      const auto digits = static_cast<std::int64_t>(1 + random() % 999) * (random() % 2 == 0 ? 1 : -1);
      const int exponent = static_cast<int>(random() % 601) - 300;
      stage[k] = ExactStageCoefficient{digits, exponent, 0};
      value[k] = std::strtold(decimalText(digits, exponent).c_str(), nullptr);
    }
    ExactRootArray roots{};
    try {
      roots = exactRoots(stage, degree);
    } catch (const RunError& error) {
      EXPECT_EQ(error.number, kOverflow);  // a root beyond the double range
      continue;
    }
    ++solved;
    expectRootsFit(roots, value, degree, "trial " + std::to_string(trial));
  }
  EXPECT_GT(solved, 10);
}

// x^10 + 10x^7 + .2x^5 + x^3 + 1000x, which a fuzzer found the iteration stalling on: its Newton
// polygon has collinear points, and two circles of one radius once put two starting points on one
// spot. Beside it its reverse, whose hull is the mirror image.
TEST(StartingPoints, NoTwoCoincide) {
  struct Case {
    std::vector<std::pair<std::int64_t, std::int32_t>> lowestFirst;  // digits, exponent
  };
  const Case cases[] = {
      {{{0, 0}, {1, 3}, {0, 0}, {1, 0}, {0, 0}, {2, -1}, {0, 0}, {10, 0}, {0, 0}, {0, 0}, {1, 0}}},
      {{{1, 0}, {0, 0}, {0, 0}, {10, 0}, {0, 0}, {2, -1}, {0, 0}, {1, 0}, {0, 0}, {1, 3}}},
  };
  for (const Case& c : cases) {
    const int degree = static_cast<int>(c.lowestFirst.size()) - 1;
    ExactStageArray stage{};
    std::vector<long double> value(degree + 1);
    for (int k = 0; k <= degree; ++k) {
      const auto [digits, exponent] = c.lowestFirst[static_cast<std::size_t>(k)];
      stage[k] = ExactStageCoefficient{digits, exponent, 0};
      value[k] = std::strtold(decimalText(digits, exponent).c_str(), nullptr);
    }
    expectRootsFit(exactRoots(stage, degree), value, degree, "degree " + std::to_string(degree));
  }
}

// 1E-300 x^10 + 1E300 (x^8 + x^7 + x^6 + x^5 + x^3 + x^2 + x + 1): the double root of the bracket at
// -1 splits into a pair 3E-301 apart from -1, beside a pair of size 1E300 (a fuzzer's find, which
// the iteration never isolated while it measured its corrections against the largest root).
TEST(SpreadCoefficients, ASplitDoubleRootBesideHugeRoots) {
  ExactStageArray stage{};
  for (const int k : {0, 1, 2, 3, 5, 6, 7, 8}) stage[k] = ExactStageCoefficient{1, 300, 0};
  stage[10] = ExactStageCoefficient{1, -300, 0};
  const ExactRootArray roots = exactRoots(stage, 10);
  int nearMinusOne = 0;
  int huge = 0;
  for (int i = 0; i < 10; ++i) {
    if (roots[i].re == -1.0 && std::fabs(roots[i].im) > 3.16E-301 && std::fabs(roots[i].im) < 3.17E-301) {
      EXPECT_EQ(roots[i].real, 0);
      ++nearMinusOne;
    }
    if (std::fabs(std::fabs(roots[i].im) / 1E300 - 1) < 1E-12) {
      EXPECT_EQ(roots[i].re, 0.5);
      ++huge;
    }
  }
  EXPECT_EQ(nearMinusOne, 2);
  EXPECT_EQ(huge, 2);
}

TEST(Rows, SameTableRowReadsTheShownTexts) {
  EXPECT_TRUE(sameTableRow(1.0000001, 0.0, 1.0, 0.0, kEpsilon));
  EXPECT_FALSE(sameTableRow(1.000001, 0.0, 1.0, 0.0, kEpsilon));
  EXPECT_FALSE(sameTableRow(-1E-12, 0.0, 0.0, 0.0, kEpsilon));  // "-0.000000" against "0.000000"
  EXPECT_TRUE(sameTableRow(-0.0, -0.0, 0.0, 0.0, kEpsilon));
  EXPECT_FALSE(sameTableRow(1.0, -1E-9, 1.0, 0.0, kEpsilon));  // "-0.000000" against "0.000000"
  EXPECT_TRUE(sameTableRow(1.0, 1E-9, 1.0, 0.0, kEpsilon));
  EXPECT_FALSE(sameTableRow(1.0, 2E-8, 1.0, 0.0, kEpsilon));  // "(imaginaer)" against "(reell)"
  EXPECT_FALSE(sameTableRow(1E12, 0.0, 1.0000001E12, 0.0, kEpsilon));
}

// Polynomials from random integer, tenth and half roots with random multiplicities, complex
// pairs among them, typed exactly: every row is right.
TEST(RandomKnownRoots, EveryRowIsRight) {
  std::mt19937 random(20261224);
  int checked = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const int scale = trial % 3 == 0 ? 0 : 1;  // integers, or tenths (halves among them)
    const long span = scale == 0 ? 4 : 40;
    std::uniform_int_distribution<long> value(-span, span);
    const int degree = 2 + trial % 9;
    std::vector<Root> roots;
    int left = degree;
    while (left > 0) {
      const int times = 1 + static_cast<int>(random() % static_cast<unsigned>(std::min(left, 4)));
      const bool pair = left >= 2 * times && random() % 3 == 0;
      Root r{value(random), pair ? std::max(1L, std::labs(value(random))) : 0, times};
      if (scale == 1 && trial % 5 == 0) r.re = r.re / 5 * 5;  // halves
      roots.push_back(r);
      left -= pair ? 2 * times : times;
    }
    const Built b = build(roots, scale);
    if (!b.typeable) continue;
    ++checked;
    const Solved s = solve(b);
    ASSERT_TRUE(rowsRight(nearestRoots(roots, scale), s, b.degree)) << "trial " << trial;
  }
  EXPECT_GT(checked, 450);
}

}  // namespace
