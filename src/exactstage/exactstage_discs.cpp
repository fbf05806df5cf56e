// The exact stage: the polynomial scaled to integer coefficients, factored square-free with FLINT
// (the multiplicities), the roots of each factor isolated in certified balls by Arb, and the
// precision raised until every real and imaginary part is pinned to one double, the nearest, all
// within a fixed budget. Roots the budget does not isolate (a cluster far finer than the
// precision) are found in discs proven on the polynomial moved exactly near them. Before a root is
// handed back, a certificate proves it (see certified).
#include "exactstage.h"

#include <acb.h>
#include <acb_poly.h>
#include <arb_fmpz_poly.h>
#include <flint/fmpq.h>
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace {

// The budget of one polynomial; every loop of the stage is bounded by it. Precisions run
// kStartPrecision, twice that, ... up to kIsolationCap while the roots of a factor are not yet
// isolated, at most kStepsPerPrecision Durand-Kerner steps each for a factor of degree n (Arb's
// own default is of that order); the starting points are renewed at most kRestarts times. Roots
// isolated go on being refined, up to kPrecisionCap and kStepsToPin steps a precision (they
// converge quadratically, a few steps double their bits), until each part is pinned. At degree
// 10 the slowest inputs known take some 35 ms. 64 bits are enough for 53 and a few guard bits, and most
// roots pin there; a part that is exactly 0 beside one of size 2^e needs some 1,100 + e bits.
constexpr slong kStartPrecision = 64;
constexpr slong kIsolationCap = 1 << 10;
constexpr slong kPrecisionCap = 1 << 12;
constexpr slong kStepsPerPrecision(slong n) { return 4 * n + 64; }
constexpr slong kStepsToPin = 8;
constexpr int kRestarts = 2;
// Roots not isolated at kIsolationCap: the polynomial moved exactly to each approximation, discs
// proven there (Pellet's test), a cluster's disc shrunk by at most kZoomSteps steps of kIsolationCap
// bits in those coordinates until its members part. What the budget leaves undone is shown as a
// point of a certified region: a part still open at kPrecisionCap (no exact tie, not exactly 0)
// takes the nearest double of its region's centre, or +0 for a real part whose region holds 0.

// A box of the complex plane (an acb ball), copied as a value.
struct Box {
  acb_t value;
  Box() { acb_init(value); }
  ~Box() { acb_clear(value); }
  Box(const Box& other) {
    acb_init(value);
    acb_set(value, other.value);
  }
  Box& operator=(const Box& other) {
    acb_set(value, other.value);
    return *this;
  }
};

// One distinct root of a factor, with the factor's multiplicity, and the region it was proven
// in: `regionRoots` roots of the factor lie in `region` (roots that share a region share its id);
// a region on the axis is its own mirror image and holds the conjugates of its roots, one off the
// axis lies above it and stands for its mirror image too. `budgetEnd`: the budget ended before
// every point of the region showed one row, and the root is shown at a point of it.
struct DistinctRoot {
  double re;
  double im;  // >= 0: a complex root stands for its conjugate too
  bool real;
  slong multiplicity;
  Box region{};
  slong regionId = -1;
  slong regionRoots = 0;
  bool regionAxis = false;
  bool budgetEnd = false;
};

// The root's region: `box`, holding `roots` roots, the first of them the root at index `id`.
void setRegion(DistinctRoot& root, const acb_t box, slong id, slong roots, bool axis, bool budgetEnd) {
  acb_set(root.region.value, box);
  root.regionId = id;
  root.regionRoots = roots;
  root.regionAxis = axis;
  root.budgetEnd = budgetEnd;
}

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

constexpr double kSmallest = std::numeric_limits<double>::denorm_min();

// The double shown for a part that is not 0 but whose nearest double is: the smallest double of its
// sign, so that the table shows the minus sign of a negative part however small.
double signedSmallest(double nearest, int sign) {
  if (nearest != 0.0 || sign == 0) return nearest + 0.0;
  return sign > 0 ? kSmallest : -kSmallest;
}

// The nearest double of x, a part known to have sign `sign` (0: exactly 0).
double nearestShown(const arf_t x, int sign) {
  return sign == 0 ? 0.0 : signedSmallest(arf_get_d(x, ARF_RND_NEAR), sign);
}

// The double every point of the ball `part` shows, when there is one: the nearest double of both
// its ends (rounding is monotone). A part not 0 never gives 0 (signedSmallest). Open while the
// ball holds 0, unless it is exactly 0.
bool pinned(const arb_t part, const RoundedEnds& ends, double& out) {
  if (arb_is_zero(part)) {
    out = 0.0;
    return true;
  }
  const int sign = arb_is_positive(part) ? 1 : arb_is_negative(part) ? -1 : 0;
  if (sign == 0 || std::bit_cast<std::uint64_t>(ends.low) != std::bit_cast<std::uint64_t>(ends.high)) {
    return false;
  }
  out = signedSmallest(ends.low, sign);
  return true;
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
// of its own size, or `steps` steps are spent; then the number of roots proven isolated. (Arb's
// own loop measures the corrections against the largest root: with roots spread over hundreds of
// orders of magnitude it stops before the small ones have settled, and two of them 1E-300 apart
// beside roots of size 1E300 were never isolated.)
slong refineAndValidate(acb_ptr roots, const acb_poly_t poly, slong precision, slong steps) {
  const slong n = poly->length - 1;
  for (slong step = 0; step < steps; ++step) {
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
bool isolateRoots(acb_ptr roots, const fmpz_poly_t h, slong precision, slong steps) {
  const slong n = fmpz_poly_degree(h);
  acb_poly_t ball;
  acb_poly_init(ball);
  acb_poly_set_fmpz_poly(ball, h, precision);
  const slong isolated = refineAndValidate(roots, ball, precision, steps);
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
  } else if (fmpz_is_zero(h->coeffs + 1)) {
    arb_div(acb_realref(roots), root, twiceLead, precision);
    arb_neg(acb_realref(roots + 1), acb_realref(roots));
    arb_zero(acb_imagref(roots));
    arb_zero(acb_imagref(roots + 1));
  } else {
    // Without cancellation: q = -(b + sgn(b) sqrt(D)) / 2, the roots q / a and c / q (-b + sqrt(D)
    // loses every bit of the small root when b^2 is far above 4ac).
    arb_t q, lead, constant;
    arb_init(q);
    arb_init(lead);
    arb_init(constant);
    if (fmpz_sgn(h->coeffs + 1) > 0) {
      arb_sub(q, minusB, root, precision);
    } else {
      arb_add(q, minusB, root, precision);
    }
    arb_mul_2exp_si(q, q, -1);
    arb_set_fmpz(lead, h->coeffs + 2);
    arb_set_fmpz(constant, h->coeffs);
    arb_div(acb_realref(roots), q, lead, precision);
    arb_div(acb_realref(roots + 1), constant, q, precision);
    arb_zero(acb_imagref(roots));
    arb_zero(acb_imagref(roots + 1));
    arb_clear(q);
    arb_clear(lead);
    arb_clear(constant);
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
  const slong n = fmpz_poly_degree(h);
  return isolateRoots(roots, h, precision, precision > kIsolationCap ? kStepsToPin : kStepsPerPrecision(n));
}

// The part of one root from its ball: the nearest double when the ball's ends share it (for a
// real root also an exact tie), false while still open. At the last precision an open part takes
// the nearest double of the ball's centre; a real part whose ball still holds 0 takes +0, as its
// centre would give 0 a sign the root need not have.
bool partOf(const arb_t part, bool last, slong precision, double& out, bool realPart = true,
            bool* open = nullptr) {
  const RoundedEnds ends = roundedEnds(part, precision);
  if (pinned(part, ends, out)) return true;
  if (!last) return false;
  if (open != nullptr) *open = true;
  const int sign = arb_is_positive(part) ? 1 : arb_is_negative(part) ? -1 : 0;
  out = realPart && sign == 0 ? 0.0 : nearestShown(arb_midref(part), sign == 0 ? 1 : sign);
  return true;
}

// Defined with the regions proven on the polynomial moved exactly to a point, below.
bool zoomedRootBox(const fmpz_poly_t h, acb_srcptr ball, bool real, acb_t box);
bool onImaginaryAxis(const fmpz_poly_t h, acb_srcptr ball);

// The roots of h from the balls `roots` isolated at `precision`, one of each conjugate pair, into
// `found`; true when every part is pinned to its double (at the last precision, the centre).
bool rootsAtPrecision(acb_srcptr roots, const fmpz_poly_t h, slong precision, slong multiplicity,
                      std::vector<DistinctRoot>& found) {
  found.clear();
  bool all = true;
  const bool last = precision >= kPrecisionCap;
  const slong n = fmpz_poly_degree(h);
  for (slong i = 0; i < n; ++i) {
    const acb_srcptr z = roots + i;
    DistinctRoot root{0.0, 0.0, arb_is_zero(acb_imagref(z)) != 0, multiplicity};
    if (!root.real && arf_sgn(arb_midref(acb_imagref(z))) < 0) continue;  // the conjugate
    acb_t region;
    acb_init(region);
    acb_set(region, z);
    // A root on the imaginary axis has real part 0 exactly, which no ball pins.
    if (!root.real && arb_contains_zero(acb_realref(region)) && onImaginaryAxis(h, region)) {
      arb_zero(acb_realref(region));
    }
    double part = 0.0;
    const bool open = last && (!partOf(acb_realref(region), false, precision, part) ||
                               (!root.real && !partOf(acb_imagref(region), false, precision, part, false)));
    // At the last precision a part still open: the root's disc, shrunk in exact local coordinates.
    if (open) zoomedRootBox(h, z, root.real, region);
    bool stillOpen = false;
    const bool reDone = partOf(acb_realref(region), last, precision, root.re, true, &stillOpen);
    const bool imDone = root.real ||
                        partOf(acb_imagref(region), last, precision, root.im, false, &stillOpen);
    all = all && reDone && imDone;
    setRegion(root, region, static_cast<slong>(found.size()), 1, root.real, stillOpen);
    acb_clear(region);
    found.push_back(root);
  }
  return all;
}

// How many real roots of the square-free h exceed c (a dyadic number), and whether c is one: the
// positive roots of h(c + t), counted with Sturm sequences.
slong realRootsAbove(const fmpz_poly_t h, const arf_t c, bool& rootAtC) {
  const slong n = fmpz_poly_degree(h);
  fmpz_t m, e;
  fmpz_init(m);
  fmpz_init(e);
  arf_get_fmpz_2exp(m, e, c);  // c = m 2^e
  const slong exponent = fmpz_get_si(e);
  // g(u) = h(2^e u), times 2^(-e n) when e < 0: integer coefficients, the same signs.
  fmpz_poly_t g;
  fmpz_poly_init(g);
  fmpz_poly_set(g, h);
  for (slong k = 0; k <= n; ++k) {
    const slong shift = exponent >= 0 ? exponent * k : -exponent * (n - k);
    fmpz_mul_2exp(g->coeffs + k, g->coeffs + k, static_cast<ulong>(shift));
  }
  fmpz_poly_taylor_shift_divconquer(g, g, m);  // g(m + t): t > 0 is x > c
  rootAtC = fmpz_is_zero(g->coeffs);
  if (rootAtC) fmpz_poly_shift_right(g, g, 1);
  slong negative = 0;
  slong positive = 0;
  if (fmpz_poly_degree(g) > 0) _fmpz_poly_num_real_roots_sturm(&negative, &positive, g->coeffs, g->length);
  fmpz_poly_clear(g);
  fmpz_clear(m);
  fmpz_clear(e);
  return positive;
}

// The real roots of h in the closed interval [low, high], exactly.
slong realRootsIn(const fmpz_poly_t h, const arf_t low, const arf_t high) {
  bool atLow = false;
  bool atHigh = false;
  const slong aboveLow = realRootsAbove(h, low, atLow);
  const slong aboveHigh = realRootsAbove(h, high, atHigh);
  return aboveLow - aboveHigh + (atLow ? 1 : 0);
}

// For the approximations `points` of the roots of h (n of them): boxes of half-side n |W_i|
// about them, W_i = h(z_i) / (lead prod_{j != i} (z_i - z_j)) the Weierstrass correction. The
// discs of those radii hold every root, each connected component of their union as many as it
// has discs (Braess and Hadeler; Carstensen); the boxes, which hold the discs, then do the same
// for each component of theirs, a union of whole components of discs.
void weierstrassBoxes(acb_ptr boxes, acb_srcptr points, const fmpz_poly_t h, slong precision) {
  const slong n = fmpz_poly_degree(h);
  acb_ptr z = _acb_vec_init(n);
  for (slong i = 0; i < n; ++i) acb_get_mid(z + i, points + i);
  acb_t value, product, difference;
  acb_init(value);
  acb_init(product);
  acb_init(difference);
  mag_t radius;
  mag_init(radius);
  for (slong i = 0; i < n; ++i) {
    arb_fmpz_poly_evaluate_acb(value, h, z + i, precision);
    acb_set_fmpz(product, h->coeffs + n);
    for (slong j = 0; j < n; ++j) {
      if (j == i) continue;
      acb_sub(difference, z + i, z + j, precision);
      acb_mul(product, product, difference, precision);
    }
    acb_div(value, value, product, precision);  // a product holding 0 gives an infinite radius
    acb_get_mag(radius, value);
    mag_mul_ui(radius, radius, static_cast<ulong>(n));
    acb_set(boxes + i, z + i);
    mag_set(arb_radref(acb_realref(boxes + i)), radius);
    mag_set(arb_radref(acb_imagref(boxes + i)), radius);
  }
  mag_clear(radius);
  acb_clear(value);
  acb_clear(product);
  acb_clear(difference);
  _acb_vec_clear(z, n);
}


// ---- Regions proven from the polynomial moved exactly to a point ----
//
// Near a cluster far finer than the precision, every evaluation of h drowns in the rounding of its
// terms, whatever the precision the budget allows: two roots 2^-2300 apart relative to their size
// need some 4,600 bits to be told apart at all. Moved exactly to a point c near them, h(c + t) has
// integer coefficients whose low terms are the cluster itself, free of that cancellation: its
// Newton polygon counts the roots near c, Pellet's test proves a disc about c to hold exactly that
// many, and a few bits more in those coordinates part the cluster's members.

// G(u) = sum (re_k + i im_k) u^k, u = (x - c) / 2^exponent: h(c + 2^exponent u), times
// 2^(-exponent n) when exponent < 0. Its roots are those of h, moved and scaled exactly.
struct LocalPolynomial {
  fmpz_poly_t re, im;
  slong exponent = 0;
  LocalPolynomial() {
    fmpz_poly_init(re);
    fmpz_poly_init(im);
  }
  ~LocalPolynomial() {
    fmpz_poly_clear(re);
    fmpz_poly_clear(im);
  }
  LocalPolynomial(const LocalPolynomial&) = delete;
  LocalPolynomial& operator=(const LocalPolynomial&) = delete;
};

// The point c (the midpoint of `c`, an exact dyadic number) as (mr + i mi) 2^e, and h moved there.
void moveTo(LocalPolynomial& g, const fmpz_poly_t h, const acb_t c) {
  const slong n = fmpz_poly_degree(h);
  fmpz_t mr, mi, er, ei;
  fmpz_init(mr);
  fmpz_init(mi);
  fmpz_init(er);
  fmpz_init(ei);
  arf_get_fmpz_2exp(mr, er, arb_midref(acb_realref(c)));
  arf_get_fmpz_2exp(mi, ei, arb_midref(acb_imagref(c)));
  slong e = 0;
  if (fmpz_is_zero(mr)) {
    e = fmpz_is_zero(mi) ? 0 : fmpz_get_si(ei);
  } else {
    e = fmpz_is_zero(mi) ? fmpz_get_si(er) : std::min(fmpz_get_si(er), fmpz_get_si(ei));
  }
  if (!fmpz_is_zero(mr)) fmpz_mul_2exp(mr, mr, static_cast<ulong>(fmpz_get_si(er) - e));
  if (!fmpz_is_zero(mi)) fmpz_mul_2exp(mi, mi, static_cast<ulong>(fmpz_get_si(ei) - e));
  g.exponent = e;
  fmpz_poly_set(g.re, h);
  for (slong k = 0; k <= n; ++k) {
    const slong shift = e >= 0 ? e * k : -e * (n - k);
    fmpz_mul_2exp(g.re->coeffs + k, g.re->coeffs + k, static_cast<ulong>(shift));
  }
  fmpz_poly_zero(g.im);
  if (fmpz_is_zero(mi)) {
    fmpz_poly_taylor_shift(g.re, g.re, mr);
  } else {
    // Taylor shift by the Gaussian integer mr + i mi: a_j += m a_(j+1), n rounds.
    std::vector<fmpz> a(static_cast<std::size_t>(2 * (n + 1)));
    for (fmpz& x : a) fmpz_init(&x);
    const auto re = [&](slong j) { return &a[static_cast<std::size_t>(2 * j)]; };
    const auto im = [&](slong j) { return &a[static_cast<std::size_t>(2 * j + 1)]; };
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
    for (fmpz& x : a) fmpz_clear(&x);
  }
  fmpz_clear(mr);
  fmpz_clear(mi);
  fmpz_clear(er);
  fmpz_clear(ei);
}

// |G_j| as a ball at `precision`.
void coefficientSize(arb_t out, const LocalPolynomial& g, slong j, slong precision) {
  arb_t y;
  arb_init(y);
  fmpz_t c;
  fmpz_init(c);
  fmpz_poly_get_coeff_fmpz(c, g.re, j);
  arb_set_round_fmpz(out, c, precision);
  fmpz_poly_get_coeff_fmpz(c, g.im, j);
  arb_set_round_fmpz(y, c, precision);
  arb_hypot(out, out, y, precision);
  fmpz_clear(c);
  arb_clear(y);
}

// log2 |G_j|, or -infinity for a zero coefficient.
double log2Size(const LocalPolynomial& g, slong j) {
  fmpz_t c;
  fmpz_init(c);
  double best = -HUGE_VAL;
  for (const fmpz_poly_struct* part : {g.re, g.im}) {
    fmpz_poly_get_coeff_fmpz(c, part, j);
    if (fmpz_is_zero(c)) continue;
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, c);
    best = std::max(best, std::log2(std::fabs(mantissa)) + static_cast<double>(exponent));
  }
  fmpz_clear(c);
  return best;  // within half a bit of log2 |G_j|
}

// Pellet's test: |G_k| 2^(k s) > sum of |G_j| 2^(j s) over j != k proves that the disc |u| < 2^s
// holds exactly k roots of G (counted with multiplicity).
bool pelletHolds(const LocalPolynomial& g, slong n, slong k, slong s) {
  constexpr slong kPrecision = 128;
  arb_t size, lead, rest;
  arb_init(size);
  arb_init(lead);
  arb_init(rest);
  for (slong j = 0; j <= n; ++j) {
    coefficientSize(size, g, j, kPrecision);
    arb_mul_2exp_si(size, size, j * s);
    if (j == k) {
      arb_set(lead, size);
    } else {
      arb_add(rest, rest, size, kPrecision);
    }
  }
  const bool holds = arb_gt(lead, rest) != 0;
  arb_clear(size);
  arb_clear(lead);
  arb_clear(rest);
  return holds;
}

// A disc proven to hold exactly `count` roots of h: centre `centre` (exact), radius 2^logRadius.
struct Disc {
  acb_t centre;
  slong logRadius = 0;
  slong count = 0;
  Disc() { acb_init(centre); }
  ~Disc() { acb_clear(centre); }
  Disc(const Disc& other) : logRadius(other.logRadius), count(other.count) {
    acb_init(centre);
    acb_set(centre, other.centre);
  }
  Disc& operator=(const Disc& other) {
    acb_set(centre, other.centre);
    logRadius = other.logRadius;
    count = other.count;
    return *this;
  }
};

// The box about the disc (it holds the disc).
void discBox(acb_t box, const Disc& d) {
  acb_set(box, d.centre);
  mag_one(arb_radref(acb_realref(box)));
  mag_mul_2exp_si(arb_radref(acb_realref(box)), arb_radref(acb_realref(box)), d.logRadius);
  mag_set(arb_radref(acb_imagref(box)), arb_radref(acb_realref(box)));
}

bool onAxis(const Disc& d) { return arf_is_zero(arb_midref(acb_imagref(d.centre))) != 0; }

// The smallest disc about the centre of g that Pellet's test proves for the fewest roots it can:
// the Newton polygon of G (upper hull of (j, log2 |G_j|)) gives the root radii; at each vertex k
// with a clear gap to the next radius, radii from just above the k-th one are tried. False where
// no vertex passes.
bool fewestRootsDisc(const LocalPolynomial& g, slong n, slong& count, slong& logRadius) {
  std::vector<slong> index;
  std::vector<double> height;
  for (slong j = 0; j <= n; ++j) {
    const double point = log2Size(g, j);
    if (!std::isfinite(point)) continue;
    while (index.size() >= 2) {
      const std::size_t last = index.size() - 1;
      const double cross = static_cast<double>(index[last] - index[last - 1]) * (point - height[last - 1]) -
                           (height[last] - height[last - 1]) * static_cast<double>(j - index[last - 1]);
      if (cross < 0) break;
      index.pop_back();
      height.pop_back();
    }
    index.push_back(j);
    height.push_back(point);
  }
  const auto radius = [&](std::size_t edge) {  // log2 of the radius of edge (edge, edge + 1)
    return (height[edge] - height[edge + 1]) / static_cast<double>(index[edge + 1] - index[edge]);
  };
  for (std::size_t t = 0; t < index.size(); ++t) {
    const slong k = index[t];
    if (k == 0) continue;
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

// The midpoint of `point` rounded to the bits that matter at a disc of radius 2^logRadius about
// it, and `extra` bits more.
void roundedCentre(acb_t out, const acb_t point, slong logRadius, slong extra) {
  acb_get_mid(out, point);
  arb_t size;
  arb_init(size);
  acb_abs(size, out, 64);
  const slong top = arf_is_zero(arb_midref(size)) ? logRadius : arf_abs_bound_lt_2exp_si(arb_midref(size));
  const slong bits = std::max<slong>(top - logRadius + extra, 2);
  acb_set_round(out, out, bits);
  arb_clear(size);
}

// The disc about `centre` with the fewest roots Pellet's test proves, in x.
bool discAt(Disc& disc, LocalPolynomial& g, const fmpz_poly_t h, const acb_t centre) {
  moveTo(g, h, centre);
  slong count = 0;
  slong s = 0;
  if (!fewestRootsDisc(g, fmpz_poly_degree(h), count, s)) return false;
  acb_set(disc.centre, centre);
  disc.count = count;
  disc.logRadius = s + g.exponent;
  return true;
}

// The acb polynomial of G at `precision`.
void localBalls(acb_poly_t out, const LocalPolynomial& g, slong n, slong precision) {
  acb_poly_fit_length(out, n + 1);
  for (slong j = 0; j <= n; ++j) {
    fmpz_t c;
    fmpz_init(c);
    fmpz_poly_get_coeff_fmpz(c, g.re, j);
    arb_set_round_fmpz(acb_realref(out->coeffs + j), c, precision);
    fmpz_poly_get_coeff_fmpz(c, g.im, j);
    arb_set_round_fmpz(acb_imagref(out->coeffs + j), c, precision);
    fmpz_clear(c);
  }
  _acb_poly_set_length(out, n + 1);
  _acb_poly_normalise(out);
}

// Newton steps in G's coordinates from u = 0 for the root of G^(order) near 0 (order 0: G's own
// root), at `precision`; the point c + 2^exponent u in x, rounded to the bits a disc of radius
// 2^(logRadius - precision) needs. False where the step is not defined.
bool localNewtonPoint(acb_t out, const LocalPolynomial& g, slong n, slong order, const acb_t centre,
                      slong logRadius, slong precision) {
  acb_poly_t poly, slope;
  acb_poly_init(poly);
  acb_poly_init(slope);
  localBalls(poly, g, n, precision);
  for (slong d = 0; d < order; ++d) acb_poly_derivative(poly, poly, precision);
  acb_poly_derivative(slope, poly, precision);
  acb_t u, value, step;
  acb_init(u);
  acb_init(value);
  acb_init(step);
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
  acb_clear(u);
  acb_clear(value);
  acb_clear(step);
  acb_poly_clear(poly);
  acb_poly_clear(slope);
  return moved;
}

// Whether disc `inner` lies inside disc `outer`: |c' - c| + r' <= r.
bool discInside(const Disc& inner, const Disc& outer) {
  acb_t d;
  acb_init(d);
  arb_t distance, bound;
  arb_init(distance);
  arb_init(bound);
  acb_sub(d, inner.centre, outer.centre, 256);
  acb_abs(distance, d, 256);
  arb_one(bound);
  arb_mul_2exp_si(bound, bound, inner.logRadius);
  arb_add(distance, distance, bound, 256);
  arb_one(bound);
  arb_mul_2exp_si(bound, bound, outer.logRadius);
  const bool inside = arb_le(distance, bound) != 0;
  arb_clear(distance);
  arb_clear(bound);
  acb_clear(d);
  return inside;
}

// Whether the boxes of two discs, or the box of one and the mirror image of the other's, meet.
bool discsMeet(const Disc& a, const Disc& b) {
  acb_t x, y;
  acb_init(x);
  acb_init(y);
  discBox(x, a);
  discBox(y, b);
  bool meet = acb_overlaps(x, y) != 0;
  acb_conj(y, y);
  meet = meet || acb_overlaps(x, y) != 0;
  acb_clear(x);
  acb_clear(y);
  return meet;
}

// Whether the box of a disc off the axis meets the axis (its roots and their conjugates would not
// be apart).
bool meetsAxis(const Disc& d) {
  acb_t box;
  acb_init(box);
  discBox(box, d);
  const bool meets = arb_contains_zero(acb_imagref(box)) != 0;
  acb_clear(box);
  return meets;
}

// Each part of the disc's points has one nearest double (see shownPart).
bool discPinned(const Disc& d);

// The disc made smaller: its centre moved to the root of G^(k-1) near it (a single root's: G's),
// at kIsolationCap bits in G's coordinates (128 for a single root, which converges fast), while
// the disc about the new centre holds the same roots and shrinks. Bounded by kZoomSteps.
constexpr int kZoomSteps = 6;
void shrinkDisc(Disc& disc, LocalPolynomial& g, const fmpz_poly_t h, bool stopWhenPinned) {
  const slong n = fmpz_poly_degree(h);
  const bool real = onAxis(disc);
  acb_t next;
  acb_init(next);
  for (int step = 0; step < kZoomSteps; ++step) {
    if (stopWhenPinned && disc.count == 1 && discPinned(disc)) break;
    const slong precision = disc.count == 1 ? 128 << step : kIsolationCap;
    if (!localNewtonPoint(next, g, n, disc.count - 1, disc.centre, disc.logRadius, precision)) break;
    if (real) arb_zero(acb_imagref(next));
    Disc smaller;
    LocalPolynomial moved;
    if (!discAt(smaller, moved, h, next) || smaller.count != disc.count ||
        smaller.logRadius >= disc.logRadius || !discInside(smaller, disc)) {
      break;
    }
    disc = smaller;
    std::swap(g.re[0], moved.re[0]);
    std::swap(g.im[0], moved.im[0]);
    g.exponent = moved.exponent;
  }
  acb_clear(next);
}

// The members of a cluster disc each in a disc of its own: the roots v of G's part of degree k,
// scaled to size 1 (Arb's bounded iteration), each a centre for a disc of one root. Real
// approximations of a disc on the axis are taken on the axis; of a conjugate pair only the upper
// root. False unless k roots are accounted for by discs apart from each other.
bool splitCluster(const Disc& cluster, const LocalPolynomial& g, const fmpz_poly_t h,
                  std::vector<Disc>& members) {
  const slong k = cluster.count;
  const slong s = cluster.logRadius - g.exponent;
  const bool real = onAxis(cluster);
  acb_poly_t part;
  acb_poly_init(part);
  localBalls(part, g, k, kStartPrecision);
  acb_poly_truncate(part, k + 1);
  for (slong j = 0; j < part->length; ++j) {
    acb_mul_2exp_si(part->coeffs + j, part->coeffs + j, j * s);
    acb_get_mid(part->coeffs + j, part->coeffs + j);
  }
  bool ok = part->length == k + 1;
  acb_ptr v = _acb_vec_init(k);
  if (ok) {
    // Arb's bounded iteration stops once its balls are apart, their centres still some way off:
    // more Durand-Kerner steps take them to their roots (all at once; Newton's steps from a point
    // near the centre of a cluster jump away), so that a real one lies on the axis.
    _acb_poly_find_roots(v, part->coeffs, nullptr, k + 1, 0, kStartPrecision);
    for (slong step = 0; step < kStepsPerPrecision(k); ++step) {
      _acb_poly_refine_roots_durand_kerner(v, part->coeffs, k + 1, 2 * kStartPrecision);
    }
  }
  acb_t point;
  acb_init(point);
  slong accounted = 0;
  members.clear();
  for (slong j = 0; j < k && ok; ++j) {
    acb_get_mid(point, v + j);
    const bool onTheAxis = real && arf_cmpabs_2exp_si(arb_midref(acb_imagref(point)), -32) < 0;
    if (onTheAxis) arb_zero(acb_imagref(point));
    if (real && !onTheAxis && arf_sgn(arb_midref(acb_imagref(point))) < 0) continue;  // conjugate
    acb_mul_2exp_si(point, point, cluster.logRadius);
    acb_add(point, point, cluster.centre, 4 * kPrecisionCap);
    acb_get_mid(point, point);
    roundedCentre(point, point, cluster.logRadius - 64, 64);
    if (onTheAxis) arb_zero(acb_imagref(point));
    Disc member;
    LocalPolynomial moved;
    ok = discAt(member, moved, h, point) && member.count == 1 && discInside(member, cluster) &&
         (onAxis(member) || !meetsAxis(member));
    for (const Disc& other : members) ok = ok && !discsMeet(member, other);
    if (!ok) break;
    shrinkDisc(member, moved, h, true);
    // On the axis a member above it stands for its conjugate in the same cluster too; off the
    // axis the conjugates lie in the cluster's mirror image.
    accounted += onAxis(member) || !real ? 1 : 2;
    members.push_back(member);
  }
  acb_clear(point);
  _acb_vec_clear(v, k);
  acb_poly_clear(part);
  return ok && accounted == k;
}

// Discs for the roots near `point`, one root each: the disc of the fewest roots about it (on the
// axis when `real`), shrunk; a cluster's members split into discs of their own once its shrinking
// parts them. False where the budget does not part them.
bool zoomedDiscs(const fmpz_poly_t h, const acb_t point, slong logRadius, bool real,
                 std::vector<Disc>& discs) {
  discs.clear();
  acb_t centre;
  acb_init(centre);
  roundedCentre(centre, point, logRadius, 64);
  if (real) arb_zero(acb_imagref(centre));
  Disc disc;
  LocalPolynomial g;
  bool found = discAt(disc, g, h, centre);
  acb_clear(centre);
  if (!found) return false;
  if (!onAxis(disc) && arf_sgn(arb_midref(acb_imagref(disc.centre))) < 0) return false;  // the mirror's
  if (!onAxis(disc) && meetsAxis(disc)) return false;
  shrinkDisc(disc, g, h, true);
  if (disc.count == 1) {
    discs.push_back(disc);
    return true;
  }
  return splitCluster(disc, g, h, discs);
}

// Discs for all roots of h from the approximations `points`: each point, the best first (smallest
// Weierstrass box for its size) and none inside a disc already taken, gives the discs of the roots
// near it; discs that meet one taken (or its mirror image) are left. True when the discs taken
// hold all n roots (a disc off the axis counts its mirror image too).
bool zoomRoots(acb_srcptr points, const fmpz_poly_t h, slong precision, std::vector<Disc>& taken) {
  const slong n = fmpz_poly_degree(h);
  taken.clear();
  acb_ptr boxes = _acb_vec_init(n);
  weierstrassBoxes(boxes, points, h, precision);
  std::vector<std::pair<double, slong>> order;
  for (slong i = 0; i < n; ++i) {
    const mag_srcptr radius = arb_radref(acb_realref(boxes + i));
    double key = HUGE_VAL;
    if (mag_is_finite(radius) && !mag_is_zero(radius)) {
      arb_t size;
      arb_init(size);
      acb_abs(size, boxes + i, 64);
      const double top =
          arf_is_zero(arb_midref(size)) ? 0.0 : static_cast<double>(arf_abs_bound_lt_2exp_si(arb_midref(size)));
      key = mag_get_d_log2_approx(radius) - top;  // the box's size relative to the point's
      arb_clear(size);
    } else if (mag_is_zero(radius)) {
      key = -HUGE_VAL;
    }
    order.emplace_back(key, i);
  }
  std::sort(order.begin(), order.end());
  slong accounted = 0;
  std::vector<Disc> near;
  acb_t box, mirror;
  acb_init(box);
  acb_init(mirror);
  for (const auto& [key, i] : order) {
    if (accounted == n) break;
    bool inside = false;
    acb_t point;
    acb_init(point);
    acb_get_mid(point, points + i);
    for (const Disc& d : taken) {
      discBox(box, d);
      acb_conj(mirror, box);
      inside = inside || acb_contains(box, point) || acb_contains(mirror, point);
    }
    acb_clear(point);
    if (inside) continue;
    const mag_srcptr radius = arb_radref(acb_realref(boxes + i));
    const slong logRadius = mag_is_zero(radius) ? -precision : static_cast<slong>(mag_get_d_log2_approx(radius));
    const bool real = arb_contains_zero(acb_imagref(boxes + i)) != 0;
    if (!zoomedDiscs(h, points + i, logRadius, real, near)) continue;
    bool apart = true;
    for (const Disc& d : near) {
      for (const Disc& t : taken) apart = apart && !discsMeet(d, t);
    }
    if (!apart) continue;
    for (const Disc& d : near) {
      accounted += onAxis(d) ? d.count : 2 * d.count;
      taken.push_back(d);
    }
  }
  acb_clear(box);
  acb_clear(mirror);
  _acb_vec_clear(boxes, n);
  return accounted == n;
}


bool discPinned(const Disc& d) {
  acb_t box;
  acb_init(box);
  discBox(box, d);
  double part = 0.0;
  const slong precision = 64;
  bool done = pinned(acb_realref(box), roundedEnds(acb_realref(box), precision), part);
  if (!onAxis(d)) done = done && pinned(acb_imagref(box), roundedEnds(acb_imagref(box), precision), part);
  acb_clear(box);
  return done;
}

// The roots in the discs, one root each: a disc on the axis holds a real root (its conjugate lies in
// the same disc, which holds one root), one off the axis the upper root of a pair (the conjugate in
// the mirror image); each part as its points show it, or at the end of the budget the nearest
// double of the disc's centre.
void rootsOfDiscs(const std::vector<Disc>& discs, slong multiplicity,
                  std::vector<DistinctRoot>& found) {
  found.clear();
  acb_t box;
  acb_init(box);
  for (const Disc& d : discs) {
    discBox(box, d);
    const bool axis = onAxis(d);
    if (axis) arb_zero(acb_imagref(box));
    DistinctRoot root{0.0, 0.0, axis, multiplicity};
    bool open = false;
    partOf(acb_realref(box), true, kPrecisionCap, root.re, true, &open);
    if (!axis) partOf(acb_imagref(box), true, kPrecisionCap, root.im, false, &open);
    setRegion(root, box, static_cast<slong>(found.size()), 1, axis, open);
    found.push_back(root);
  }
  acb_clear(box);
}

// What the stage shows where no path reached a certificate within the budget (none is known; the
// builds of the tests end there): each approximation as a root of its own, real where its ball
// meets the axis, each part the nearest double of its centre. Only the conjugate of a pair above
// the axis is left out, and a point below the axis stands for its mirror image.
void lastResort(acb_srcptr points, const fmpz_poly_t h, slong multiplicity, std::vector<DistinctRoot>& found) {
  found.clear();
  const slong n = fmpz_poly_degree(h);
  slong accounted = 0;
  for (slong i = 0; i < n && accounted < n; ++i) {
    const bool real = arb_contains_zero(acb_imagref(points + i)) != 0 || accounted == n - 1;
    if (!real && arf_sgn(arb_midref(acb_imagref(points + i))) < 0) continue;
    DistinctRoot root{nearestShown(arb_midref(acb_realref(points + i)), arf_sgn(arb_midref(acb_realref(points + i)))),
                      real ? 0.0 : nearestShown(arb_midref(acb_imagref(points + i)), 1), real, multiplicity};
    setRegion(root, points + i, static_cast<slong>(found.size()), 1, real, true);
    accounted += real ? 1 : 2;
    found.push_back(root);
  }
  for (slong i = 0; accounted < n && i < n; ++i) {  // pairs whose upper point went astray
    DistinctRoot root{nearestShown(arb_midref(acb_realref(points + i)), arf_sgn(arb_midref(acb_realref(points + i)))),
                      0.0, true, multiplicity};
    setRegion(root, points + i, static_cast<slong>(found.size()), 1, true, true);
    ++accounted;
    found.push_back(root);
  }
}

// Whether the one root of h in `ball` lies on the imaginary axis: h(iy) = E(y) + i O(y) with E, O
// real, and the roots iy of h are the real roots y of gcd(E, O); one of them in the ball's
// imaginary range is the ball's root.
bool onImaginaryAxis(const fmpz_poly_t h, acb_srcptr ball) {
  const slong n = fmpz_poly_degree(h);
  fmpz_poly_t even, odd, common;
  fmpz_poly_init(even);
  fmpz_poly_init(odd);
  fmpz_poly_init(common);
  fmpz_t c;
  fmpz_init(c);
  for (slong k = 0; k <= n; ++k) {
    fmpz_poly_get_coeff_fmpz(c, h, k);
    if (k % 4 == 2 || k % 4 == 3) fmpz_neg(c, c);  // i^k = 1, i, -1, -i
    fmpz_poly_set_coeff_fmpz(k % 2 == 0 ? even : odd, k, c);
  }
  fmpz_poly_gcd(common, even, odd);
  bool on = false;
  if (fmpz_poly_degree(common) > 0) {
    arf_t low, high;
    arf_init(low);
    arf_init(high);
    arb_get_interval_arf(low, high, acb_imagref(ball), 4 * kPrecisionCap);
    on = realRootsIn(common, low, high) > 0;
    arf_clear(low);
    arf_clear(high);
  }
  fmpz_clear(c);
  fmpz_poly_clear(even);
  fmpz_poly_clear(odd);
  fmpz_poly_clear(common);
  return on;
}

// The one root of h in the isolating `ball`: a disc about the ball's centre proven to hold one root
// and lying in the ball (or holding it), shrunk in exact local coordinates; its box into `box`.
// False, `box` untouched, where no such disc is proven.
bool zoomedRootBox(const fmpz_poly_t h, acb_srcptr ball, bool real, acb_t box) {
  acb_t centre;
  acb_init(centre);
  const mag_srcptr radius = arb_radref(acb_realref(ball));
  const slong logRadius = mag_is_zero(radius) ? -kPrecisionCap : static_cast<slong>(mag_get_d_log2_approx(radius));
  roundedCentre(centre, ball, logRadius, 64);
  if (real) arb_zero(acb_imagref(centre));
  Disc disc;
  LocalPolynomial g;
  bool found = discAt(disc, g, h, centre) && disc.count == 1;
  acb_clear(centre);
  if (found) {
    acb_t discBoxValue;
    acb_init(discBoxValue);
    discBox(discBoxValue, disc);
    found = acb_contains(ball, discBoxValue) || acb_contains(discBoxValue, ball);
    if (found) {
      shrinkDisc(disc, g, h, true);
      discBox(box, disc);
      if (real) arb_zero(acb_imagref(box));
    }
    acb_clear(discBoxValue);
  }
  return found;
}

// ---- The certificate ----

// Whether every point of `part` shows `value`, or, with the budget ended there, whether `value` is
// one of its points' doubles (a tiny one standing for a tiny part of its sign).
bool partShown(const arb_t part, double value, bool budgetEnd) {
  const RoundedEnds ends = roundedEnds(part, kPrecisionCap);
  double shown = 0.0;
  // (A real root exactly at the midpoint of two doubles is found exactly, its ball of radius 0
  // showing the even one.)
  if (pinned(part, ends, shown)) {
    return std::bit_cast<std::uint64_t>(shown) == std::bit_cast<std::uint64_t>(value);
  }
  if (!budgetEnd) return false;
  return (value >= ends.low && value <= ends.high) ||
         (std::fabs(value) == kSmallest && ends.low <= 0 && ends.high >= 0);
}

// A region the budget left open is at most 2^-512 of its distance from 0 across: no ball of the
// budget's last precision is wider, and a cluster's region is far smaller.
bool tightRegion(const acb_t box) {
  mag_t radius, size;
  mag_init(radius);
  mag_init(size);
  mag_max(radius, arb_radref(acb_realref(box)), arb_radref(acb_imagref(box)));
  acb_get_mag_lower(size, box);
  mag_mul_2exp_si(radius, radius, 512);
  const bool tight = !mag_is_zero(size) && mag_cmp(radius, size) <= 0;
  mag_clear(radius);
  mag_clear(size);
  return tight;
}

// The proof the stage gives for the roots of the square-free h (h(0) != 0) it hands back: each
// lies in its region, the regions hold as many roots as are assigned to them and all n together
// (a region off the axis lies above it and stands for its mirror image as well), no two regions
// or mirror images meet, a real root lies in a region on the axis, and every point of a root's
// region shows the root's row: each part the one double that point's part has (minus signs
// included), or, where the budget ended first, a point of a region no wider than tightRegion
// allows.
bool certified(const fmpz_poly_t h, const std::vector<DistinctRoot>& found) {
  const slong n = fmpz_poly_degree(h);
  slong accounted = 0;
  acb_t mirror;
  acb_init(mirror);
  bool holds = true;
  for (std::size_t i = 0; i < found.size() && holds; ++i) {
    const DistinctRoot& root = found[i];
    const acb_srcptr box = root.region.value;
    holds = root.regionId >= 0 && root.regionId <= static_cast<slong>(i) &&
            found[static_cast<std::size_t>(root.regionId)].regionId == root.regionId;
    if (!holds) break;
    // Both parts shown as the region's points show them; a real root's imaginary part is +0.
    holds = partShown(acb_realref(box), root.re, root.budgetEnd);
    if (root.real) {
      holds = holds && root.regionAxis && arb_is_zero(acb_imagref(box)) &&
              std::bit_cast<std::uint64_t>(root.im) == 0;
    } else {
      // A pair: its upper root in a region above the axis.
      holds = holds && !root.regionAxis;
      holds = holds && arb_is_positive(acb_imagref(box)) &&
              partShown(acb_imagref(box), root.im, root.budgetEnd);
    }
    if (root.budgetEnd) holds = holds && tightRegion(box);
    if (static_cast<slong>(i) != root.regionId) continue;
    // The first root of its region: the roots assigned to it, and no other region meets it.
    slong assigned = 0;
    for (const DistinctRoot& other : found) {
      if (other.regionId == root.regionId) assigned += other.real || !root.regionAxis ? 1 : 2;
    }
    holds = holds && assigned == root.regionRoots && (root.regionAxis || !arb_contains_zero(acb_imagref(box)));
    accounted += root.regionAxis ? root.regionRoots : 2 * root.regionRoots;
    for (std::size_t j = 0; j < i && holds; ++j) {
      if (found[j].regionId != static_cast<slong>(j)) continue;
      acb_conj(mirror, found[j].region.value);
      holds = !acb_overlaps(box, found[j].region.value) && !acb_overlaps(box, mirror);
    }
  }
  acb_clear(mirror);
  return holds && accounted == n;
}

// The builds of the tests count the regions of the last call that the budget left open, so that
// a test can tell a proven row from one shown at the end of the budget.
#ifdef WURZELIX_STAGE_CERTIFIED
int openRegions = 0;
void countOpenRegions(const std::vector<DistinctRoot>& found) {
  for (const DistinctRoot& root : found) openRegions += root.budgetEnd ? 1 : 0;
}
#else
void countOpenRegions(const std::vector<DistinctRoot>&) {}
#endif

// A certificate that fails is a defect: the builds of the tests and the fuzz targets end at once
// with the polynomial, so that they find it; the program shows the best it has.
void uncertified(const fmpz_poly_t h) {
#ifdef WURZELIX_STAGE_CERTIFIED
  std::fputs("exact stage: no certificate for the roots of ", stderr);
  fmpz_poly_fprint_pretty(stderr, h, "x");
  std::fputs("\n", stderr);
  std::abort();
#else
  (void)h;
#endif
}

// The distinct roots of one square-free factor, every part pinned or, where the budget ends
// first, decided from certified regions.
void rootsOfFactor(const fmpz_poly_t factor, slong multiplicity, std::vector<DistinctRoot>& out) {
  // A zero root is a factor x of its own (the factor is square-free): exact, and left out of h.
  fmpz_poly_t h;
  fmpz_poly_init(h);
  if (fmpz_is_zero(factor->coeffs)) {
    DistinctRoot zero{0.0, 0.0, true, multiplicity};
    acb_t point;
    acb_init(point);
    setRegion(zero, point, 0, 1, true, false);
    acb_clear(point);
    out.push_back(zero);
    fmpz_poly_shift_right(h, factor, 1);
  } else {
    fmpz_poly_set(h, factor);
  }
  const slong degree = fmpz_poly_degree(h);
  const slong length = std::max<slong>(degree, 1);
  acb_ptr roots = _acb_vec_init(length);
  int attempt = 0;
  if (degree > 2) newtonPolygonStart(roots, h, attempt);
  std::vector<DistinctRoot> found;
  for (slong precision = kStartPrecision; degree > 0 && precision <= kPrecisionCap; precision *= 2) {
    if (rootsAt(roots, h, precision)) {
      if (rootsAtPrecision(roots, h, precision, multiplicity, found)) break;
      continue;
    }
    if (precision >= kIsolationCap) {
      // Not isolated within the budget: the roots near each approximation in discs proven on h
      // moved exactly there, clusters parted in those coordinates.
      std::vector<Disc> discs;
      if (zoomRoots(roots, h, precision, discs)) rootsOfDiscs(discs, multiplicity, found);
      break;
    }
    // From some starting points the iteration stalls however long it runs; after two precisions
    // without isolated roots it starts afresh from points turned elsewhere on the same circles.
    if (degree > 2 && precision >= 4 * kStartPrecision && attempt < kRestarts) {
      newtonPolygonStart(roots, h, ++attempt);
    }
  }
  // What is handed back is proven (certified); where it is not, a fresh start at the highest
  // precision, its own number of steps, then the same decisions.
  if (degree > 0 && !certified(h, found)) {
    if (degree > 2) {
      newtonPolygonStart(roots, h, kRestarts + 1);
      const bool isolatedNow = isolateRoots(roots, h, kPrecisionCap, kStepsPerPrecision(degree));
      if (isolatedNow) rootsAtPrecision(roots, h, kPrecisionCap, multiplicity, found);
      std::vector<Disc> discs;
      if ((!isolatedNow || !certified(h, found)) && zoomRoots(roots, h, kPrecisionCap, discs)) {
        rootsOfDiscs(discs, multiplicity, found);
      }
    }
    if (!certified(h, found)) {
      uncertified(h);
      lastResort(roots, h, multiplicity, found);
    }
  }
  countOpenRegions(found);
  _acb_vec_clear(roots, length);
  fmpz_poly_clear(h);
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

#ifdef WURZELIX_STAGE_CERTIFIED
extern "C" __attribute__((visibility("default"))) int wurzelixExactStageOpenRegions() { return openRegions; }
#endif

extern "C" __attribute__((visibility("default"))) int wurzelixExactRoots(
    const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots) {
#ifdef WURZELIX_STAGE_CERTIFIED
  openRegions = 0;
#endif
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
