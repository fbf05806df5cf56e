// The certificate: before the roots of a factor are handed back, a proof from h itself, apart from
// how the search found them, that the regions hold them all and that every point of a root's
// region shows the root's row.
//
// Each region is a closed box, proven to hold as many roots of h as rows are given to it: on the
// real axis an interval, its real roots counted exactly; above the axis a box holding a disc that
// Pellet's test proves on h moved exactly to its centre (the box's, or for a single root the one
// the certificate's own Newton steps give), or, where the box is a segment or a point (a part
// exactly known, such as a real part exactly 0), the roots of h on that line counted exactly.
// The regions meet neither each other nor (lying on or strictly above the axis) each other's
// mirror images, and with the mirror images they account for all n roots: so every root lies in
// its region, and no other.
#include "exactstage_certificate.h"

#include <acb.h>
#include <acb_poly.h>
#include <flint/fmpz_poly.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "exactstage_parts.h"

namespace exactstage {

namespace {

// x = m 2^e with the exponent e within the bound; false otherwise.
bool mantissaAndExponent(fmpz_t m, slong& e, const arf_t x) {
  Fmpz exponent;
  arf_get_fmpz_2exp(m, exponent, x);
  if (!fmpz_fits_si(exponent)) return false;
  e = fmpz_get_si(exponent);
  return e >= -kMovedExponentBound && e <= kMovedExponentBound;
}

// p(2^e y) times 2^(-e deg p) when e < 0: integer coefficients, the roots of p divided by 2^e.
// |e| <= 2 kMovedExponentBound and deg p <= 20 keep e k far inside a slong.
void scaledBy(fmpz_poly_t out, const fmpz_poly_t p, slong e) {
  const slong d = fmpz_poly_degree(p);
  fmpz_poly_set(out, p);
  for (slong k = 0; k <= d; ++k) {
    const slong shift = e >= 0 ? e * k : -e * (d - k);
    fmpz_mul_2exp(out->coeffs + k, out->coeffs + k, static_cast<ulong>(shift));
  }
}

// The number of sign changes in the coefficients of q, zeros skipped.
slong signChanges(const fmpz_poly_t q) {
  slong changes = 0;
  int last = 0;
  for (slong k = 0; k < q->length; ++k) {
    const int sign = fmpz_sgn(q->coeffs + k);
    if (sign == 0) continue;
    if (last != 0 && sign != last) ++changes;
    last = sign;
  }
  return changes;
}

// The roots of the square-free q in (0, infinity), q(0) != 0: Descartes' rule decides 0 and 1
// sign changes exactly (the roots are as many as the changes, less an even number), Sturm's
// sequence the rest.
slong positiveRoots(const fmpz_poly_t q) {
  if (fmpz_poly_degree(q) < 1) return 0;
  const slong changes = signChanges(q);
  if (changes <= 1) return changes;
  slong negative = 0;
  slong positive = 0;
  _fmpz_poly_num_real_roots_sturm(&negative, &positive, q->coeffs, q->length);
  return positive;
}

// A region: the closed box [reLow, reHigh] x [imLow, imHigh], exact, and the rows given to it.
struct Region {
  Arf reLow, reHigh, imLow, imHigh;
  const acb_struct* box = nullptr;
  slong rows = 0;
  bool axis = false;  // an interval of the real axis; otherwise a box strictly above it
};

// The ends of the ball x exactly; false for a ball that is not finite.
bool endsOf(arf_t low, arf_t high, const arb_t x) {
  if (!arf_is_finite(arb_midref(x)) || !mag_is_finite(arb_radref(x))) return false;
  Arf radius;
  arf_set_mag(radius, arb_radref(x));
  arf_sub(low, arb_midref(x), radius, ARF_PREC_EXACT, ARF_RND_DOWN);
  arf_add(high, arb_midref(x), radius, ARF_PREC_EXACT, ARF_RND_DOWN);
  return true;
}

bool regionOf(Region& region, const acb_t box) {
  region.box = box;
  if (!endsOf(region.reLow, region.reHigh, acb_realref(box)) ||
      !endsOf(region.imLow, region.imHigh, acb_imagref(box))) {
    return false;
  }
  region.axis = arb_is_zero(acb_imagref(box)) != 0;
  return region.axis || arf_sgn(region.imLow) > 0;
}

// Whether two closed boxes share a point.
bool boxesMeet(const Region& a, const Region& b) {
  return arf_cmp(a.reLow, b.reHigh) <= 0 && arf_cmp(b.reLow, a.reHigh) <= 0 &&
         arf_cmp(a.imLow, b.imHigh) <= 0 && arf_cmp(b.imLow, a.imHigh) <= 0;
}

// The roots of h on the line through the box's centre along its one side of length 0 (`vertical`:
// the real part is exact), within the box, counted exactly: h moved to the point of the line on
// the other axis, G(t) = H(t) or H(i t) along the line, and the real roots t of both its parts.
slong rootsOnSegment(const fmpz_poly_t h, const Region& region, bool vertical) {
  const acb_struct* box = region.box;
  MovedPolynomial g;
  const Arf zero;
  if (!movedExactly(g, h, vertical ? arb_midref(acb_realref(box)) : zero.get(),
                    vertical ? zero.get() : arb_midref(acb_imagref(box)))) {
    return -1;
  }
  if (vertical) {  // H(i t): the coefficient of t^k times i^k
    const slong n = std::max(g.re->length, g.im->length);
    Fmpz re, im;
    FmpzPoly turnedRe, turnedIm;
    for (slong k = 0; k < n; ++k) {
      fmpz_poly_get_coeff_fmpz(re, g.re, k);
      fmpz_poly_get_coeff_fmpz(im, g.im, k);
      // (re + i im) i^k, i^k = 1, i, -1, -i
      if (k % 4 == 1 || k % 4 == 2) fmpz_neg(k % 2 == 1 ? im : re, k % 2 == 1 ? im : re);
      if (k % 4 == 2 || k % 4 == 3) fmpz_neg(k % 2 == 1 ? re : im, k % 2 == 1 ? re : im);
      const bool swapped = k % 2 == 1;
      fmpz_poly_set_coeff_fmpz(turnedRe, k, swapped ? im : re);
      fmpz_poly_set_coeff_fmpz(turnedIm, k, swapped ? re : im);
    }
    fmpz_poly_swap(g.re, turnedRe);
    fmpz_poly_swap(g.im, turnedIm);
  }
  // The common factor of both parts is square-free, as h is: a root of both to the second order
  // would be a double root of h.
  FmpzPoly line;
  fmpz_poly_gcd(line, g.re, g.im);
  if (fmpz_poly_degree(line) < 1) return 0;
  Arf low, high;
  arf_mul_2exp_si(low, vertical ? region.imLow : region.reLow, -g.exponent);
  arf_mul_2exp_si(high, vertical ? region.imHigh : region.reHigh, -g.exponent);
  return realRootsBetween(line, low, high);
}

// Halvings of a disc tried below the largest that fits the box, and Newton's steps to a centre.
constexpr slong kPelletHalvings = 64;
constexpr int kNewtonSteps = 8;

// The sizes |H_j| of the coefficients of H, as balls.
constexpr slong kPelletPrecision = 128;

void coefficientSizes(std::vector<Arb>& sizes, const MovedPolynomial& g) {
  Fmpz c;
  Arb part;
  for (std::size_t j = 0; j < sizes.size(); ++j) {
    fmpz_poly_get_coeff_fmpz(c, g.re, static_cast<slong>(j));
    arb_set_round_fmpz(sizes[j], c, kPelletPrecision);
    fmpz_poly_get_coeff_fmpz(c, g.im, static_cast<slong>(j));
    arb_set_round_fmpz(part, c, kPelletPrecision);
    arb_hypot(sizes[j], sizes[j], part, kPelletPrecision);
  }
}

bool pelletHolds(const std::vector<Arb>& sizes, slong k, slong s) {
  const auto n = static_cast<slong>(sizes.size()) - 1;
  if (k < 0 || k > n || s > kMovedExponentBound * 4 || s < -kMovedExponentBound * 4) return false;
  Arb lead, rest, term;
  for (slong j = 0; j <= n; ++j) {
    arb_mul_2exp_si(term, sizes[static_cast<std::size_t>(j)], j * s);
    if (j == k) {
      arb_swap(lead, term);
    } else {
      arb_add(rest, rest, term, kPelletPrecision);
    }
  }
  return arb_gt(lead, rest) != 0;
}

// Newton's steps on h from the box's centre, at the precision the box is given to: a centre
// nearer to a simple root, where a smaller disc holds it. False where a step is not defined.
bool newtonCentre(acb_t centre, const fmpz_poly_t h, const acb_t box) {
  Mag inner;
  mag_min(inner, arb_radref(acb_realref(box)), arb_radref(acb_imagref(box)));
  Arb size;
  acb_get_mid(centre, box);
  acb_abs(size, centre, 64);
  const slong top = arf_is_zero(arb_midref(size)) ? 0 : arf_abs_bound_lt_2exp_si(arb_midref(size));
  const slong bottom = mag_is_zero(inner) ? top : MAG_EXP(inner) < -kMovedExponentBound ? -kMovedExponentBound
                                                                                          : MAG_EXP(inner);
  const slong precision = std::clamp<slong>(top - bottom + 64, 64, 4 * kMovedExponentBound / 64);
  AcbPoly poly, slope;
  acb_poly_set_fmpz_poly(poly, h, precision);
  acb_poly_derivative(slope, poly, precision);
  Acb value, step;
  for (int t = 0; t < kNewtonSteps; ++t) {
    acb_poly_evaluate(value, poly, centre, precision);
    acb_poly_evaluate(step, slope, centre, precision);
    if (acb_contains_zero(step)) return t > 0;
    acb_div(step, value, step, precision);
    acb_sub(centre, centre, step, precision);
    acb_get_mid(centre, centre);
  }
  return true;
}

// The largest s with the square about `centre` of half-side 2^s inside the box; false where the
// centre lies outside it or on its edge.
bool largestInside(slong& s, const acb_t centre, const acb_t box) {
  Arf room, offset, least;
  bool first = true;
  for (const bool imaginary : {false, true}) {
    const arb_struct* part = imaginary ? acb_imagref(box) : acb_realref(box);
    const arf_struct* at = imaginary ? arb_midref(acb_imagref(centre)) : arb_midref(acb_realref(centre));
    arf_set_mag(room, arb_radref(part));
    arf_sub(offset, at, arb_midref(part), ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_abs(offset, offset);
    arf_sub(room, room, offset, ARF_PREC_EXACT, ARF_RND_DOWN);
    if (arf_sgn(room) <= 0) return false;
    if (first || arf_cmp(room, least) < 0) arf_set(least, room);
    first = false;
  }
  s = arf_abs_bound_lt_2exp_si(least) - 1;  // 2^s <= the room on either side
  return s >= -kMovedExponentBound && s <= kMovedExponentBound;
}

// Whether `rows` roots of h lie in a disc about `centre` inside the box (Pellet's test on h moved
// exactly there, the largest such disc first, then smaller ones).
bool discInBoxHolds(const fmpz_poly_t h, const acb_t centre, const acb_t box, slong rows) {
  slong fits = 0;
  MovedPolynomial g;
  if (!largestInside(fits, centre, box) ||
      !movedExactly(g, h, arb_midref(acb_realref(centre)), arb_midref(acb_imagref(centre)))) {
    return false;
  }
  std::vector<Arb> sizes(static_cast<std::size_t>(std::max(g.re->length, g.im->length)));
  coefficientSizes(sizes, g);
  for (slong t = 0; t <= kPelletHalvings; ++t) {
    if (pelletHolds(sizes, rows, fits - t - g.exponent)) return true;
  }
  return false;
}

// The roots of h in a box above the axis: on a segment or at a point (a part exactly known), the
// roots there; otherwise `rows` roots in a disc inside the box (Pellet), about its centre or, for
// one root, about the centre Newton's steps give. -1 where none proves a count.
slong rootsInBox(const fmpz_poly_t h, const Region& region) {
  const acb_struct* box = region.box;
  const bool reExact = mag_is_zero(arb_radref(acb_realref(box))) != 0;
  const bool imExact = mag_is_zero(arb_radref(acb_imagref(box))) != 0;
  if (reExact != imExact) return rootsOnSegment(h, region, reExact);
  if (reExact) {  // a point: a root of the square-free h there is a simple one
    MovedPolynomial g;
    if (!movedExactly(g, h, arb_midref(acb_realref(box)), arb_midref(acb_imagref(box)))) return -1;
    Fmpz re, im;
    fmpz_poly_get_coeff_fmpz(re, g.re, 0);
    fmpz_poly_get_coeff_fmpz(im, g.im, 0);
    return fmpz_is_zero(re) && fmpz_is_zero(im) ? 1 : 0;
  }
  Acb centre;
  acb_get_mid(centre, box);
  if (discInBoxHolds(h, centre, box, region.rows)) return region.rows;
  if (region.rows == 1 && newtonCentre(centre, h, box) && discInBoxHolds(h, centre, box, 1)) return 1;
  return -1;
}

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

bool movedExactly(MovedPolynomial& out, const fmpz_poly_t h, const arf_t re, const arf_t im) {
  if (!arf_is_finite(re) || !arf_is_finite(im)) return false;
  Fmpz mr, mi;
  slong er = 0;
  slong ei = 0;
  if (!mantissaAndExponent(mr, er, re) || !mantissaAndExponent(mi, ei, im)) return false;
  slong e = 0;
  if (!fmpz_is_zero(mr)) e = er;
  if (!fmpz_is_zero(mi)) e = fmpz_is_zero(mr) ? ei : std::min(er, ei);
  fmpz_mul_2exp(mr, mr, static_cast<ulong>(fmpz_is_zero(mr) ? 0 : er - e));
  fmpz_mul_2exp(mi, mi, static_cast<ulong>(fmpz_is_zero(mi) ? 0 : ei - e));
  // H(u) = h(2^e (m + u)) scaled: Horner's rule on the scaled h, one factor (u + m) at a time.
  FmpzPoly scaled, re2, im2, part;
  scaledBy(scaled, h, e);
  const slong n = fmpz_poly_degree(h);
  FmpzPoly accRe, accIm;
  Fmpz c;
  fmpz_poly_get_coeff_fmpz(c, scaled, n);
  fmpz_poly_set_fmpz(accRe, c);
  for (slong k = n - 1; k >= 0; --k) {
    // (R + i I)(u + mr + i mi) = (R u + mr R - mi I) + i (I u + mr I + mi R)
    fmpz_poly_shift_left(re2, accRe, 1);
    fmpz_poly_scalar_addmul_fmpz(re2, accRe, mr);
    fmpz_poly_scalar_mul_fmpz(part, accIm, mi);
    fmpz_poly_sub(re2, re2, part);
    fmpz_poly_shift_left(im2, accIm, 1);
    fmpz_poly_scalar_addmul_fmpz(im2, accIm, mr);
    fmpz_poly_scalar_addmul_fmpz(im2, accRe, mi);
    Fmpz add;
    fmpz_poly_get_coeff_fmpz(c, re2, 0);
    fmpz_poly_get_coeff_fmpz(add, scaled, k);
    fmpz_add(c, c, add);
    fmpz_poly_set_coeff_fmpz(re2, 0, c);
    fmpz_poly_swap(accRe, re2);
    fmpz_poly_swap(accIm, im2);
  }
  fmpz_poly_swap(out.re, accRe);
  fmpz_poly_swap(out.im, accIm);
  out.exponent = e;
  return true;
}

bool pelletProves(const MovedPolynomial& g, slong k, slong s) {
  std::vector<Arb> sizes(static_cast<std::size_t>(std::max(g.re->length, g.im->length)));
  coefficientSizes(sizes, g);
  return pelletHolds(sizes, k, s);
}

slong realRootsBetween(const fmpz_poly_t p, const arf_t low, const arf_t high) {
  Fmpz a, b;
  slong ea = 0;
  slong eb = 0;
  if (!mantissaAndExponent(a, ea, low) || !mantissaAndExponent(b, eb, high)) return -1;
  const slong f = std::min(fmpz_is_zero(a) ? eb : ea, fmpz_is_zero(b) ? ea : eb);
  if (!fmpz_is_zero(a)) fmpz_mul_2exp(a, a, static_cast<ulong>(ea - f));
  if (!fmpz_is_zero(b)) fmpz_mul_2exp(b, b, static_cast<ulong>(eb - f));
  // P(y) = p(2^f y) scaled: its roots in [a, b].
  FmpzPoly scaled;
  scaledBy(scaled, p, f);
  Fmpz value;
  fmpz_poly_evaluate_fmpz(value, scaled, a);
  slong count = fmpz_is_zero(value) ? 1 : 0;
  if (fmpz_equal(a, b)) return count;
  fmpz_poly_evaluate_fmpz(value, scaled, b);
  count += fmpz_is_zero(value) ? 1 : 0;
  // q(t) = (1 + t)^d P((a + b t) / (1 + t)): its roots t in (0, infinity) are those of P in (a, b).
  const slong d = fmpz_poly_degree(scaled);
  std::vector<FmpzPoly> toward(static_cast<std::size_t>(d + 1));  // (a + b t)^k
  std::vector<FmpzPoly> away(static_cast<std::size_t>(d + 1));    // (1 + t)^k
  FmpzPoly linear, one;
  fmpz_poly_set_coeff_fmpz(linear, 0, a);
  fmpz_poly_set_coeff_fmpz(linear, 1, b);
  fmpz_poly_set_coeff_si(one, 0, 1);
  fmpz_poly_set_coeff_si(one, 1, 1);
  fmpz_poly_set_si(toward[0], 1);
  fmpz_poly_set_si(away[0], 1);
  for (slong k = 1; k <= d; ++k) {
    fmpz_poly_mul(toward[static_cast<std::size_t>(k)], toward[static_cast<std::size_t>(k - 1)], linear);
    fmpz_poly_mul(away[static_cast<std::size_t>(k)], away[static_cast<std::size_t>(k - 1)], one);
  }
  FmpzPoly q, term;
  Fmpz c;
  for (slong k = 0; k <= d; ++k) {
    fmpz_poly_get_coeff_fmpz(c, scaled, k);
    if (fmpz_is_zero(c)) continue;
    fmpz_poly_mul(term, toward[static_cast<std::size_t>(k)], away[static_cast<std::size_t>(d - k)]);
    fmpz_poly_scalar_addmul_fmpz(q, term, c);
  }
  if (fmpz_poly_is_zero(q)) return -1;
  if (fmpz_is_zero(q->coeffs)) fmpz_poly_shift_right(q, q, 1);  // the root at a, counted above
  return count + positiveRoots(q);
}

bool everyPointShows(const arf_t low, const arf_t high, double value) {
  if (std::isnan(value) || !arf_is_finite(low) || !arf_is_finite(high) || arf_cmp(low, high) > 0) return false;
  if (value == 0.0) return !std::signbit(value) && arf_is_zero(low) && arf_is_zero(high);
  // The points of |value|'s sign, mirrored to the positive side.
  Arf from, to;
  if (value > 0) {
    arf_set(from, low);
    arf_set(to, high);
  } else {
    arf_neg(from, high);
    arf_neg(to, low);
  }
  const double size = std::fabs(value);
  constexpr double kLargest = std::numeric_limits<double>::max();
  constexpr double kLeast = std::numeric_limits<double>::denorm_min();
  // The midpoint between the largest double and 2^1024, where rounding reaches infinity.
  Arf overflow, half;
  arf_set_d(overflow, kLargest);
  arf_one(half);
  arf_mul_2exp_si(half, half, 970);
  arf_add(overflow, overflow, half, ARF_PREC_EXACT, ARF_RND_DOWN);
  if (std::isinf(size)) return arf_cmp(from, overflow) >= 0;  // the tie goes to the even 2^1024
  // The points nearest to `size` lie between the midpoints to its neighbours, each end its own
  // when `size` is the even one of the two. Below the least double lie the parts of its sign that
  // round to 0: they show it too, down to 0 itself, which does not.
  const bool even = (std::bit_cast<std::uint64_t>(size) & 1) == 0;
  Arf mid, neighbour;
  bool lowOk = false;
  if (size == kLeast) {
    lowOk = arf_sgn(from) > 0;
  } else {
    arf_set_d(neighbour, std::nextafter(size, 0.0));
    arf_set_d(mid, size);
    arf_add(mid, mid, neighbour, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(mid, mid, -1);
    const int side = arf_cmp(from, mid);
    lowOk = side > 0 || (side == 0 && even);
  }
  if (size == kLargest) {
    arf_set(mid, overflow);
  } else {
    arf_set_d(neighbour, std::nextafter(size, HUGE_VAL));
    arf_set_d(mid, size);
    arf_add(mid, mid, neighbour, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(mid, mid, -1);
  }
  const int side = arf_cmp(to, mid);
  return lowOk && (side < 0 || (side == 0 && even));
}

bool certified(const fmpz_poly_t h, const std::vector<DistinctRoot>& found) {
  const slong n = fmpz_poly_degree(h);
  const std::size_t count = found.size();
  std::vector<Region> regions(count);
  // Each row names its region by the first row in it; that row's box is the region.
  for (std::size_t i = 0; i < count; ++i) {
    const slong id = found[i].regionId;
    if (id < 0 || id >= static_cast<slong>(count)) return false;
    const auto first = static_cast<std::size_t>(id);
    if (found[first].regionId != id) return false;
    if (first == i && !regionOf(regions[i], found[i].region)) return false;
    ++regions[first].rows;
  }
  // Each region holds as many roots as it has rows, and meets no other.
  slong accounted = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Region& region = regions[i];
    if (region.rows == 0) continue;
    const slong roots = region.axis ? realRootsBetween(h, region.reLow, region.reHigh) : rootsInBox(h, region);
    if (roots != region.rows) return false;
    accounted += region.axis ? roots : 2 * roots;
    for (std::size_t j = 0; j < i; ++j) {
      if (regions[j].rows > 0 && boxesMeet(region, regions[j])) return false;
    }
  }
  if (accounted != n) return false;
  // Every point of a region shows its rows: a real root on the axis, imaginary part +0; the upper
  // root of a pair above it.
  for (const DistinctRoot& root : found) {
    const Region& region = regions[static_cast<std::size_t>(root.regionId)];
    if (root.real != region.axis) return false;
    if (!everyPointShows(region.reLow, region.reHigh, root.re)) return false;
    const bool imShown = root.real ? sameBits(root.im, 0.0)
                                   : everyPointShows(region.imLow, region.imHigh, root.im);
    if (!imShown) return false;
  }
  return true;
}

}  // namespace exactstage
