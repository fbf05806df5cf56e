// Discs proven on the polynomial moved exactly to a point: the parts of the exact stage that zoom
// into clusters (exactstage_zoom.cpp) build on them.
#pragma once

#include <acb.h>
#include <acb_poly.h>
#include <flint/fmpz_poly.h>

#include "exactstage_held.h"
#include "exactstage_parts.h"

namespace exactstage {

// G(u) = sum (re_k + i im_k) u^k, u = (x - c) / 2^exponent: h(c + 2^exponent u), times
// 2^(-exponent n) when exponent < 0. Its roots are those of h, moved and scaled exactly.
struct LocalPolynomial {
  FmpzPoly re, im;
  slong exponent = 0;
};

// Pellet's test: |G_k| 2^(k s) > sum of |G_j| 2^(j s) over j != k proves that the disc |u| < 2^s
// holds exactly k roots of G (counted with multiplicity); n is G's degree.
bool pelletHolds(const LocalPolynomial& g, slong n, slong k, slong s);

// The box about the disc (it holds the disc).
void discBox(acb_t box, const Disc& d);

bool onAxis(const Disc& d);

// The midpoint of `point` rounded to the bits that matter at a disc of radius 2^logRadius about
// it, and `extra` bits more.
void roundedCentre(acb_t out, const acb_t point, slong logRadius, slong extra);

// The disc about `centre` with the fewest roots Pellet's test proves (with `wanted` roots, where
// that is not 0), in x; g is h moved there.
bool discAt(Disc& disc, LocalPolynomial& g, const fmpz_poly_t h, const acb_t centre, slong wanted = 0);

// The acb polynomial of G (its terms up to degree n) at `precision`.
void localBalls(acb_poly_t out, const LocalPolynomial& g, slong n, slong precision);

// Newton steps in G's coordinates from u = 0 for the root of G^(order) near 0 (order 0: G's own
// root), at `precision`; the point c + 2^exponent u in x, rounded to the bits a disc of radius
// 2^(logRadius - precision) needs. False where the step is not defined.
bool localNewtonPoint(acb_t out, const LocalPolynomial& g, slong n, slong order, const acb_t centre,
                      slong logRadius, slong precision);

// Whether disc `inner` lies inside disc `outer`: |c' - c| + r' <= r.
bool discInside(const Disc& inner, const Disc& outer);

// Whether the boxes of two discs, or the box of one and the mirror image of the other's, meet.
bool discsMeet(const Disc& a, const Disc& b);

// Whether the box of a disc off the axis meets the axis (its roots and their conjugates would not
// be apart).
bool meetsAxis(const Disc& d);

// Each part of the disc's points has one nearest double (the sign rule).
bool discPinned(const Disc& d);

}  // namespace exactstage
