// The certificate handed wrong answers, each refused, and right ones, accepted; and its own steps
// (Pellet's test, the real roots of an interval, the doubles an interval shows) on the inputs where
// one term or one end decides.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "exactstage_certificate.h"
#include "exact_radius.h"
#include "exactstage_parts.h"

namespace exactstage {
namespace {

constexpr double kLeast = std::numeric_limits<double>::denorm_min();
const double kTiny = std::ldexp(1.0, -60);  // a half-side whose box every part shows alike

void polynomialOf(fmpz_poly_t h, const char* text) { ASSERT_EQ(fmpz_poly_set_str(h, text), 0) << text; }

// The box re +- reRadius, im +- imRadius (radii powers of 2, so that the box is the one written).
void setBox(acb_t box, double re, double reRadius, double im, double imRadius) {
  arb_set_d(acb_realref(box), re);
  setPowerOfTwo(arb_radref(acb_realref(box)), reRadius);
  arb_set_d(acb_imagref(box), im);
  setPowerOfTwo(arb_radref(acb_imagref(box)), imRadius);
}

// The box moved by dre + dim i exactly (the sum of two doubles is no double in general).
void shiftBox(acb_t box, double dre, double dim) {
  Arb step;
  arb_set_d(step, dre);
  arb_add(acb_realref(box), acb_realref(box), step, 256);
  arb_set_d(step, dim);
  arb_add(acb_imagref(box), acb_imagref(box), step, 256);
}

DistinctRoot row(double re, double im, bool real, const acb_t box, slong id) {
  DistinctRoot root{re, im, real, 1};
  setRegion(root, box, id, 1, real, false);
  return root;
}

// A real root re in the interval re +- radius, as row `id`.
DistinctRoot realRow(double re, double radius, slong id) {
  Acb box;
  setBox(box, re, radius, 0.0, 0.0);
  return row(re, 0.0, true, box, id);
}

// A real root re in the interval of radius 2^-55 about re + shift, as row `id`.
DistinctRoot shiftedRealRow(double re, double shift, slong id) {
  Acb box;
  setBox(box, re, 0x1p-55, 0, 0);
  shiftBox(box, shift, 0);
  return row(re, 0, true, box, id);
}

// The upper root re + im i of a pair in the box about it, as row `id`.
DistinctRoot pairRow(double re, double reRadius, double im, double imRadius, slong id) {
  Acb box;
  setBox(box, re, reRadius, im, imRadius);
  return row(re, im, false, box, id);
}

struct CertificateCase {
  const char* name;
  const char* polynomial;  // FLINT's form: length, then the coefficients from x^0
  std::vector<DistinctRoot> rows;
  bool proven;
};

void PrintTo(const CertificateCase& c, std::ostream* out) { *out << c.name; }

class Certificate : public ::testing::TestWithParam<CertificateCase> {};

TEST_P(Certificate, AcceptsExactlyTheProvenAnswers) {
  const CertificateCase& c = GetParam();
  FmpzPoly h;
  polynomialOf(h, c.polynomial);
  EXPECT_EQ(certified(h, c.rows), c.proven);
}

std::vector<CertificateCase> certificateCases() {
  // x^2 - 3x + 2: the roots 2 and 1. x^2 + 4: +-2i. x^2 + 2x + 5: -1 +- 2i (a real part exactly -1).
  // 2x^2 - 2x + 1: (1 +- i) / 2, both parts exact. x^4 - 1: +-1 and +-i.
  const char* twoAndOne = "3  2 -3 1";
  const char* twoI = "3  4 0 1";
  const char* minusOnePlusTwoI = "3  5 2 1";
  const char* halfPair = "3  1 -2 2";
  const char* fourthRoots = "5  -1 0 0 0 1";
  return {
      {"TwoRealRoots", twoAndOne, {realRow(2, kTiny, 0), realRow(1, kTiny, 1)}, true},
      {"TwoRealRootsInOneRegion", twoAndOne, {realRow(1.5, 0.5, 0), realRow(1.5, 0.5, 0)}, false},
      {"RegionsThatOverlap", twoAndOne, {realRow(1, kTiny, 0), realRow(1, kTiny, 1)}, false},
      // Two regions that share only their end, the root 1: [1 - 2^-54, 1] and [1, 1 + 2^-54].
      {"RegionsThatTouch", twoAndOne, {shiftedRealRow(1, -0x1p-55, 0), shiftedRealRow(1, 0x1p-55, 1)}, false},
      {"RegionsThatNearlyTouch", twoAndOne, {shiftedRealRow(1, -0x1p-55, 0), shiftedRealRow(2, 0x1p-55, 1)}, true},
      {"ARealRootWithANegativeZeroImaginaryPart", twoAndOne, {realRow(2, kTiny, 0), [] {
         DistinctRoot root = realRow(1, kTiny, 1);
         root.im = -0.0;
         return root;
       }()},
       false},
      {"CountsShortOfTheDegree", twoAndOne, {realRow(2, kTiny, 0)}, false},
      {"CountsBeyondTheDegree", twoAndOne, {realRow(2, kTiny, 0), realRow(1, kTiny, 1), realRow(1, kTiny, 2)}, false},
      {"ARegionWithoutItsRoot", twoAndOne, {realRow(2, kTiny, 0), realRow(1.25, kTiny, 1)}, false},
      {"APartNotShownByEveryPoint", twoAndOne, {realRow(2, kTiny, 0), realRow(1, std::ldexp(1.0, -40), 1)}, false},
      {"ARegionTooWide", twoAndOne, {realRow(2, 0.25, 0), realRow(1, 0.25, 1)}, false},
      {"AWrongPart", twoAndOne, {realRow(2, kTiny, 0), realRow(std::nextafter(1.0, 2.0), kTiny, 1)}, false},
      {"RealRootsOfBothSigns", "3  -1 0 1", {realRow(1, kTiny, 0), realRow(-1, kTiny, 1)}, true},
      {"PairOnTheImaginaryAxis", twoI, {pairRow(0, 0, 2, kTiny, 0)}, true},
      {"PairWithARealPartNotProvenZero", twoI, {pairRow(0, kTiny, 2, kTiny, 0)}, false},
      {"PairShownOffTheAxis", twoI, {pairRow(kTiny, 0x1p-70, 2, 0x1p-70, 0)}, false},
      {"PairWithANegativeZeroRealPart", twoI, {pairRow(-0.0, 0, 2, kTiny, 0)}, false},
      {"PairWithAWrongImaginaryPart", twoI, {[] {
         Acb box;
         setBox(box, 0, 0, 2, kTiny);
         return row(0, std::nextafter(2.0, 3.0), false, box, 0);
       }()},
       false},
      {"RealRootInARegionOffTheAxis", twoI, {[] {
         Acb box;
         setBox(box, 0, 0, 2, kTiny);
         return row(0, 0, true, box, 0);
       }()},
       false},
      {"PairInARegionOnTheAxis", twoAndOne, {[] {
         Acb box;
         setBox(box, 1.5, 0.5, 0, 0);
         return row(1.5, 0, false, box, 0);
       }()},
       false},
      {"PairBelowTheAxis", twoI, {pairRow(0, 0, -2, kTiny, 0)}, false},
      {"PairRegionMeetingTheAxis", twoI, {pairRow(0, 0, 2, 2, 0)}, false},
      // Segments of the lines through the roots that end just short of them.
      {"PairJustOffItsVerticalSegment", twoI, {[] {
         Acb box;
         setBox(box, 0, 0, 2, 0x1p-70);
         shiftBox(box, 0, -0x1p-60);
         return row(0, 2, false, box, 0);
       }()},
       false},
      {"PairJustOffItsHorizontalSegment", halfPair, {[] {
         Acb box;
         setBox(box, 0.5, 0x1p-70, 0.5, 0);
         shiftBox(box, 0x1p-60, 0);
         return row(0.5, 0.5, false, box, 0);
       }()},
       false},
      {"PairWithAnExactRealPart", minusOnePlusTwoI, {pairRow(-1, 0, 2, kTiny, 0)}, true},
      {"PairInASquareAboutIt", minusOnePlusTwoI, {pairRow(-1, kTiny, 2, kTiny, 0)}, true},
      {"PairInAFlatBox", minusOnePlusTwoI, {pairRow(-1, 0x1p-70, 2, kTiny, 0)}, true},
      // The root far from the box's centre for the box's narrow side: Newton's steps find it.
      {"PairInAFlatBoxOffItsCentre", minusOnePlusTwoI, {[] {
         Acb box;
         setBox(box, -1, 0x1p-70, 2, kTiny);
         shiftBox(box, 0, 0x1p-62);
         return row(-1, 2, false, box, 0);
       }()},
       true},
      {"PairAtAnExactPoint", halfPair, {pairRow(0.5, 0, 0.5, 0, 0)}, true},
      {"PairAtAPointBesideIt", halfPair, {pairRow(0.5, 0, std::nextafter(0.5, 1.0), 0, 0)}, false},
      {"PairOnAWrongLine", halfPair, {pairRow(0.5, 0, std::nextafter(0.5, 1.0), kTiny, 0)}, false},
      {"PairOnAHorizontalLine", halfPair, {pairRow(0.5, kTiny, 0.5, 0, 0)}, true},
      {"RootsOnBothAxes", fourthRoots, {pairRow(0, 0, 1, kTiny, 0), realRow(1, kTiny, 1), realRow(-1, kTiny, 2)}, true},
      {"OneRootTwice", fourthRoots, {pairRow(0, 0, 1, kTiny, 0), realRow(1, kTiny, 1), realRow(1, kTiny, 2)}, false},
      // The mirror image of a pair's region taken for a second pair: its rows lie below the axis.
      {"MirrorImagesThatOverlap", "5  4 0 5 0 1", {pairRow(0, 0, 1, kTiny, 0), pairRow(0, 0, -1, kTiny, 1)}, false},
      {"ARowNamingAnotherRowsRegion", twoAndOne, {[] {
         DistinctRoot first = realRow(2, kTiny, 1);
         return first;
       }(),
                                                 realRow(1, kTiny, 0)},
       false},
      {"ARowNamingNoRegion", twoAndOne, {realRow(2, kTiny, 0), realRow(1, kTiny, 5)}, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, Certificate, ::testing::ValuesIn(certificateCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A root 10^-400 (its nearest double 0) shows the smallest double of its sign: +-5E-324, never 0.
TEST(CertificateSignRule, APartBelowTheRangeShowsTheSmallestDoubleOfItsSign) {
  for (const int sign : {1, -1}) {
    FmpzPoly h;
    Fmpz power;
    fmpz_ui_pow_ui(power, 10, 400);
    fmpz_poly_set_coeff_fmpz(h, 1, power);
    fmpz_poly_set_coeff_si(h, 0, -sign);
    Acb box;
    arb_set_fmpz(acb_realref(box), power);
    arb_inv(acb_realref(box), acb_realref(box), 2000);
    if (sign < 0) arb_neg(acb_realref(box), acb_realref(box));
    for (const double shown : {sign * kLeast, 0.0, -sign * kLeast, 2 * sign * kLeast}) {
      const std::vector<DistinctRoot> rows{row(shown, 0.0, true, box, 0)};
      EXPECT_EQ(certified(h, rows), shown == sign * kLeast) << sign << " " << shown;
    }
  }
}

// A cluster: two real roots 2^-200 apart beside 3, each row the same double, one region each.
TEST(CertificateCluster, TwoRootsThatShowOneRowEachNeedARegionOfTheirOwn) {
  // (x - 1)(x - 1 - 2^-200)(x - 3) times 2^200.
  FmpzPoly h, factor;
  Fmpz power, c;
  fmpz_one(power);
  fmpz_mul_2exp(power, power, 200);
  fmpz_poly_set_coeff_si(h, 1, 1);
  fmpz_poly_set_coeff_si(h, 0, -1);
  fmpz_poly_set_coeff_fmpz(factor, 1, power);
  fmpz_add_ui(c, power, 1);
  fmpz_neg(c, c);
  fmpz_poly_set_coeff_fmpz(factor, 0, c);
  fmpz_poly_mul(h, h, factor);
  fmpz_poly_zero(factor);
  fmpz_poly_set_coeff_si(factor, 1, 1);
  fmpz_poly_set_coeff_si(factor, 0, -3);
  fmpz_poly_mul(h, h, factor);
  Acb low, high;
  setBox(low, 1, std::ldexp(1.0, -202), 0, 0);
  setBox(high, 1, std::ldexp(1.0, -202), 0, 0);
  Arb step;
  arb_one(step);
  arb_mul_2exp_si(step, step, -200);
  arb_add(acb_realref(high), acb_realref(high), step, 300);
  setPowerOfTwo(arb_radref(acb_realref(high)), std::ldexp(1.0, -202));
  const std::vector<DistinctRoot> apart{realRow(3, kTiny, 0), row(1, 0, true, low, 1), row(1, 0, true, high, 2)};
  EXPECT_TRUE(certified(h, apart));
  Acb both;
  setBox(both, 1, std::ldexp(1.0, -198), 0, 0);
  const std::vector<DistinctRoot> shared{realRow(3, kTiny, 0), row(1, 0, true, both, 1), row(1, 0, true, both, 1)};
  EXPECT_TRUE(certified(h, shared)) << "one region proven to hold both";
  const std::vector<DistinctRoot> one{realRow(3, kTiny, 0), row(1, 0, true, both, 1)};
  EXPECT_FALSE(certified(h, one)) << "a region of two roots given one row";
}

// G(u) = u^2 - 102u + 200 = (u - 2)(u - 100): no root in |u| < 1, though |G_1| beats every other
// term but G_0; (u - 1)(u - 2): |G_1| = |G_0| + |G_2| on |u| = 1, no root inside either.
TEST(CertificatePellet, EveryTermCountsAndEqualityProvesNothing) {
  const auto moved = [](MovedPolynomial& g, std::initializer_list<long> coefficients) {
    slong k = 0;
    for (const long c : coefficients) fmpz_poly_set_coeff_si(g.re, k++, c);
  };
  MovedPolynomial far, touching, near;
  moved(far, {200, -102, 1});
  moved(touching, {2, -3, 1});
  EXPECT_FALSE(pelletProves(far, 1, 0));
  EXPECT_TRUE(pelletProves(far, 1, 3)) << "|u| < 8 holds the root 2 alone";
  EXPECT_FALSE(pelletProves(touching, 1, 0));
  EXPECT_TRUE(pelletProves(touching, 2, 3));
  // The imaginary parts count as much: G(u) = (u - 2i)(u - 100i) = u^2 - 102i u - 200.
  fmpz_poly_set_coeff_si(near.re, 0, -200);
  fmpz_poly_set_coeff_si(near.im, 1, -102);
  fmpz_poly_set_coeff_si(near.re, 2, 1);
  EXPECT_FALSE(pelletProves(near, 1, 0));
  EXPECT_TRUE(pelletProves(near, 1, 3));
}

// h moved exactly: x^2 + 4 moved to 2i, u scaled by 2: h(2i + 2u) = 4u^2 + 8i u.
TEST(CertificateMove, MovesExactlyToAGaussianPoint) {
  FmpzPoly h;
  polynomialOf(h, "3  4 0 1");
  MovedPolynomial g;
  Arf re, im;
  arf_set_si(im, 2);
  ASSERT_TRUE(movedExactly(g, h, re, im));
  EXPECT_EQ(g.exponent, 1);
  FmpzPoly wantRe, wantIm;
  fmpz_poly_set_coeff_si(wantRe, 2, 4);
  fmpz_poly_set_coeff_si(wantIm, 1, 8);
  EXPECT_TRUE(fmpz_poly_equal(g.re, wantRe));
  EXPECT_TRUE(fmpz_poly_equal(g.im, wantIm));
  arf_set_si(re, 1);
  arf_mul_2exp_si(re, re, kMovedExponentBound + 1);
  EXPECT_FALSE(movedExactly(g, h, re, im)) << "a point beyond the bound";
}

struct IntervalCase {
  const char* name;
  const char* polynomial;
  double low, high;
  slong roots;
};

void PrintTo(const IntervalCase& c, std::ostream* out) { *out << c.name; }

class RealRootsBetween : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(RealRootsBetween, CountsEveryRootOfTheClosedInterval) {
  const IntervalCase& c = GetParam();
  FmpzPoly p;
  polynomialOf(p, c.polynomial);
  Arf low, high;
  arf_set_d(low, c.low);
  arf_set_d(high, c.high);
  EXPECT_EQ(realRootsBetween(p, low, high), c.roots);
}

// (x - 1)(x - 2)(x - 3) = x^3 - 6x^2 + 11x - 6; x^2 + 1 has no real root; x^2 - 2 the roots +-1.414.
INSTANTIATE_TEST_SUITE_P(
    Table, RealRootsBetween,
    ::testing::Values(IntervalCase{"AllThreeInside", "4  -6 11 -6 1", 0.5, 3.5, 3},
                      IntervalCase{"TheLowEndARoot", "4  -6 11 -6 1", 1, 1.5, 1},
                      IntervalCase{"TheHighEndARoot", "4  -6 11 -6 1", 1.5, 2, 1},
                      IntervalCase{"BothEndsRoots", "4  -6 11 -6 1", 1, 3, 3},
                      IntervalCase{"JustAboveARoot", "4  -6 11 -6 1", std::nextafter(1.0, 2.0), 1.5, 0},
                      IntervalCase{"APointThatIsARoot", "4  -6 11 -6 1", 2, 2, 1},
                      IntervalCase{"APointThatIsNone", "4  -6 11 -6 1", 2.5, 2.5, 0},
                      IntervalCase{"TwoOfThree", "4  -6 11 -6 1", 0, 2.5, 2},
                      IntervalCase{"NoneOfAPairOffTheAxis", "3  1 0 1", -10, 10, 0},
                      IntervalCase{"ANegativeInterval", "3  -2 0 1", -1.5, -1.25, 1},
                      IntervalCase{"AcrossZero", "3  -2 0 1", -2, 2, 2},
                      IntervalCase{"ALinearPolynomial", "2  -1 3", 0.25, 0.5, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// An exact number (a + b) 2^shift: ties and parts below the smallest double, which no double is.
struct Exact {
  double a;
  double b = 0;
  int shift = 0;
};

void setExact(arf_t x, const Exact& e) {
  Arf b;
  arf_set_d(x, e.a);
  arf_set_d(b, e.b);
  arf_add(x, x, b, ARF_PREC_EXACT, ARF_RND_DOWN);
  arf_mul_2exp_si(x, x, e.shift);
}

struct ShownCase {
  const char* name;
  Exact low, high;  // the interval's ends
  double value;
  bool shown;
};

void PrintTo(const ShownCase& c, std::ostream* out) { *out << c.name; }

class EveryPointShows : public ::testing::TestWithParam<ShownCase> {};

TEST_P(EveryPointShows, TheNearestDoubleTiesToEvenAndTheSignRule) {
  const ShownCase& c = GetParam();
  Arf low, high;
  setExact(low, c.low);
  setExact(high, c.high);
  EXPECT_EQ(everyPointShows(low, high, c.value), c.shown);
  // Mirrored, the same with the value's sign turned.
  arf_neg(low, low);
  arf_neg(high, high);
  if (c.value != 0.0) {
    EXPECT_EQ(everyPointShows(high, low, -c.value), c.shown) << "mirrored";
  }
}

constexpr double kUlp = 0x1p-52;  // the spacing of doubles from 1 to 2
constexpr double kLarge = DBL_MAX;

INSTANTIATE_TEST_SUITE_P(
    Table, EveryPointShows,
    ::testing::Values(
        ShownCase{"APoint", {1}, {1}, 1, true},
        ShownCase{"APointShownAsItsNeighbour", {1}, {1}, 1 + kUlp, false},
        // 1 + ulp/2 lies midway between 1 (even) and 1 + ulp (odd): it shows 1.
        ShownCase{"UpToTheTieOfAnEvenDouble", {1}, {1, kUlp / 2}, 1, true},
        ShownCase{"TheTieNotShownByTheOddOne", {1, kUlp / 2}, {1 + kUlp}, 1 + kUlp, false},
        ShownCase{"JustAboveTheTie", {1, kUlp / 2 + 0x1p-100}, {1 + kUlp}, 1 + kUlp, true},
        ShownCase{"PastTheTie", {1}, {1, kUlp / 2 + 0x1p-100}, 1, false},
        ShownCase{"AnOddDoubleOwnsNeitherTie", {1 + kUlp}, {1 + kUlp, kUlp / 2}, 1 + kUlp, false},
        // Below 1 the spacing halves: 1 - ulp/4 is the tie between 1 - ulp/2 (odd) and 1.
        ShownCase{"TheTieBelowAPowerOfTwo", {1, -kUlp / 4}, {1}, 1, true},
        ShownCase{"BelowTheTieBelowAPowerOfTwo", {1, -kUlp / 4 - 0x1p-100}, {1}, 1, false},
        ShownCase{"ZeroOnlyAsAPoint", {0}, {0}, 0, true},
        ShownCase{"ZeroNotForPartsBesideIt", {0}, {1, 0, -1077}, 0, false},
        ShownCase{"NegativeZeroNever", {0}, {0}, -0.0, false},
        // Parts not 0 below half the smallest double round to 0 and show the smallest double.
        ShownCase{"TheSmallestDoubleForPartsBelowIt", {1, 0, -1077}, {kLeast}, kLeast, true},
        ShownCase{"TheSmallestDoubleNotForZero", {0}, {kLeast}, kLeast, false},
        ShownCase{"TheSmallestDoubleUpToItsTie", {1, 0, -1077}, {5, 0, -1076}, kLeast, true},
        ShownCase{"TheSmallestDoubleNotAtItsTie", {kLeast}, {3, 0, -1075}, kLeast, false},
        ShownCase{"TwiceTheSmallestFromItsLowTie", {3, 0, -1075}, {2 * kLeast}, 2 * kLeast, true},
        ShownCase{"ZeroNotForPartsBelowTheSmallest", {1, 0, -1077}, {1, 0, -1076}, 0, false},
        ShownCase{"TheLargestDouble", {kLarge}, {kLarge}, kLarge, true},
        ShownCase{"TheLargestDoubleBelowItsTie", {kLarge}, {kLarge, 0x1p969}, kLarge, true},
        ShownCase{"TheLargestDoubleNotAtItsTie", {kLarge}, {kLarge, 0x1p970}, kLarge, false},
        // From that tie on (the tie goes to the even 2^1024) an infinity.
        ShownCase{"InfinityFromTheTieOn", {kLarge, 0x1p970}, {1, 0, 1100}, HUGE_VAL, true},
        ShownCase{"InfinityNotBelowTheTie", {kLarge, 0x1p969}, {1, 0, 1100}, HUGE_VAL, false},
        ShownCase{"ACrossingOfZero", {-1}, {1}, 1, false},
        ShownCase{"NotANumber", {1}, {1}, std::numeric_limits<double>::quiet_NaN(), false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace exactstage
