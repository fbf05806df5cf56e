// The certificate's own steps, each proven from h alone and sharing nothing with the search: h
// moved exactly to a point, Pellet's test there, the roots of h on a line parallel to an axis
// counted exactly, and the doubles every point of an interval shows. Open to the tests, which hand
// them wrong input.
#pragma once

#include <acb.h>
#include <arf.h>
#include <flint/fmpz_poly.h>

#include "exactstage_held.h"

namespace exactstage {

// H(u) = Re(u) + i Im(u) with integer coefficients: h(c + 2^exponent u) times a power of 2, so that
// its roots are those of h, moved to c and scaled exactly.
struct MovedPolynomial {
  FmpzPoly re, im;
  slong exponent = 0;
};

// The exponents of the points the certificate moves h to: the roots of a polynomial that can be
// typed lie within 2^+-2,300 and no box of the stage carries more than some 16,000 bits, so a
// point whose exponent lies beyond this is refused rather than moved (it keeps every product
// exponent * k of a degree up to 20 far inside a slong, and every integer within memory).
constexpr slong kMovedExponentBound = slong{1} << 20;

// h moved exactly to the point re + i im (exact dyadic numbers); false, `out` untouched, for a
// point that is not finite or whose exponent lies beyond kMovedExponentBound.
bool movedExactly(MovedPolynomial& out, const fmpz_poly_t h, const arf_t re, const arf_t im);

// Pellet's test on H: |H_k| 2^(k s) > sum over j != k of |H_j| 2^(j s) proves that exactly k
// roots of H, counted with multiplicity, lie in the open disc |u| < 2^s.
bool pelletProves(const MovedPolynomial& g, slong k, slong s);

// The number of distinct real roots of the square-free p (degree >= 1) in the closed interval
// [low, high], low <= high, both finite: exactly, by Descartes' rule of signs on the interval mapped
// to (0, infinity), Sturm's sequence where the rule leaves it open, and the ends themselves.
slong realRootsBetween(const fmpz_poly_t p, const arf_t low, const arf_t high);

// Whether every point of the closed interval [low, high] shows the part `value`: the nearest double
// (ties to even; beyond the largest double an infinity of its sign), except that a part not 0 whose
// nearest double is 0 shows the smallest double of its sign, and 0 itself, as +0, only the point 0.
bool everyPointShows(const arf_t low, const arf_t high, double value);

}  // namespace exactstage
