// The certificate: before the roots of a factor are handed back, a proof that the regions found
// hold them all and that every point of a root's region shows the root's row; and what the stage
// shows where no path reached one.
#include <acb.h>
#include <flint/fmpz_poly.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exactstage_parts.h"

namespace exactstage {

namespace {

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
  Mag radius, size;
  mag_max(radius, arb_radref(acb_realref(box)), arb_radref(acb_imagref(box)));
  acb_get_mag_lower(size, box);
  mag_mul_2exp_si(radius, radius, 512);
  return !mag_is_zero(size) && mag_cmp(radius, size) <= 0;
}

}  // namespace

// Each root lies in its region, the regions hold as many roots as are assigned to them and all n
// together (a region off the axis lies above it and stands for its mirror image as well), no two
// regions or mirror images meet, a real root lies in a region on the axis, and every point of a
// root's region shows the root's row: each part the one double that point's part has (minus signs
// included), or, where the budget ended first, a point of a region no wider than tightRegion
// allows.
bool certified(const fmpz_poly_t h, const std::vector<DistinctRoot>& found) {
  const slong n = fmpz_poly_degree(h);
  slong accounted = 0;
  Acb mirror;
  bool holds = true;
  for (std::size_t i = 0; i < found.size() && holds; ++i) {
    const DistinctRoot& root = found[i];
    const acb_srcptr box = root.region;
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
      acb_conj(mirror, found[j].region);
      holds = !acb_overlaps(box, found[j].region) && !acb_overlaps(box, mirror);
    }
  }
  return holds && accounted == n;
}

// None such is known (the builds of the tests end there): each approximation as a root of its own,
// real where its ball meets the axis, each part the nearest double of its centre. Only the
// conjugate of a pair above the axis is left out, and a point below the axis stands for its mirror
// image.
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

}  // namespace exactstage
