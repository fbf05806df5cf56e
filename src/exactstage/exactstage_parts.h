// What the parts of the exact stage share: its budget, the distinct roots it finds with the regions
// they are proven in, the sign rule that pins a part to its double, and the steps each part offers
// the others (isolation, the proofs on the axes, the zoom into clusters, the certificate).
#pragma once

#include <acb.h>
#include <flint/fmpz_poly.h>

#include <limits>
#include <vector>

#include "exactstage_held.h"

namespace exactstage {

// The budget of one polynomial; every loop of the stage is bounded by it. Precisions run
// kStartPrecision, twice that, ... up to kPrecisionCap, at most kStepsPerPrecision(n)
// Durand-Kerner steps each for a factor of degree n (Arb's own default is of that order; refined
// roots converge quadratically and stop early). 64 bits are enough for 53 and a few guard bits,
// and most roots pin there. Where the roots are not isolated at a precision, or a part is still
// open at the cap (a part 2^-t of its root's size needs some t + 64 bits: 2,200 for a part of
// 2^-1074 beside one of 2^1024; a root at 5E22 i, exactly a midpoint of two doubles, is pinned
// at 2,048 bits and not at 1,024), the polynomial is moved exactly to each approximation, discs
// are proven there (Pellet's test) and shrunk by at most kZoomSteps steps of kZoomPrecision bits
// in those coordinates for a cluster (kPinSteps of 128, 256, ... 131,072 bits for one root, each
// step taken only while a part is open), and a cluster's disc is split into discs
// of its members, kSplitDepth levels deep at most. A row the budget leaves open (`budgetEnd`)
// has no certificate: the stage answers that it has no proof, never a row. (A root on the
// imaginary axis has its real part 0 proven by the axis's count; a rational root is a factor of
// degree 1, exact; a root with both parts dyadic is one of a quadratic factor, from its formula.)
//
// Why the zoom parts every cluster of every polynomial that can be typed. The stage works on the
// integer polynomial p of degree n <= 10 that scaledPolynomial makes: a typed coefficient is
// d 10^e with |d| < 10^18 < 2^60 and a double nearest to it that is finite and not 0, so
// 2^-1075 < |d 10^e| < 2^1024; dividing by 10^e of the least e (10^e > 2^-1075 / 2^60) leaves
// integers below 2^1024 2^1135 = 2^2159 (a double m 2^e, |m| < 2^53, -1074 <= e <= 971, leaves
// integers below 2^2098). So ||p||_2 < sqrt(11) 2^2159 < 2^2161, and a square-free factor h of p
// has Mahler measure M(h) <= M(p) <= ||p||_2 < 2^2161: every root z of h has 2^-2161 < |z| <
// 2^2161 (h(0) != 0), and two roots are more than sep(h) >= sqrt(3 |disc h|) n^(-(n+2)/2)
// M(h)^-(n-1) > sqrt(3) 10^-6 2^(-9 2161) > 2^-19469 apart (Mahler; disc h is an integer, not 0).
// A cluster's first disc has a radius below 2^2163, and it must shrink to the cluster's own size,
// no less than that separation: at most 21,632 bits. A step takes the disc's centre to the root
// of G^(k-1) at kZoomPrecision bits of the disc's radius and rounds it 64 bits finer, so that
// while the disc is wider than its cluster it shrinks by some kZoomPrecision - 128 = 896 bits a
// step once Newton's steps there settle: 25 steps. (The finest clusters known to be typable,
// L x^10 - K (a x - 1)^2 with coefficients across the whole range, are 2^-5400 of their size
// across and need 5.) A step that does not shrink the disc ends the shrink: the disc is as small
// as its cluster. Each level of the split leaves fewer roots in a member than in its cluster, so a
// cluster of at most 10 roots is parted within 8 levels below its own.
//
// Why one root's steps reach 131,072 bits. A part of a root shows its sign however small it is,
// so a part that is not 0 must be told from 0. An imaginary part y of z is half the distance from
// z to its conjugate, a root of h too: |y| > sep(h) / 2. A real part x, half the distance from z to
// -conj(z), a root of h(-x): both are roots of h(x) h(-x), of degree 2n <= 20 and Mahler measure
// below 2^4322, whose distinct roots lie more than 20^-11 2^(-19 4322) > 2^-82,200 apart. So
// |x| > 2^-82,201 beside |z| < 2^2161: the disc of one root, shrunk by steps of 128 << step bits,
// excludes 0 from that part once its precision passes some 84,500 bits, at the eleventh step. (A
// pair of the axis family with one term more, 2^-2000 of its size off the axis, needs more
// than the 2,048 bits of five.)
constexpr slong kStartPrecision = 64;
constexpr slong kPrecisionCap = 1 << 11;
constexpr slong kStepsPerPrecision(slong n) { return 4 * n + 64; }
constexpr slong kStepsToPin = 8;
constexpr slong kZoomPrecision = 1 << 10;
constexpr int kZoomSteps = 25;
constexpr int kPinSteps = 11;
constexpr int kSplitDepth = 8;

// The exponents of the points the search moves h to or counts roots above: every root of a
// polynomial that can be typed lies within 2^+-2,161 and no point of the search or the zoom is
// finer than the separation bound above needs (some 2^-24,000), so a point of an exponent beyond
// this is not moved to (no disc, no count) rather than scaled: it keeps every product exponent * k
// of a degree up to 20 inside a slong.
constexpr slong kExponentBound = slong{1} << 20;

// e as a slong within kExponentBound; false otherwise.
inline bool boundedExponent(const fmpz_t e, slong& out) {
  if (!fmpz_fits_si(e)) return false;
  out = fmpz_get_si(e);
  return out >= -kExponentBound && out <= kExponentBound;
}

// One distinct root of a factor, with the factor's multiplicity, and the region it was proven
// in: `regionRoots` roots of the factor lie in `region` (roots that share a region share its id);
// a region on the axis is its own mirror image and holds the conjugates of its roots, one off the
// axis lies above it and stands for its mirror image too. `budgetEnd`: the budget ended before
// every point of the region showed one row (its row a point's, which the certificate refuses).
struct DistinctRoot {
  double re;
  double im;  // >= 0: a complex root stands for its conjugate too
  bool real;
  slong multiplicity;
  Acb region{};
  slong regionId = -1;
  slong regionRoots = 0;
  bool regionAxis = false;
  bool budgetEnd = false;
};

// ---- The sign rule (exactstage_pinning.cpp) ----

// The root's region: `box`, holding `roots` roots, the first of them the root at index `id`.
void setRegion(DistinctRoot& root, const acb_t box, slong id, slong roots, bool axis, bool budgetEnd);

// The doubles nearest to the ends of the ball.
struct RoundedEnds {
  double low, high;
};
RoundedEnds roundedEnds(const arb_t x, slong precision);

constexpr double kSmallest = std::numeric_limits<double>::denorm_min();

// The nearest double of x, a part known to have sign `sign` (0: exactly 0).
double nearestShown(const arf_t x, int sign);

// The double every point of the ball `part` shows, when there is one: the nearest double of both
// its ends (rounding is monotone). A part not 0 never gives 0. Open while the ball holds 0, unless
// it is exactly 0.
bool pinned(const arb_t part, const RoundedEnds& ends, double& out);

// The part of one root from its ball: the nearest double when the ball's ends share it (for a
// real root also an exact tie), false while still open. At the last precision an open part takes
// the nearest double of the ball's centre; a real part whose ball still holds 0 takes +0, as its
// centre would give 0 a sign the root need not have.
bool partOf(const arb_t part, bool last, slong precision, double& out, bool realPart = true,
            bool* open = nullptr);

struct ImaginaryAxis;

// ---- Isolating the roots of a factor (exactstage_isolation.cpp) ----

// The upper convex hull of the points (k, log2 |a_k|) of a Newton polygon, its vertices by rising
// k: `index` the k, `height` the log2 |a_k|.
struct NewtonPolygon {
  std::vector<slong> index;
  std::vector<double> height;
};

// The point (k, y) added, k above every point so far: the last vertex dropped while it lies on or
// below the line to the new point.
void addPoint(NewtonPolygon& polygon, slong k, double y);

// Starting points for the roots of h (h(0) != 0) on the circles its Newton polygon gives.
void newtonPolygonStart(acb_ptr start, const fmpz_poly_t h);

// One attempt at `precision`, at most `steps` steps: every root of h isolated in its own ball, the
// real ones proven real and made exactly real. The balls start from `roots`.
bool isolateRoots(acb_ptr roots, const fmpz_poly_t h, slong precision, slong steps);

// Every root of h in its own ball at `precision`, the real ones exactly real; false when the
// iteration has not isolated them yet.
bool rootsAt(acb_ptr roots, const fmpz_poly_t h, slong precision);

// The roots of h from the balls `roots` isolated at `precision`, one of each conjugate pair, into
// `found`; true when every part is pinned to its double (at the last precision, the centre).
bool rootsAtPrecision(acb_srcptr roots, const fmpz_poly_t h, slong precision, slong multiplicity,
                      ImaginaryAxis& axis, std::vector<DistinctRoot>& found);

// ---- The axes (exactstage_axes.cpp) ----

// g(u) = h(2^e u), times 2^(-e n) when e < 0: integer coefficients, the roots of h times 2^-e,
// the same signs on the real axis.
void scaledArgument(fmpz_poly_t g, const fmpz_poly_t h, slong e);

// The roots of h on the imaginary axis: iy for each real root y of `common`, `roots` of them
// (-1 until counted). Counted once for a factor, for the balls of every precision.
struct ImaginaryAxis {
  FmpzPoly common;
  slong roots = -1;
};

void countImaginaryAxisRoots(ImaginaryAxis& axis, const fmpz_poly_t h);

// Whether the `candidates` regions that may hold a root on the imaginary axis (apart, one root
// each, every root of h in one of them, their real ranges holding 0) all hold one: as many as
// there are roots on the axis, which are counted at the first need.
bool everyCandidateOnTheAxis(ImaginaryAxis& axis, const fmpz_poly_t h, slong candidates);

// Whether the one root of h in `ball` lies on the imaginary axis (counted first).
bool onImaginaryAxis(const ImaginaryAxis& axis, acb_srcptr ball);

// ---- Roots proven on the polynomial moved exactly to a point (exactstage_zoom.cpp) ----

// A disc proven to hold exactly `count` roots of h: centre `centre` (exact), radius 2^logRadius.
struct Disc {
  Acb centre;
  slong logRadius = 0;
  slong count = 0;
};

// Discs for all roots of h from the approximations `points` at `precision`; true when the discs
// taken hold all n roots (a disc off the axis counts its mirror image too).
bool zoomRoots(acb_srcptr points, const fmpz_poly_t h, slong precision, std::vector<Disc>& taken);

// The roots in the discs, one root each, with the multiplicity of their factor; one on the
// imaginary axis (counted once for h in `axis`) with a real part of 0 exactly.
void rootsOfDiscs(const std::vector<Disc>& discs, const fmpz_poly_t h, slong multiplicity, ImaginaryAxis& axis,
                  std::vector<DistinctRoot>& found);

// The one root of h in the isolating `ball`, zoomed into: its proven box into `box`; false, `box`
// untouched, where no such disc is proven.
bool zoomedRootBox(const fmpz_poly_t h, acb_srcptr ball, bool real, acb_t box);

// ---- The certificate (exactstage_certificate.cpp) ----

// Whether `found` is proven, from h itself, to be the roots of the square-free h (h(0) != 0, degree
// n >= 1), each shown as every point of its region shows it (exactstage_certificate.cpp). A row
// whose part its region does not pin (`budgetEnd`) has no certificate.
bool certified(const fmpz_poly_t h, const std::vector<DistinctRoot>& found);

}  // namespace exactstage
