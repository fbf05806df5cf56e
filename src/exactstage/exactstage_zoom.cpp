// The zoom into roots the precision does not part: from approximations of the roots, discs proven
// on the polynomial moved exactly near them (exactstage_discs.cpp), shrunk in those coordinates,
// a cluster's disc split into discs of its members.
#include <acb.h>
#include <acb_poly.h>
#include <arb_fmpz_poly.h>
#include <flint/fmpz_poly.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "exactstage_discs.h"
#include "exactstage_parts.h"

namespace exactstage {

namespace {

// For the approximations `points` of the roots of h (n of them): boxes of half-side n |W_i|
// about them, W_i = h(z_i) / (lead prod_{j != i} (z_i - z_j)) the Weierstrass correction. The
// discs of those radii hold every root, each connected component of their union as many as it
// has discs (Braess and Hadeler; Carstensen); the boxes, which hold the discs, then do the same
// for each component of theirs, a union of whole components of discs.
void weierstrassBoxes(acb_ptr boxes, acb_srcptr points, const fmpz_poly_t h, slong precision) {
  const slong n = fmpz_poly_degree(h);
  const AcbVector z(n);
  for (slong i = 0; i < n; ++i) acb_get_mid(z + i, points + i);
  Acb value, product, difference;
  Mag radius;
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
}

// The disc made smaller: its centre moved to the root of G^(k-1) near it (a single root's: G's),
// at kZoomPrecision bits in G's coordinates (128 for a single root, which converges fast, doubled
// each step), while the disc about the new centre holds the same roots and shrinks. Bounded by
// kZoomSteps for a cluster, kPinSteps for one root.
void shrinkDisc(Disc& disc, LocalPolynomial& g, const fmpz_poly_t h, bool stopWhenPinned) {
  const slong n = fmpz_poly_degree(h);
  const bool real = onAxis(disc);
  Acb next;
  const int steps = disc.count > 1 ? kZoomSteps : kPinSteps;
  for (int step = 0; step < steps; ++step) {
    if (stopWhenPinned && disc.count == 1 && discPinned(disc)) break;
    const slong precision = disc.count > 1 ? kZoomPrecision : 128 << step;
    if (!localNewtonPoint(next, g, n, disc.count - 1, disc.centre, disc.logRadius, precision)) break;
    if (real) arb_zero(acb_imagref(next));
    Disc smaller;
    LocalPolynomial moved;
    if (!discAt(smaller, moved, h, next, disc.count) || smaller.logRadius >= disc.logRadius ||
        !discInside(smaller, disc)) {
      break;
    }
    disc = smaller;
    fmpz_poly_swap(g.re, moved.re);
    fmpz_poly_swap(g.im, moved.im);
    g.exponent = moved.exponent;
  }
}

// G's part of degree k, u scaled by 2^s to size 1, at kStartPrecision: false where it is not of
// degree k.
bool scaledClusterPart(acb_poly_t part, const LocalPolynomial& g, slong k, slong s) {
  localBalls(part, g, k, kStartPrecision);
  acb_poly_truncate(part, k + 1);
  for (slong j = 0; j < part->length; ++j) {
    acb_mul_2exp_si(part->coeffs + j, part->coeffs + j, j * s);
    acb_get_mid(part->coeffs + j, part->coeffs + j);
  }
  return part->length == k + 1;
}

// The k roots of the scaled part into v. Arb's bounded iteration stops once its balls are apart,
// their centres still some way off: more Durand-Kerner steps take them to their roots (all at
// once; Newton's steps from a point near the centre of a cluster jump away), so that a real one
// lies on the axis.
void scaledClusterRoots(acb_ptr v, const acb_poly_t part, slong k) {
  _acb_poly_find_roots(v, part->coeffs, nullptr, k + 1, 0, kStartPrecision);
  for (slong step = 0; step < kStepsPerPrecision(k); ++step) {
    _acb_poly_refine_roots_durand_kerner(v, part->coeffs, k + 1, 2 * kStartPrecision);
  }
}

// Whether the midpoint of `point` lies in the box of one of the discs or in its mirror image.
bool insideDiscs(acb_srcptr point, const std::vector<Disc>& discs) {
  Acb box, middle;
  acb_get_mid(middle, point);
  bool inside = false;
  for (const Disc& d : discs) {
    discBox(box, d);
    inside = inside || acb_contains(box, middle);
    acb_conj(box, box);
    inside = inside || acb_contains(box, middle);
  }
  return inside;
}

// The approximation v of a member (scaled to the cluster's radius) as a point in x: exact, then
// rounded to the bits a disc 2^-64 of the cluster's radius needs; on the axis where `onTheAxis`.
void memberPoint(acb_t point, acb_srcptr v, const Disc& cluster, bool onTheAxis) {
  acb_get_mid(point, v);
  if (onTheAxis) arb_zero(acb_imagref(point));
  acb_mul_2exp_si(point, point, cluster.logRadius);
  arf_add(arb_midref(acb_realref(point)), arb_midref(acb_realref(point)),
          arb_midref(acb_realref(cluster.centre)), ARF_PREC_EXACT, ARF_RND_DOWN);
  arf_add(arb_midref(acb_imagref(point)), arb_midref(acb_imagref(point)),
          arb_midref(acb_imagref(cluster.centre)), ARF_PREC_EXACT, ARF_RND_DOWN);
  roundedCentre(point, point, cluster.logRadius - 64, 64);
  if (onTheAxis) arb_zero(acb_imagref(point));
}

// The members of a cluster disc, each root in a disc of its own, into `leaves`: the roots v of G's
// part of degree k, scaled to size 1 (Arb's bounded iteration), each a centre for the disc of the
// fewest roots about it. A member of one root is shrunk; a member of several (a cluster within
// the cluster, too fine for the 64 bits of v) is shrunk and split in turn in its own coordinates,
// `depth` levels further down at most. Each level parts a cluster into members of fewer roots, so
// that n - 2 levels below the first part every cluster of h. The members of most roots are taken
// first, and a member that meets one taken is left: the approximations of a cluster within are
// its own. Real approximations of a disc on the axis are taken on the axis; of a conjugate pair
// only the upper root. False unless k roots are accounted for by discs apart from each other.
bool splitCluster(const Disc& cluster, const LocalPolynomial& g, const fmpz_poly_t h, int depth,
                  std::vector<Disc>& leaves) {
  const slong k = cluster.count;
  const bool real = onAxis(cluster);
  AcbPoly part;
  if (!scaledClusterPart(part, g, k, cluster.logRadius - g.exponent)) return false;
  const AcbVector v(k);
  scaledClusterRoots(v, part, k);
  struct Member {
    Disc disc;
    LocalPolynomial moved;
  };
  std::vector<Member> candidates(static_cast<std::size_t>(k));
  std::vector<std::size_t> order;
  Acb point;
  for (slong j = 0; j < k; ++j) {
    const bool onTheAxis = real && arf_cmpabs_2exp_si(arb_midref(acb_imagref(v + j)), -32) < 0;
    if (real && !onTheAxis && arf_sgn(arb_midref(acb_imagref(v + j))) < 0) continue;  // conjugate
    memberPoint(point, v + j, cluster, onTheAxis);
    Member& m = candidates[static_cast<std::size_t>(j)];
    if (discAt(m.disc, m.moved, h, point) && m.disc.count < k && discInside(m.disc, cluster) &&
        (onAxis(m.disc) || !meetsAxis(m.disc))) {
      order.push_back(static_cast<std::size_t>(j));
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return candidates[a].disc.count > candidates[b].disc.count;
  });
  slong accounted = 0;
  std::vector<Disc> members;  // this level's discs, a cluster within as one
  std::vector<Disc> below;
  for (const std::size_t j : order) {
    if (accounted == k) break;
    Member& m = candidates[j];
    bool apart = true;
    for (const Disc& other : members) apart = apart && !discsMeet(m.disc, other);
    if (!apart) continue;
    shrinkDisc(m.disc, m.moved, h, true);
    if (m.disc.count == 1) {
      leaves.push_back(m.disc);
    } else {
      below.clear();
      if (depth == 0 || !splitCluster(m.disc, m.moved, h, depth - 1, below)) return false;
      leaves.insert(leaves.end(), below.begin(), below.end());
    }
    // On the axis a member above it stands for its conjugate in the same cluster too; off the
    // axis the conjugates lie in the cluster's mirror image.
    accounted += onAxis(m.disc) || !real ? m.disc.count : 2 * m.disc.count;
    members.push_back(m.disc);
  }
  return accounted == k;
}

// Discs for the roots near `point`, one root each, into `discs`, and the disc about them all into
// `around`: the disc of the fewest roots about it (on the axis when `real`), shrunk; a cluster's
// members split into discs of their own once its shrinking parts them. False where the budget
// does not part them.
bool zoomedDiscs(const fmpz_poly_t h, const acb_t point, slong logRadius, bool real,
                 std::vector<Disc>& discs, Disc& around) {
  discs.clear();
  Disc& disc = around;
  LocalPolynomial g;
  bool found = false;
  {
    Acb centre;
    roundedCentre(centre, point, logRadius, 64);
    if (real) arb_zero(acb_imagref(centre));
    found = discAt(disc, g, h, centre);
  }
  if (!found) return false;
  if (!onAxis(disc) && arf_sgn(arb_midref(acb_imagref(disc.centre))) < 0) return false;  // the mirror's
  if (!onAxis(disc) && meetsAxis(disc)) return false;
  shrinkDisc(disc, g, h, true);
  if (disc.count == 1) {
    discs.push_back(disc);
    return true;
  }
  return splitCluster(disc, g, h, kSplitDepth, discs);
}

// The order in which the approximations are taken: the smallest Weierstrass box for its size
// first (an exact box of radius 0 before all, one of no finite radius last).
std::vector<std::pair<double, slong>> boxOrder(acb_srcptr boxes, slong n) {
  std::vector<std::pair<double, slong>> order;
  for (slong i = 0; i < n; ++i) {
    const mag_srcptr radius = arb_radref(acb_realref(boxes + i));
    double key = HUGE_VAL;
    if (mag_is_finite(radius) && !mag_is_zero(radius)) {
      Arb size;
      acb_abs(size, boxes + i, 64);
      const double top =
          arf_is_zero(arb_midref(size)) ? 0.0 : static_cast<double>(arf_abs_bound_lt_2exp_si(arb_midref(size)));
      key = mag_get_d_log2_approx(radius) - top;  // the box's size relative to the point's
    } else if (mag_is_zero(radius)) {
      key = -HUGE_VAL;
    }
    order.emplace_back(key, i);
  }
  std::sort(order.begin(), order.end());
  return order;
}

}  // namespace

// Each point, the best first (boxOrder) and none inside a disc already taken, gives the discs of
// the roots near it; discs that meet one taken (or its mirror image) are left.
bool zoomRoots(acb_srcptr points, const fmpz_poly_t h, slong precision, std::vector<Disc>& taken) {
  const slong n = fmpz_poly_degree(h);
  taken.clear();
  const AcbVector boxes(n);
  weierstrassBoxes(boxes, points, h, precision);
  slong accounted = 0;
  std::vector<Disc> near;
  std::vector<Disc> covered;  // the discs about the roots taken, a cluster's as one
  Disc around;
  for (const auto& [key, i] : boxOrder(boxes, n)) {
    if (accounted == n) break;
    if (insideDiscs(points + i, covered)) continue;
    const mag_srcptr radius = arb_radref(acb_realref(boxes + i));
    const slong logRadius = mag_is_zero(radius) ? -precision : static_cast<slong>(mag_get_d_log2_approx(radius));
    const bool real = arb_contains_zero(acb_imagref(boxes + i)) != 0;
    if (!zoomedDiscs(h, points + i, logRadius, real, near, around)) continue;
    bool apart = true;
    for (const Disc& d : near) {
      for (const Disc& t : taken) apart = apart && !discsMeet(d, t);
    }
    if (!apart) continue;
    for (const Disc& d : near) {
      accounted += onAxis(d) ? d.count : 2 * d.count;
      taken.push_back(d);
    }
    covered.push_back(around);
  }
  return accounted == n;
}

// A disc on the axis holds a real root (its conjugate lies in the same disc, which holds one
// root), one off the axis the upper root of a pair (the conjugate in the mirror image); each part
// as its points show it, or at the end of the budget the nearest double of the disc's centre.
void rootsOfDiscs(const std::vector<Disc>& discs, const fmpz_poly_t h, slong multiplicity, ImaginaryAxis& axis,
                  std::vector<DistinctRoot>& found) {
  found.clear();
  Acb box;
  // The discs above the axis whose boxes hold points of the imaginary axis, each with its mirror
  // image: where they are as many as the roots on the imaginary axis, each holds one of them (the
  // boxes are apart, each holds its disc's one root), as for the balls of an isolation.
  slong candidates = 0;
  for (const Disc& d : discs) {
    discBox(box, d);
    if (!onAxis(d) && arb_contains_zero(acb_realref(box))) candidates += 2;
  }
  const bool allOnTheAxis = everyCandidateOnTheAxis(axis, h, candidates);
  for (const Disc& d : discs) {
    discBox(box, d);
    const bool real = onAxis(d);
    if (real) arb_zero(acb_imagref(box));
    // A root on the imaginary axis has real part 0 exactly, which no disc pins.
    if (!real && arb_contains_zero(acb_realref(box)) && (allOnTheAxis || onImaginaryAxis(axis, box))) {
      arb_zero(acb_realref(box));
    }
    DistinctRoot root{0.0, 0.0, real, multiplicity};
    bool open = false;
    partOf(acb_realref(box), true, kPrecisionCap, root.re, true, &open);
    if (!real) partOf(acb_imagref(box), true, kPrecisionCap, root.im, false, &open);
    setRegion(root, box, static_cast<slong>(found.size()), 1, real, open);
    found.push_back(root);
  }
}

// A disc about the ball's centre proven to hold one root and lying in the ball (or holding it),
// shrunk in exact local coordinates.
bool zoomedRootBox(const fmpz_poly_t h, acb_srcptr ball, bool real, acb_t box) {
  Disc disc;
  LocalPolynomial g;
  bool found = false;
  {
    Acb centre;
    const mag_srcptr radius = arb_radref(acb_realref(ball));
    const slong logRadius = mag_is_zero(radius) ? -kPrecisionCap : static_cast<slong>(mag_get_d_log2_approx(radius));
    roundedCentre(centre, ball, logRadius, 64);
    if (real) arb_zero(acb_imagref(centre));
    found = discAt(disc, g, h, centre) && disc.count == 1;
  }
  if (found) {
    Acb discBoxValue;
    discBox(discBoxValue, disc);
    found = acb_contains(ball, discBoxValue) || acb_contains(discBoxValue, ball);
    if (found) {
      shrinkDisc(disc, g, h, true);
      discBox(box, disc);
      if (real) arb_zero(acb_imagref(box));
    }
  }
  return found;
}

}  // namespace exactstage
