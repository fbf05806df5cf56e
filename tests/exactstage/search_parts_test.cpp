// The search's own decisions on the inputs where one of them is decisive: Pellet's test of the
// discs, the proof that roots are real, the closed ends of an interval on the imaginary axis; and the
// stage's parts, bit for bit, against the nearest doubles MPFR gives at 4,000 bits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "exactstage.h"
#include "exactstage_discs.h"
#include "exact_radius.h"
#include "exactstage_parts.h"

namespace exactstage {
namespace {

// G(u) = u^2 - 102u + 200 = (u - 2)(u - 100) holds no root in |u| < 1, though |G_1| beats every
// term but G_0; on |u| = 1, (u - 1)(u - 2) has |G_1| = |G_0| + |G_2| and no root inside.
TEST(SearchPellet, EveryTermCountsAndEqualityProvesNothing) {
  const auto local = [](LocalPolynomial& g, std::initializer_list<long> coefficients) {
    slong k = 0;
    for (const long c : coefficients) fmpz_poly_set_coeff_si(g.re, k++, c);
  };
  LocalPolynomial far, touching;
  local(far, {200, -102, 1});
  local(touching, {2, -3, 1});
  EXPECT_FALSE(pelletHolds(far, 2, 1, 0));
  EXPECT_TRUE(pelletHolds(far, 2, 1, 3));
  EXPECT_FALSE(pelletHolds(touching, 2, 1, 0));
  EXPECT_TRUE(pelletHolds(touching, 2, 2, 3));
}

// The near-real pair 1 +- 2^-30 i beside 5, its upper root's ball wide enough to meet the axis
// while the three balls stay apart: isolated, yet no proof that it is real, which only the
// validation of the real roots tells (taken as real, the pair would show the double root 1, 1).
TEST(SearchIsolation, ABallMeetingTheAxisIsNoRealRootWithoutItsProof) {
  // (2^60 x^2 - 2^61 x + 2^60 + 1)(x - 5)
  FmpzPoly h, factor;
  Fmpz c;
  fmpz_one(c);
  fmpz_mul_2exp(c, c, 60);
  fmpz_poly_set_coeff_fmpz(h, 2, c);
  fmpz_add_ui(c, c, 1);
  fmpz_poly_set_coeff_fmpz(h, 0, c);
  fmpz_one(c);
  fmpz_mul_2exp(c, c, 61);
  fmpz_neg(c, c);
  fmpz_poly_set_coeff_fmpz(h, 1, c);
  fmpz_poly_set_coeff_si(factor, 1, 1);
  fmpz_poly_set_coeff_si(factor, 0, -5);
  fmpz_poly_mul(h, h, factor);
  const double delta = 0x1p-30;
  const AcbVector roots(3);
  acb_set_d_d(roots + 0, 1 + delta / 2, delta);
  acb_set_d_d(roots + 1, 1, -delta);
  acb_set_d_d(roots + 2, 5, 0);
  const bool isolated = isolateRoots(roots, h, 128, 0);
  slong real = 0;
  for (slong i = 0; i < 3; ++i) real += arb_is_zero(acb_imagref(roots + i)) ? 1 : 0;
  EXPECT_TRUE(!isolated || real == 1) << "isolated with " << real << " real roots";
  // From there the iteration isolates them properly.
  EXPECT_TRUE(rootsAt(roots, h, 128));
  real = 0;
  for (slong i = 0; i < 3; ++i) real += arb_is_zero(acb_imagref(roots + i)) ? 1 : 0;
  EXPECT_EQ(real, 1);
}

// x^2 + 1 has the root i: an interval of the imaginary axis that ends at 1, at either end, holds
// it; one just above 1 does not.
TEST(SearchAxes, TheEndsOfTheIntervalBelongToIt) {
  FmpzPoly h;
  fmpz_poly_set_coeff_si(h, 0, 1);
  fmpz_poly_set_coeff_si(h, 2, 1);
  struct Interval {
    double mid, radius;
    bool on;
  };
  ImaginaryAxis axis;
  countImaginaryAxisRoots(axis, h);
  ASSERT_EQ(axis.roots, 2);
  for (const Interval& interval : {Interval{1 + 0x1p-11, 0x1p-11, true}, Interval{1 - 0x1p-11, 0x1p-11, true},
                                   Interval{1 + 0x1p-11 + 0x1p-40, 0x1p-11, false}}) {
    Acb ball;
    arb_set_d(acb_imagref(ball), interval.mid);
    setPowerOfTwo(arb_radref(acb_imagref(ball)), interval.radius);
    setPowerOfTwo(arb_radref(acb_realref(ball)), 0x1p-20);
    EXPECT_EQ(onImaginaryAxis(axis, ball), interval.on) << interval.mid;
  }
}

// ---- The stage's parts against MPFR ----

constexpr mpfr_prec_t kReference = 4000;

struct Mpfr {
  mpfr_t value;
  Mpfr() { mpfr_init2(value, kReference); }
  ~Mpfr() { mpfr_clear(value); }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;
  operator mpfr_ptr() { return value; }
};

// The double a part shows: MPFR's nearest, a part not 0 whose nearest is 0 the smallest double of
// its sign.
double shownPart(mpfr_ptr x) {
  const double nearest = mpfr_get_d(x, MPFR_RNDN);
  if (nearest != 0.0 || mpfr_zero_p(x)) return nearest + 0.0;
  const double least = std::numeric_limits<double>::denorm_min();
  return mpfr_sgn(x) > 0 ? least : -least;
}

struct Expected {
  double re, im;
  int real;
};

// The roots of a x^2 + b x + c (decimal texts), in the stage's order.
std::vector<Expected> quadratic(const char* a, const char* b, const char* c) {
  Mpfr ma, mb, mc, d, t, re, im;
  mpfr_set_str(ma, a, 10, MPFR_RNDN);
  mpfr_set_str(mb, b, 10, MPFR_RNDN);
  mpfr_set_str(mc, c, 10, MPFR_RNDN);
  mpfr_mul(d, mb, mb, MPFR_RNDN);
  mpfr_mul(t, ma, mc, MPFR_RNDN);
  mpfr_mul_ui(t, t, 4, MPFR_RNDN);
  mpfr_sub(d, d, t, MPFR_RNDN);
  const bool pair = mpfr_sgn(d.value) < 0;
  mpfr_abs(d, d, MPFR_RNDN);
  mpfr_sqrt(d, d, MPFR_RNDN);
  mpfr_mul_ui(t, ma, 2, MPFR_RNDN);
  mpfr_neg(re, mb, MPFR_RNDN);
  if (pair) {
    mpfr_div(re, re, t, MPFR_RNDN);
    mpfr_div(im, d, t, MPFR_RNDN);
    mpfr_abs(im, im, MPFR_RNDN);
    const double shownIm = shownPart(im);
    return {{shownPart(re), shownIm, 0}, {shownPart(re), -shownIm, 0}};
  }
  // Without cancellation: q = -(b + sgn(b) sqrt(D)) / 2, the roots q / a and c / q.
  Mpfr q, first, second;
  if (mpfr_sgn(mb.value) > 0) {
    mpfr_sub(q, re, d, MPFR_RNDN);
  } else {
    mpfr_add(q, re, d, MPFR_RNDN);
  }
  mpfr_div_ui(q, q, 2, MPFR_RNDN);
  mpfr_div(first, q, ma, MPFR_RNDN);
  mpfr_div(second, mc, q, MPFR_RNDN);
  if (mpfr_cmp(first, second) < 0) mpfr_swap(first, second);
  return {{shownPart(first), 0.0, 1}, {shownPart(second), 0.0, 1}};
}

// x^3 - 2: the pair 2^(1/3) (-1 +- i sqrt(3)) / 2, then the real root 2^(1/3).
std::vector<Expected> cubeRootsOfTwo() {
  Mpfr root, re, im, three;
  mpfr_set_ui(root, 2, MPFR_RNDN);
  mpfr_cbrt(root, root, MPFR_RNDN);
  mpfr_div_si(re, root, -2, MPFR_RNDN);
  mpfr_set_ui(three, 3, MPFR_RNDN);
  mpfr_sqrt(three, three, MPFR_RNDN);
  mpfr_mul(im, root, three, MPFR_RNDN);
  mpfr_div_ui(im, im, 2, MPFR_RNDN);
  return {{shownPart(re), shownPart(im), 0}, {shownPart(re), -shownPart(im), 0}, {shownPart(root), 0.0, 1}};
}

struct ReferenceCase {
  const char* name;
  std::vector<ExactStageCoefficient> lowestFirst;
  std::vector<Expected> roots;
};

void PrintTo(const ReferenceCase& c, std::ostream* out) { *out << c.name; }

class ReferenceParts : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceParts, EveryPartIsTheNearestDoubleBitForBit) {
  const ReferenceCase& c = GetParam();
  const int degree = static_cast<int>(c.lowestFirst.size()) - 1;
  std::vector<ExactStageRoot> roots(static_cast<std::size_t>(degree));
  ASSERT_EQ(wurzelixExactRoots(c.lowestFirst.data(), degree, roots.data()), degree);
  ASSERT_EQ(c.roots.size(), roots.size());
  for (std::size_t k = 0; k < roots.size(); ++k) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roots[k].re), std::bit_cast<std::uint64_t>(c.roots[k].re))
        << "root " << k << ": " << roots[k].re << " for " << c.roots[k].re;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(roots[k].im), std::bit_cast<std::uint64_t>(c.roots[k].im))
        << "root " << k << ": " << roots[k].im << " for " << c.roots[k].im;
    EXPECT_EQ(roots[k].real, c.roots[k].real) << "root " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceParts,
    ::testing::Values(
        ReferenceCase{"SquareRootsOfTwo", {{-2, 0, 0}, {0, 0, 0}, {1, 0, 0}}, quadratic("1", "0", "-2")},
        ReferenceCase{"SquareRootsOfAThird", {{-1, 0, 0}, {0, 0, 0}, {3, 0, 0}}, quadratic("3", "0", "-1")},
        ReferenceCase{"CubeRootsOfUnity", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, quadratic("1", "1", "1")},
        ReferenceCase{"ExactParts", {{5, 0, 0}, {2, 0, 0}, {1, 0, 0}}, quadratic("1", "2", "5")},
        ReferenceCase{"SmallAndLargeRealRoots", {{1, 0, 0}, {-3, 17, 0}, {7, -3, 0}},
                      quadratic("7E-3", "-3E17", "1")},
        ReferenceCase{"CubeRootsOfTwo", {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, cubeRootsOfTwo()},
        // Subnormal roots +-1E-310, and roots +-1E-350 below the smallest double.
        ReferenceCase{"SubnormalRoots", {{-1, 0, 0}, {0, 0, 0}, {1, 620, 0}}, quadratic("1E620", "0", "-1")},
        ReferenceCase{"RootsBelowTheRange", {{-1, 0, 0}, {0, 0, 0}, {1, 700, 0}}, quadratic("1E700", "0", "-1")},
        ReferenceCase{"APairBelowTheRange", {{1, 0, 0}, {0, 0, 0}, {1, 700, 0}}, quadratic("1E700", "0", "1")},
        ReferenceCase{"APairWithADistantRealPart", {{3, 0, 0}, {-2, -200, 0}, {1, -400, 0}},
                      quadratic("1E-400", "-2E-200", "3")}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace exactstage
