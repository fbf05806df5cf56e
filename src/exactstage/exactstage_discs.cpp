// Regions proven from the polynomial moved exactly to a point.
//
// Near a cluster far finer than the precision, every evaluation of h drowns in the rounding of its
// terms, whatever the precision the budget allows: two roots 2^-2300 apart relative to their size
// need some 4,600 bits to be told apart at all. Moved exactly to a point c near them, h(c + t) has
// integer coefficients whose low terms are the cluster itself, free of that cancellation: its
// Newton polygon counts the roots near c, Pellet's test proves a disc about c to hold exactly that
// many, and a few bits more in those coordinates part the cluster's members.
#include "exactstage_discs.h"

#include <acb.h>
#include <acb_poly.h>
#include <flint/fmpz_poly.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace exactstage {

namespace {

// The exact Taylor shift of g.re (g.im zero) by the Gaussian integer mr + i mi: a_j += m a_(j+1),
// n rounds.
void gaussianTaylorShift(LocalPolynomial& g, const fmpz_t mr, const fmpz_t mi, slong n) {
  std::vector<Fmpz> a(static_cast<std::size_t>(2 * (n + 1)));
  const auto re = [&](slong j) { return a[static_cast<std::size_t>(2 * j)].get(); };
  const auto im = [&](slong j) { return a[static_cast<std::size_t>(2 * j + 1)].get(); };
  for (slong j = 0; j <= n; ++j) fmpz_poly_get_coeff_fmpz(re(j), g.re, j);
  for (slong i = 0; i < n; ++i) {
    for (slong j = n - 1; j >= i; --j) {
      fmpz_addmul(re(j), mr, re(j + 1));
      fmpz_submul(re(j), mi, im(j + 1));
      fmpz_addmul(im(j), mr, im(j + 1));
      fmpz_addmul(im(j), mi, re(j + 1));
    }
  }
  fmpz_poly_zero(g.re);
  for (slong j = 0; j <= n; ++j) {
    fmpz_poly_set_coeff_fmpz(g.re, j, re(j));
    fmpz_poly_set_coeff_fmpz(g.im, j, im(j));
  }
}

// The point c (the midpoint of `c`, an exact dyadic number) as (mr + i mi) 2^e, and h moved there;
// false, g untouched, for a point beyond kExponentBound.
bool moveTo(LocalPolynomial& g, const fmpz_poly_t h, const acb_t c) {
  const slong n = fmpz_poly_degree(h);
  Fmpz mr, mi, er, ei;
  arf_get_fmpz_2exp(mr, er, arb_midref(acb_realref(c)));
  arf_get_fmpz_2exp(mi, ei, arb_midref(acb_imagref(c)));
  slong reExponent = 0;
  slong imExponent = 0;
  if (!boundedExponent(er, reExponent) || !boundedExponent(ei, imExponent)) return false;
  slong e = 0;
  if (fmpz_is_zero(mr)) {
    e = fmpz_is_zero(mi) ? 0 : imExponent;
  } else {
    e = fmpz_is_zero(mi) ? reExponent : std::min(reExponent, imExponent);
  }
  if (!fmpz_is_zero(mr)) fmpz_mul_2exp(mr, mr, static_cast<ulong>(reExponent - e));
  if (!fmpz_is_zero(mi)) fmpz_mul_2exp(mi, mi, static_cast<ulong>(imExponent - e));
  g.exponent = e;
  scaledArgument(g.re, h, e);
  fmpz_poly_zero(g.im);
  if (fmpz_is_zero(mi)) {
    fmpz_poly_taylor_shift(g.re, g.re, mr);
  } else {
    gaussianTaylorShift(g, mr, mi, n);
  }
  return true;
}

// |G_j| as a ball at `precision`.
void coefficientSize(arb_t out, const LocalPolynomial& g, slong j, slong precision) {
  Arb y;
  Fmpz c;
  fmpz_poly_get_coeff_fmpz(c, g.re, j);
  arb_set_round_fmpz(out, c, precision);
  fmpz_poly_get_coeff_fmpz(c, g.im, j);
  arb_set_round_fmpz(y, c, precision);
  arb_hypot(out, out, y, precision);
}

// log2 |G_j|, or -infinity for a zero coefficient.
double log2Size(const LocalPolynomial& g, slong j) {
  Fmpz c;
  double best = -HUGE_VAL;
  for (const fmpz_poly_struct* part : {g.re.get(), g.im.get()}) {
    fmpz_poly_get_coeff_fmpz(c, part, j);
    if (fmpz_is_zero(c)) continue;
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, c);
    best = std::max(best, std::log2(std::fabs(mantissa)) + static_cast<double>(exponent));
  }
  return best;  // within half a bit of log2 |G_j|
}

// The smallest disc about the centre of g that Pellet's test proves for the fewest roots it can
// (for exactly `wanted` roots, where that is not 0): the Newton polygon of G (upper hull of (j,
// log2 |G_j|)) gives the root radii; at each vertex k with a clear gap to the next radius, radii
// from just above the k-th one are tried. False where no vertex passes.
bool fewestRootsDisc(const LocalPolynomial& g, slong n, slong wanted, slong& count, slong& logRadius) {
  NewtonPolygon polygon;
  for (slong j = 0; j <= n; ++j) {
    const double point = log2Size(g, j);
    if (std::isfinite(point)) addPoint(polygon, j, point);
  }
  const std::vector<slong>& index = polygon.index;
  const std::vector<double>& height = polygon.height;
  const auto radius = [&](std::size_t edge) {  // log2 of the radius of edge (edge, edge + 1)
    return (height[edge] - height[edge + 1]) / static_cast<double>(index[edge + 1] - index[edge]);
  };
  for (std::size_t t = 0; t < index.size(); ++t) {
    const slong k = index[t];
    if (k == 0 || (wanted != 0 && k != wanted)) continue;
    const double right = t + 1 < index.size() ? radius(t) : HUGE_VAL;
    // A zero G_0: c is a root of h itself, the left radius 0.
    const double left = t > 0 ? radius(t - 1) : right - 256;
    if (!(right - left >= 3)) continue;
    const auto low = static_cast<slong>(std::ceil(left));
    const double high = std::isfinite(right) ? std::floor(right) : left + 64;
    for (const slong step : {1, 2, 3, 5, 8, 16, 32}) {
      const slong s = low + step;
      if (static_cast<double>(s) >= high) break;
      if (pelletHolds(g, n, k, s)) {
        count = k;
        logRadius = s;
        return true;
      }
    }
    if (std::isfinite(right)) {
      const auto s = static_cast<slong>(std::floor((left + right) / 2));
      if (pelletHolds(g, n, k, s)) {
        count = k;
        logRadius = s;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// s comes from G's Newton polygon, whose heights are the bit lengths of its coefficients (h's,
// scaled by exponents within kExponentBound): |j s| stays far inside a slong.
bool pelletHolds(const LocalPolynomial& g, slong n, slong k, slong s) {
  constexpr slong kPrecision = 128;
  Arb size, lead, rest;
  for (slong j = 0; j <= n; ++j) {
    coefficientSize(size, g, j, kPrecision);
    arb_mul_2exp_si(size, size, j * s);
    if (j == k) {
      arb_set(lead, size);
    } else {
      arb_add(rest, rest, size, kPrecision);
    }
  }
  return arb_gt(lead, rest) != 0;
}

void discBox(acb_t box, const Disc& d) {
  acb_set(box, d.centre);
  mag_one(arb_radref(acb_realref(box)));
  mag_mul_2exp_si(arb_radref(acb_realref(box)), arb_radref(acb_realref(box)), d.logRadius);
  mag_set(arb_radref(acb_imagref(box)), arb_radref(acb_realref(box)));
}

bool onAxis(const Disc& d) { return arf_is_zero(arb_midref(acb_imagref(d.centre))) != 0; }

void roundedCentre(acb_t out, const acb_t point, slong logRadius, slong extra) {
  acb_get_mid(out, point);
  Arb size;
  acb_abs(size, out, 64);
  const slong top = arf_is_zero(arb_midref(size)) ? logRadius : arf_abs_bound_lt_2exp_si(arb_midref(size));
  const slong bits = std::max<slong>(top - logRadius + extra, 2);
  acb_set_round(out, out, bits);
  acb_get_mid(out, out);  // a point: the rounding moved it, and the disc is about where it now is
}

bool discAt(Disc& disc, LocalPolynomial& g, const fmpz_poly_t h, const acb_t centre, slong wanted) {
  if (!moveTo(g, h, centre)) return false;
  slong count = 0;
  slong s = 0;
  if (!fewestRootsDisc(g, fmpz_poly_degree(h), wanted, count, s)) return false;
  acb_set(disc.centre, centre);
  disc.count = count;
  disc.logRadius = s + g.exponent;
  return true;
}

void localBalls(acb_poly_t out, const LocalPolynomial& g, slong n, slong precision) {
  acb_poly_fit_length(out, n + 1);
  for (slong j = 0; j <= n; ++j) {
    Fmpz c;
    fmpz_poly_get_coeff_fmpz(c, g.re, j);
    arb_set_round_fmpz(acb_realref(out->coeffs + j), c, precision);
    fmpz_poly_get_coeff_fmpz(c, g.im, j);
    arb_set_round_fmpz(acb_imagref(out->coeffs + j), c, precision);
  }
  _acb_poly_set_length(out, n + 1);
  _acb_poly_normalise(out);
}

bool localNewtonPoint(acb_t out, const LocalPolynomial& g, slong n, slong order, const acb_t centre,
                      slong logRadius, slong precision) {
  AcbPoly poly, slope;
  localBalls(poly, g, n, precision);
  for (slong d = 0; d < order; ++d) acb_poly_derivative(poly, poly, precision);
  acb_poly_derivative(slope, poly, precision);
  Acb u, value, step;
  bool moved = true;
  for (slong t = 0; t < kStepsToPin; ++t) {
    acb_poly_evaluate(value, poly, u, precision);
    acb_poly_evaluate(step, slope, u, precision);
    if (acb_contains_zero(step)) {
      moved = t > 0;
      break;
    }
    acb_div(step, value, step, precision);
    acb_sub(u, u, step, precision);
    acb_get_mid(u, u);
  }
  if (moved) {
    acb_mul_2exp_si(u, u, g.exponent);
    acb_get_mid(out, centre);
    arf_add(arb_midref(acb_realref(out)), arb_midref(acb_realref(out)), arb_midref(acb_realref(u)),
            ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_add(arb_midref(acb_imagref(out)), arb_midref(acb_imagref(out)), arb_midref(acb_imagref(u)),
            ARF_PREC_EXACT, ARF_RND_DOWN);
    roundedCentre(out, out, logRadius - precision, 64);
  }
  return moved;
}

bool discInside(const Disc& inner, const Disc& outer) {
  Acb d;
  Arb distance, bound;
  // Exactly: two centres deep in a cluster agree in far more than 256 bits.
  acb_sub(d, inner.centre, outer.centre, ARF_PREC_EXACT);
  acb_abs(distance, d, 256);
  arb_one(bound);
  arb_mul_2exp_si(bound, bound, inner.logRadius);
  arb_add(distance, distance, bound, 256);
  arb_one(bound);
  arb_mul_2exp_si(bound, bound, outer.logRadius);
  return arb_le(distance, bound) != 0;
}

bool discsMeet(const Disc& a, const Disc& b) {
  Acb x, y;
  discBox(x, a);
  discBox(y, b);
  bool meet = acb_overlaps(x, y) != 0;
  acb_conj(y, y);
  meet = meet || acb_overlaps(x, y) != 0;
  return meet;
}

bool meetsAxis(const Disc& d) {
  Acb box;
  discBox(box, d);
  return arb_contains_zero(acb_imagref(box)) != 0;
}

bool discPinned(const Disc& d) {
  Acb box;
  discBox(box, d);
  double part = 0.0;
  const slong precision = 64;
  bool done = pinned(acb_realref(box), roundedEnds(acb_realref(box), precision), part);
  if (!onAxis(d)) done = done && pinned(acb_imagref(box), roundedEnds(acb_imagref(box), precision), part);
  return done;
}

}  // namespace exactstage
