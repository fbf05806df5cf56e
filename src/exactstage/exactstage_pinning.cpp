// The sign rule: a part of a root is shown as the one double every point of its ball has, the
// nearest (ties to even), and a part that is not 0 never as 0, so that the table shows the minus
// sign of a negative part however small.
#include <bit>
#include <cstdint>

#include "exactstage_parts.h"

namespace exactstage {

namespace {

// The double shown for a part that is not 0 but whose nearest double is: the smallest double of its
// sign.
double signedSmallest(double nearest, int sign) {
  if (nearest != 0.0 || sign == 0) return nearest + 0.0;
  return sign > 0 ? kSmallest : -kSmallest;
}

}  // namespace

void setRegion(DistinctRoot& root, const acb_t box, slong id, slong roots, bool axis, bool budgetEnd) {
  acb_set(root.region, box);
  root.regionId = id;
  root.regionRoots = roots;
  root.regionAxis = axis;
  root.budgetEnd = budgetEnd;
}

RoundedEnds roundedEnds(const arb_t x, slong precision) {
  Arf low, high;
  arb_get_lbound_arf(low, x, precision + 64);
  arb_get_ubound_arf(high, x, precision + 64);
  return RoundedEnds{arf_get_d(low, ARF_RND_NEAR), arf_get_d(high, ARF_RND_NEAR)};
}

double nearestShown(const arf_t x, int sign) {
  return sign == 0 ? 0.0 : signedSmallest(arf_get_d(x, ARF_RND_NEAR), sign);
}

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

bool partOf(const arb_t part, bool last, slong precision, double& out, bool realPart, bool* open) {
  const RoundedEnds ends = roundedEnds(part, precision);
  if (pinned(part, ends, out)) return true;
  if (!last) return false;
  if (open != nullptr) *open = true;
  const int sign = arb_is_positive(part) ? 1 : arb_is_negative(part) ? -1 : 0;
  out = realPart && sign == 0 ? 0.0 : nearestShown(arb_midref(part), sign == 0 ? 1 : sign);
  return true;
}

}  // namespace exactstage
