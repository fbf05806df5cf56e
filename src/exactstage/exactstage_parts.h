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
constexpr int kZoomSteps = 6;
// A cluster's members that are clusters themselves are split again, level after level: each level
// leaves fewer roots in a member than in its cluster, so a cluster of at most 10 roots is parted
// within 8 levels below its own.
constexpr int kSplitDepth = 8;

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

// Starting points for the roots of h (h(0) != 0) on the circles its Newton polygon gives, turned
// by `attempt`.
void newtonPolygonStart(acb_ptr start, const fmpz_poly_t h, int attempt);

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

// The roots of h on the imaginary axis: iy for each real root y of `common`, `roots` of them
// (-1 until counted). Counted once for a factor, for the balls of every precision.
struct ImaginaryAxis {
  FmpzPoly common;
  slong roots = -1;
};

void countImaginaryAxisRoots(ImaginaryAxis& axis, const fmpz_poly_t h);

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

// The roots in the discs, one root each, with the multiplicity of their factor.
void rootsOfDiscs(const std::vector<Disc>& discs, slong multiplicity, std::vector<DistinctRoot>& found);

// The one root of h in the isolating `ball`, zoomed into: its proven box into `box`; false, `box`
// untouched, where no such disc is proven.
bool zoomedRootBox(const fmpz_poly_t h, acb_srcptr ball, bool real, acb_t box);

// ---- The certificate (exactstage_certificate.cpp) ----

// Whether `found` is proven to be the roots of the square-free h (h(0) != 0), each shown as every
// point of its region shows it.
bool certified(const fmpz_poly_t h, const std::vector<DistinctRoot>& found);

// What the stage shows where no path reached a certificate within the budget.
void lastResort(acb_srcptr points, const fmpz_poly_t h, slong multiplicity, std::vector<DistinctRoot>& found);

}  // namespace exactstage
