// Isolating the roots of one square-free factor: starting points from its Newton polygon,
// Durand-Kerner steps until Arb proves every root in a ball of its own, the quadratic formula for
// the commonest factor, and the parts of the roots read from their balls.
#include <acb_poly.h>
#include <flint/fmpz_poly.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "exactstage_parts.h"

namespace exactstage {

namespace {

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

// The real roots of a x^2 + b x + c with D = b^2 - 4ac > 0, `root` = sqrt(D), `minusB` = -b,
// without cancellation: q = -(b + sgn(b) sqrt(D)) / 2, the roots q / a and c / q (-b + sqrt(D)
// loses every bit of the small root when b^2 is far above 4ac).
void realQuadraticRoots(acb_ptr roots, const fmpz_poly_t h, const arb_t root, const arb_t minusB,
                        slong precision) {
  Arb q, lead, constant;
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
}

// The roots of a quadratic a x^2 + b x + c with b^2 - 4ac != 0 as balls at `precision`, from the
// formula: a pair (-b +- i sqrt(4ac - b^2)) / 2a, or two real roots (-b +- sqrt(b^2 - 4ac)) / 2a,
// exactly real. Cheaper than the iteration for the commonest factor there is.
void quadraticRoots(acb_ptr roots, const fmpz_poly_t h, slong precision) {
  Fmpz discriminant, product;
  fmpz_mul(discriminant, h->coeffs + 1, h->coeffs + 1);
  fmpz_mul(product, h->coeffs + 2, h->coeffs);
  fmpz_submul_ui(discriminant, product, 4);
  const bool pair = fmpz_sgn(discriminant) < 0;
  fmpz_abs(discriminant, discriminant);
  Arb root, twiceLead, minusB;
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
    realQuadraticRoots(roots, h, root, minusB, precision);
  }
}

// One distinct root from its ball `z` isolated at `precision` (its real part made exactly 0 where
// `axisRoot`, on the imaginary axis), its disc zoomed into at the last precision while a part is open); false while a
// part is still open.
bool rootOfBall(acb_srcptr z, const fmpz_poly_t h, slong precision, bool axisRoot, DistinctRoot& root,
                slong id) {
  const bool last = precision >= kPrecisionCap;
  Acb region;
  acb_set(region, z);
  // A root on the imaginary axis has real part 0 exactly, which no ball pins.
  if (axisRoot) arb_zero(acb_realref(region));
  double part = 0.0;
  const bool open = last && (!partOf(acb_realref(region), false, precision, part) ||
                             (!root.real && !partOf(acb_imagref(region), false, precision, part, false)));
  // At the last precision a part still open: the root's disc, shrunk in exact local coordinates.
  if (open) zoomedRootBox(h, z, root.real, region);
  bool stillOpen = false;
  const bool reDone = partOf(acb_realref(region), last, precision, root.re, true, &stillOpen);
  const bool imDone = root.real ||
                      partOf(acb_imagref(region), last, precision, root.im, false, &stillOpen);
  setRegion(root, region, id, 1, root.real, stillOpen);
  return reDone && imDone;
}

}  // namespace

void addPoint(NewtonPolygon& polygon, slong k, double y) {
  std::vector<slong>& index = polygon.index;
  std::vector<double>& height = polygon.height;
  while (index.size() >= 2) {
    const std::size_t last = index.size() - 1;
    const double cross = static_cast<double>(index[last] - index[last - 1]) * (y - height[last - 1]) -
                         (height[last] - height[last - 1]) * static_cast<double>(k - index[last - 1]);
    if (cross < 0) break;
    index.pop_back();
    height.pop_back();
  }
  index.push_back(k);
  height.push_back(y);
}

// For each edge (i, j) of the upper convex hull of the points (k, log2 |a_k|), j - i points on the
// circle of radius (|a_i| / |a_j|)^(1 / (j - i)). Roots spread over hundreds of orders of magnitude
// start near their own size; from points on one circle the iteration would take minutes to reach
// them.
void newtonPolygonStart(acb_ptr start, const fmpz_poly_t h) {
  const slong n = fmpz_poly_degree(h);
  NewtonPolygon polygon;
  for (slong k = 0; k <= n; ++k) {
    const fmpz* c = h->coeffs + k;
    if (fmpz_is_zero(c)) continue;
    slong exponent = 0;
    const double mantissa = fmpz_get_d_2exp(&exponent, c);
    addPoint(polygon, k, std::log2(std::fabs(mantissa)) + static_cast<double>(exponent));
  }
  const std::vector<slong>& index = polygon.index;
  const std::vector<double>& height = polygon.height;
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
      const double offset = 0.7 + 1.3 * static_cast<double>(e);
      const double angle =
          2 * std::numbers::pi * static_cast<double>(t) / static_cast<double>(count) + offset;
      acb_set_d_d(start + placed, scale * std::cos(angle), scale * std::sin(angle));
      acb_mul_2exp_si(start + placed, start + placed, static_cast<slong>(whole));
      ++placed;
    }
  }
}

bool isolateRoots(acb_ptr roots, const fmpz_poly_t h, slong precision, slong steps) {
  const slong n = fmpz_poly_degree(h);
  bool done = false;
  {
    AcbPoly ball;
    acb_poly_set_fmpz_poly(ball, h, precision);
    const slong isolated = refineAndValidate(roots, ball, precision, steps);
    done = isolated == n && acb_poly_validate_real_roots(roots, ball, precision) != 0;
  }
  if (done) {
    for (slong i = 0; i < n; ++i) {
      if (arb_contains_zero(acb_imagref(roots + i))) arb_zero(acb_imagref(roots + i));
    }
  }
  return done;
}

bool rootsAt(acb_ptr roots, const fmpz_poly_t h, slong precision) {
  if (fmpz_poly_degree(h) == 2) {
    quadraticRoots(roots, h, precision);
    return true;
  }
  const slong n = fmpz_poly_degree(h);
  return isolateRoots(roots, h, precision, kStepsPerPrecision(n));
}

bool rootsAtPrecision(acb_srcptr roots, const fmpz_poly_t h, slong precision, slong multiplicity,
                      ImaginaryAxis& axis, std::vector<DistinctRoot>& found) {
  found.clear();
  bool all = true;
  const slong n = fmpz_poly_degree(h);
  // The balls that may hold a root on the imaginary axis: not real, their real part holding 0.
  // Every such root lies in one of them, one root a ball: where there are as many balls as
  // roots on the axis, each of them holds one, and no ball needs a count of its own.
  const auto mayBeOnTheAxis = [](acb_srcptr z) {
    return arb_is_zero(acb_imagref(z)) == 0 && arb_contains_zero(acb_realref(z)) != 0;
  };
  slong candidates = 0;
  for (slong i = 0; i < n; ++i) candidates += mayBeOnTheAxis(roots + i) ? 1 : 0;
  const bool allOnTheAxis = everyCandidateOnTheAxis(axis, h, candidates);
  for (slong i = 0; i < n; ++i) {
    const acb_srcptr z = roots + i;
    DistinctRoot root{0.0, 0.0, arb_is_zero(acb_imagref(z)) != 0, multiplicity};
    if (!root.real && arf_sgn(arb_midref(acb_imagref(z))) < 0) continue;  // the conjugate
    const bool axisRoot = mayBeOnTheAxis(z) && (allOnTheAxis || onImaginaryAxis(axis, z));
    all = rootOfBall(z, h, precision, axisRoot, root, static_cast<slong>(found.size())) && all;
    found.push_back(root);
  }
  return all;
}

}  // namespace exactstage
