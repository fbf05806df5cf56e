// Exact counts on the axes: the real roots of an integer polynomial in an interval (Sturm
// sequences of the polynomial moved exactly to each end), and whether a root lies on the imaginary
// axis, where no ball pins a real part of exactly 0.
#include <flint/fmpz_poly.h>

#include "exactstage_parts.h"

namespace exactstage {

namespace {

// How many real roots of the square-free h exceed c (a dyadic number), and whether c is one: the
// positive roots of h(c + t), counted with Sturm sequences; -1 for a c beyond kExponentBound.
slong realRootsAbove(const fmpz_poly_t h, const arf_t c, bool& rootAtC) {
  Fmpz m, e;
  arf_get_fmpz_2exp(m, e, c);  // c = m 2^e
  slong exponent = 0;
  if (!boundedExponent(e, exponent)) return -1;
  FmpzPoly g;
  scaledArgument(g, h, exponent);
  fmpz_poly_taylor_shift_divconquer(g, g, m);  // g(m + t): t > 0 is x > c
  rootAtC = fmpz_is_zero(g->coeffs);
  if (rootAtC) fmpz_poly_shift_right(g, g, 1);
  slong negative = 0;
  slong positive = 0;
  if (fmpz_poly_degree(g) > 0) _fmpz_poly_num_real_roots_sturm(&negative, &positive, g->coeffs, g->length);
  return positive;
}

// The real roots of h in the closed interval [low, high], exactly; 0 where an end lies beyond
// kExponentBound (no root is claimed there).
slong realRootsIn(const fmpz_poly_t h, const arf_t low, const arf_t high) {
  bool atLow = false;
  bool atHigh = false;
  const slong aboveLow = realRootsAbove(h, low, atLow);
  const slong aboveHigh = realRootsAbove(h, high, atHigh);
  if (aboveLow < 0 || aboveHigh < 0) return 0;
  return aboveLow - aboveHigh + (atLow ? 1 : 0);
}

}  // namespace

void scaledArgument(fmpz_poly_t g, const fmpz_poly_t h, slong e) {
  const slong n = fmpz_poly_degree(h);
  fmpz_poly_set(g, h);
  for (slong k = 0; k <= n; ++k) {
    const slong shift = e >= 0 ? e * k : -e * (n - k);  // |e| <= kExponentBound, k <= 20
    fmpz_mul_2exp(g->coeffs + k, g->coeffs + k, static_cast<ulong>(shift));
  }
}

// h(iy) = E(y) + i O(y) with E, O real, and the roots iy of h are the real roots y of gcd(E, O):
// gcd(h(iy), h(-iy)), square-free as h is, so that Sturm's count is that of distinct roots.
void countImaginaryAxisRoots(ImaginaryAxis& axis, const fmpz_poly_t h) {
  const slong n = fmpz_poly_degree(h);
  FmpzPoly even, odd;
  Fmpz c;
  for (slong k = 0; k <= n; ++k) {
    fmpz_poly_get_coeff_fmpz(c, h, k);
    if (k % 4 == 2 || k % 4 == 3) fmpz_neg(c, c);  // i^k = 1, i, -1, -i
    fmpz_poly_set_coeff_fmpz(k % 2 == 0 ? even : odd, k, c);
  }
  fmpz_poly_gcd(axis.common, even, odd);
  axis.roots = fmpz_poly_degree(axis.common) > 0 ? fmpz_poly_num_real_roots_sturm(axis.common) : 0;
}

bool everyCandidateOnTheAxis(ImaginaryAxis& axis, const fmpz_poly_t h, slong candidates) {
  if (candidates == 0) return false;
  if (axis.roots < 0) countImaginaryAxisRoots(axis, h);
  return candidates == axis.roots;
}

// One real root of gcd(E, O) in the ball's imaginary range is the ball's root.
bool onImaginaryAxis(const ImaginaryAxis& axis, acb_srcptr ball) {
  if (axis.roots == 0) return false;
  Arf low, high;
  arb_get_interval_arf(low, high, acb_imagref(ball), 4 * kPrecisionCap);
  return realRootsIn(axis.common, low, high) > 0;
}

}  // namespace exactstage
