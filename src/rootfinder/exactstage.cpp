// The exact stage: the polynomial scaled to integer coefficients, factored square-free with FLINT
// (the multiplicities), the roots of each factor isolated in certified balls by Arb, and the
// precision raised until every real and imaginary part is pinned to one double, the nearest.
#include "exactstage.h"

#include <acb.h>
#include <acb_poly.h>
#include <flint/fmpq.h>
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Enough for 53 bits and a few guard bits at the first try; most roots pin there.
constexpr slong kStartPrecision = 64;
// A part still straddling the midpoint of two doubles at this precision is taken as the midpoint
// itself (an exact tie); real roots are tested for that exactly first. A part that is exactly 0
// next to a large one needs some 1,100 bits more than the size of that one.
constexpr slong kPrecisionCap = 1 << 14;
// Far beyond any tie test that could fail: a real root still open here takes its ball's centre.
constexpr slong kRealPrecisionCap = 1 << 18;

// One distinct root of a factor, with the factor's multiplicity.
struct DistinctRoot {
  double re;
  double im;  // >= 0: a complex root stands for its conjugate too
  bool real;
  slong multiplicity;
};

// The value of a coefficient as an integer times 10^scale10 * 2^scale2, where scale10 and scale2
// are the least exponents among the non-zero coefficients.
void scaledCoefficient(fmpz_t out, const ExactStageCoefficient& c, slong scale10, slong scale2) {
  fmpz_set_si(out, c.significand);
  fmpz_t power;
  fmpz_init(power);
  fmpz_ui_pow_ui(power, 10, static_cast<ulong>(c.decimalExponent - scale10));
  fmpz_mul(out, out, power);
  fmpz_clear(power);
  fmpz_mul_2exp(out, out, static_cast<ulong>(c.binaryExponent - scale2));
}

bool sameDouble(double a, double b) { return a == b && std::isnan(a) == std::isnan(b); }

// The doubles nearest to the ends of the ball.
struct RoundedEnds {
  double low, high;
};

RoundedEnds roundedEnds(const arb_t x, slong precision) {
  arf_t low, high;
  arf_init(low);
  arf_init(high);
  arb_get_lbound_arf(low, x, precision + 64);
  arb_get_ubound_arf(high, x, precision + 64);
  const RoundedEnds ends{arf_get_d(low, ARF_RND_NEAR), arf_get_d(high, ARF_RND_NEAR)};
  arf_clear(low);
  arf_clear(high);
  return ends;
}

// The nearest double of every point of the ball, when its ends share it (rounding is monotone).
bool pinned(const RoundedEnds& ends, double& out) {
  if (!sameDouble(ends.low, ends.high)) return false;
  out = ends.low + 0.0;  // a ball around 0 gives +0
  return true;
}

// For a real root whose ball has shrunk onto two neighbouring doubles: when the factor vanishes
// exactly at their midpoint, the root is that midpoint, and it rounds to the even one.
bool tieResolved(const RoundedEnds& ends, const fmpz_poly_t factor, double& out) {
  if (!std::isfinite(ends.low) || !std::isfinite(ends.high) ||
      std::nextafter(ends.low, ends.high) != ends.high) {
    return false;
  }
  arf_t mid, upper;
  arf_init(mid);
  arf_init(upper);
  arf_set_d(mid, ends.low);
  arf_set_d(upper, ends.high);
  arf_add(mid, mid, upper, ARF_PREC_EXACT, ARF_RND_DOWN);
  arf_mul_2exp_si(mid, mid, -1);
  fmpq_t point, value;
  fmpq_init(point);
  fmpq_init(value);
  arf_get_fmpq(point, mid);
  fmpz_poly_evaluate_fmpq(value, factor, point);
  const bool tie = fmpq_is_zero(value);
  fmpq_clear(point);
  fmpq_clear(value);
  arf_clear(mid);
  arf_clear(upper);
  if (tie) out = (std::bit_cast<std::uint64_t>(ends.low) & 1) == 0 ? ends.low : ends.high;
  return tie;
}

// Starting points for the roots of h (h(0) != 0), on the circles its Newton polygon gives: for each
// edge (i, j) of the upper convex hull of the points (k, log2 |a_k|), j - i points on the circle of
// radius (|a_i| / |a_j|)^(1 / (j - i)). Roots spread over hundreds of orders of magnitude start near
// their own size; from points on one circle the iteration would take minutes to reach them.
void newtonPolygonStart(acb_ptr start, const fmpz_poly_t h, int attempt) {
  const slong n = fmpz_poly_degree(h);
  std::vector<slong> index;
  std::vector<double> height;
  for (slong k = 0; k <= n; ++k) {
    const fmpz* c = h->coeffs + k;
    if (fmpz_is_zero(c)) continue;
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, c);
    const double point = std::log2(std::fabs(mantissa)) + static_cast<double>(exponent);
    // Upper hull: drop the last point while it lies on or below the line to the new one.
    while (index.size() >= 2) {
      const std::size_t last = index.size() - 1;
      const double cross = static_cast<double>(index[last] - index[last - 1]) * (point - height[last - 1]) -
                           (height[last] - height[last - 1]) * static_cast<double>(k - index[last - 1]);
      if (cross < 0) break;
      index.pop_back();
      height.pop_back();
    }
    index.push_back(k);
    height.push_back(point);
  }
  slong placed = 0;
  for (std::size_t e = 0; e + 1 < index.size(); ++e) {
    const slong count = index[e + 1] - index[e];
    const double logRadius = (height[e] - height[e + 1]) / static_cast<double>(count);
    const double whole = std::floor(logRadius);
    const double scale = std::exp2(logRadius - whole);
    for (slong t = 0; t < count; ++t) {
      // Each circle turned by its own irrational offset: two edges of the same radius (collinear
      // points of the hull) must not put two starting points on one spot, where the iteration
      // divides by their difference.
      const double offset = 0.7 + 1.3 * static_cast<double>(e) + 0.9 * attempt;
      const double angle =
          2 * std::numbers::pi * static_cast<double>(t) / static_cast<double>(count) + offset;
      acb_set_d_d(start + placed, scale * std::cos(angle), scale * std::sin(angle));
      acb_mul_2exp_si(start + placed, start + placed, static_cast<slong>(whole));
      ++placed;
    }
  }
}

// Durand-Kerner steps from `roots` until every root's last correction is below 2^-(precision / 2)
// of its own size, or the step budget is spent; then the number of roots proven isolated. (Arb's
// own loop measures the corrections against the largest root: with roots spread over hundreds of
// orders of magnitude it stops before the small ones have settled, and two of them 1E-300 apart
// beside roots of size 1E300 were never isolated.) Near a cluster the steps gain about a bit
// each, hence a budget that grows with the precision.
slong refineAndValidate(acb_ptr roots, const acb_poly_t poly, slong precision) {
  const slong n = poly->length - 1;
  const slong budget = 4 * n + 64 + precision;
  for (slong step = 0; step < budget; ++step) {
    _acb_poly_refine_roots_durand_kerner(roots, poly->coeffs, poly->length, precision);
    bool settled = true;
    for (slong i = 0; i < n && settled; ++i) {
      settled = acb_rel_accuracy_bits(roots + i) > precision / 2;  // the radius holds the correction
    }
    if (settled) break;
  }
  return _acb_poly_validate_roots(roots, poly->coeffs, poly->length, precision);
}

// One attempt at `precision`: every root of h isolated in its own ball, the real ones proven real
// and made exactly real. The balls start from `roots` (from the last attempt, or the start).
bool isolateRoots(acb_ptr roots, const fmpz_poly_t h, slong precision) {
  const slong n = fmpz_poly_degree(h);
  acb_poly_t ball;
  acb_poly_init(ball);
  acb_poly_set_fmpz_poly(ball, h, precision);
  const slong isolated = refineAndValidate(roots, ball, precision);
  bool done = isolated == n && acb_poly_validate_real_roots(roots, ball, precision) != 0;
  acb_poly_clear(ball);
  if (done) {
    for (slong i = 0; i < n; ++i) {
      if (arb_contains_zero(acb_imagref(roots + i))) arb_zero(acb_imagref(roots + i));
    }
  }
  return done;
}

// The roots of a quadratic a x^2 + b x + c with b^2 - 4ac != 0 as balls at `precision`, from the
// formula: a pair (-b +- i sqrt(4ac - b^2)) / 2a, or two real roots (-b +- sqrt(b^2 - 4ac)) / 2a,
// exactly real. Cheaper than the iteration for the commonest factor there is.
void quadraticRoots(acb_ptr roots, const fmpz_poly_t h, slong precision) {
  fmpz_t discriminant, product;
  fmpz_init(discriminant);
  fmpz_init(product);
  fmpz_mul(discriminant, h->coeffs + 1, h->coeffs + 1);
  fmpz_mul(product, h->coeffs + 2, h->coeffs);
  fmpz_submul_ui(discriminant, product, 4);
  const bool pair = fmpz_sgn(discriminant) < 0;
  fmpz_abs(discriminant, discriminant);
  arb_t root, twiceLead, minusB;
  arb_init(root);
  arb_init(twiceLead);
  arb_init(minusB);
  arb_set_fmpz(root, discriminant);
  arb_sqrt(root, root, precision);
  arb_set_fmpz(twiceLead, h->coeffs + 2);
  arb_mul_2exp_si(twiceLead, twiceLead, 1);
  arb_set_fmpz(minusB, h->coeffs + 1);
  arb_neg(minusB, minusB);
  if (pair) {
    arb_div(acb_realref(roots), minusB, twiceLead, precision);
    arb_div(acb_imagref(roots), root, twiceLead, precision);
    arb_abs(acb_imagref(roots), acb_imagref(roots));
    acb_conj(roots + 1, roots);
  } else {
    arb_add(acb_realref(roots), minusB, root, precision);
    arb_div(acb_realref(roots), acb_realref(roots), twiceLead, precision);
    arb_sub(acb_realref(roots + 1), minusB, root, precision);
    arb_div(acb_realref(roots + 1), acb_realref(roots + 1), twiceLead, precision);
    arb_zero(acb_imagref(roots));
    arb_zero(acb_imagref(roots + 1));
  }
  arb_clear(root);
  arb_clear(twiceLead);
  arb_clear(minusB);
  fmpz_clear(discriminant);
  fmpz_clear(product);
}

// Every root of h in its own ball at `precision`, the real ones exactly real; false when the
// iteration has not isolated them yet.
bool rootsAt(acb_ptr roots, const fmpz_poly_t h, slong precision) {
  if (fmpz_poly_degree(h) == 2) {
    quadraticRoots(roots, h, precision);
    return true;
  }
  return isolateRoots(roots, h, precision);
}

// The roots of h from the balls `roots` isolated at `precision`, one of each conjugate pair, into
// `found`; true when every part is pinned to its double (at the last precisions, the midpoint).
bool rootsAtPrecision(acb_srcptr roots, const fmpz_poly_t h, slong precision, slong multiplicity,
                      std::vector<DistinctRoot>& found) {
  found.clear();
  bool all = true;
  const bool last = precision >= kPrecisionCap;
  const bool lastForReal = precision >= kRealPrecisionCap;
  for (slong i = 0; i < fmpz_poly_degree(h); ++i) {
    const acb_srcptr z = roots + i;
    DistinctRoot root{0.0, 0.0, arb_is_zero(acb_imagref(z)) != 0, multiplicity};
    if (!root.real && arf_sgn(arb_midref(acb_imagref(z))) < 0) continue;  // the conjugate
    const RoundedEnds reEnds = roundedEnds(acb_realref(z), precision);
    bool reDone = pinned(reEnds, root.re);
    if (!reDone && root.real) reDone = tieResolved(reEnds, h, root.re);
    bool imDone = root.real || pinned(roundedEnds(acb_imagref(z), precision), root.im);
    if ((last && !root.real) || lastForReal) {
      // Still on a midpoint: the midpoint itself, rounded to even from the ball's centre.
      if (!reDone) root.re = arf_get_d(arb_midref(acb_realref(z)), ARF_RND_NEAR) + 0.0;
      if (!imDone) root.im = arf_get_d(arb_midref(acb_imagref(z)), ARF_RND_NEAR) + 0.0;
      reDone = imDone = true;
    }
    all = all && reDone && imDone;
    found.push_back(root);
  }
  return all;
}

// The distinct roots of one square-free factor, every part pinned.
void rootsOfFactor(const fmpz_poly_t factor, slong multiplicity, std::vector<DistinctRoot>& out) {
  // A zero root is a factor x of its own (the factor is square-free): exact, and left out of h.
  fmpz_poly_t h;
  fmpz_poly_init(h);
  if (fmpz_is_zero(factor->coeffs)) {
    out.push_back(DistinctRoot{0.0, 0.0, true, multiplicity});
    fmpz_poly_shift_right(h, factor, 1);
  } else {
    fmpz_poly_set(h, factor);
  }
  const slong degree = fmpz_poly_degree(h);
  acb_ptr roots = _acb_vec_init(std::max<slong>(degree, 1));
  int attempt = 0;
  if (degree > 2) newtonPolygonStart(roots, h, attempt);
  std::vector<DistinctRoot> found;
  for (slong precision = kStartPrecision; degree > 0; precision *= 2) {
    if (!rootsAt(roots, h, precision)) {
      // From some starting points the iteration stalls however long it runs; after two precisions
      // without isolated roots it starts afresh from points turned elsewhere on the same circles.
      if (degree > 2 && precision >= 4 * kStartPrecision) newtonPolygonStart(roots, h, ++attempt);
      continue;
    }
    if (rootsAtPrecision(roots, h, precision, multiplicity, found)) break;
  }
  _acb_vec_clear(roots, std::max<slong>(degree, 1));
  fmpz_poly_clear(h);
  out.insert(out.end(), found.begin(), found.end());
}

// Whether some root is surely beyond the double range: the j-th elementary symmetric function of
// the roots is at most C(n, j) R^j for R the largest modulus, so |a(n-j) / a(n)| > C(n, j) 2^(1024 j)
// puts R above 2^1024. Such a polynomial is refused before its roots are isolated, which for
// coefficients spread over hundreds of orders of magnitude can take seconds.
bool rootBeyondDoubleRange(const fmpz_poly_t polynomial) {
  const slong n = fmpz_poly_degree(polynomial);
  const slong leadBits = static_cast<slong>(fmpz_bits(polynomial->coeffs + n));
  for (slong j = 1; j <= n; ++j) {
    const fmpz* c = polynomial->coeffs + (n - j);
    if (fmpz_is_zero(c)) continue;
    // log2 |c| >= bits - 1, log2 |a(n)| < leadBits, log2 C(n, j) <= n
    if (static_cast<slong>(fmpz_bits(c)) - 1 - leadBits - n > 1024 * j) return true;
  }
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int wurzelixExactRoots(
    const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots) {
  slong scale10 = 0;
  slong scale2 = 0;
  bool first = true;
  for (int k = 0; k <= degree; ++k) {
    if (coefficients[k].significand == 0) continue;
    scale10 = first ? coefficients[k].decimalExponent
                    : std::min<slong>(scale10, coefficients[k].decimalExponent);
    scale2 = first ? coefficients[k].binaryExponent
                   : std::min<slong>(scale2, coefficients[k].binaryExponent);
    first = false;
  }

  fmpz_poly_t polynomial;
  fmpz_poly_init2(polynomial, degree + 1);
  fmpz_t c;
  fmpz_init(c);
  for (int k = 0; k <= degree; ++k) {
    if (coefficients[k].significand == 0) continue;
    scaledCoefficient(c, coefficients[k], scale10, scale2);
    fmpz_poly_set_coeff_fmpz(polynomial, k, c);
  }
  fmpz_clear(c);
  if (rootBeyondDoubleRange(polynomial)) {
    fmpz_poly_clear(polynomial);
    return -1;
  }

  fmpz_poly_factor_t factors;
  fmpz_poly_factor_init(factors);
  fmpz_poly_factor_squarefree(factors, polynomial);
  std::vector<DistinctRoot> distinct;
  for (slong i = 0; i < factors->num; ++i) {
    if (fmpz_poly_degree(factors->p + i) > 0) rootsOfFactor(factors->p + i, factors->exp[i], distinct);
  }
  fmpz_poly_factor_clear(factors);
  fmpz_poly_clear(polynomial);

  // Complex pairs by descending real part, then the real roots descending.
  std::sort(distinct.begin(), distinct.end(), [](const DistinctRoot& a, const DistinctRoot& b) {
    if (a.real != b.real) return !a.real;
    if (a.re != b.re) return a.re > b.re;
    return a.im > b.im;
  });
  int written = 0;
  for (const DistinctRoot& root : distinct) {
    for (slong m = 0; m < root.multiplicity; ++m) {
      if (root.real) {
        roots[written++] = ExactStageRoot{root.re, 0.0, 1};
      } else {
        roots[written++] = ExactStageRoot{root.re, root.im, 0};
        roots[written++] = ExactStageRoot{root.re, -root.im, 0};
      }
    }
  }
  return written;
}
