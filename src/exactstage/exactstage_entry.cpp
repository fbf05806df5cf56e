// The exact stage: the polynomial scaled to integer coefficients, factored into irreducible factors
// (the multiplicities), the roots of each factor isolated in certified balls by Arb, and the
// precision raised until every real and imaginary part is pinned to one double, the nearest, all
// within a fixed budget (exactstage_parts.h). Roots the budget does not isolate (a cluster far
// finer than the precision) are found in discs proven on the polynomial moved exactly near them.
// Before a root is handed back, a certificate proves it (exactstage_certificate.cpp).
#include <acb.h>
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "exactstage.h"
#include "exactstage_parts.h"

namespace exactstage {

namespace {

// The value of a coefficient as an integer times 10^scale10 * 2^scale2, where scale10 and scale2
// are the least exponents among the non-zero coefficients.
void scaledCoefficient(fmpz_t out, const ExactStageCoefficient& c, slong scale10, slong scale2) {
  fmpz_set_si(out, c.significand);
  {
    Fmpz power;
    fmpz_ui_pow_ui(power, 10, static_cast<ulong>(c.decimalExponent - scale10));
    fmpz_mul(out, out, power);
  }
  fmpz_mul_2exp(out, out, static_cast<ulong>(c.binaryExponent - scale2));
}

// The polynomial sum coefficients[k] x^k with integer coefficients: the same roots.
void scaledPolynomial(fmpz_poly_t out, const ExactStageCoefficient* coefficients, int degree) {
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
  fmpz_poly_fit_length(out, degree + 1);
  Fmpz c;
  for (int k = 0; k <= degree; ++k) {
    if (coefficients[k].significand == 0) continue;
    scaledCoefficient(c, coefficients[k], scale10, scale2);
    fmpz_poly_set_coeff_fmpz(out, k, c);
  }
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
// with the polynomial, so that they find it; the program shows no roots for it and says so.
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

// The roots of the square-free h (h(0) != 0, degree > 0) from the balls `roots` at rising
// precision, every part pinned or, where the budget ends first, decided from certified regions.
void searchRoots(acb_ptr roots, const fmpz_poly_t h, slong multiplicity, ImaginaryAxis& axis,
                 std::vector<DistinctRoot>& found) {
  if (fmpz_poly_degree(h) > 2) newtonPolygonStart(roots, h);
  for (slong precision = kStartPrecision; precision <= kPrecisionCap; precision *= 2) {
    if (rootsAt(roots, h, precision)) {
      if (rootsAtPrecision(roots, h, precision, multiplicity, axis, found)) break;
      continue;
    }
    // Not isolated: the roots near each approximation in discs proven on h moved exactly there,
    // clusters parted in those coordinates; taken at once where every part is pinned (a cluster
    // far finer than the precision is not isolated at any precision of the budget), and at the
    // cap in any case.
    std::vector<Disc> discs;
    if (zoomRoots(roots, h, precision, discs)) {
      rootsOfDiscs(discs, h, multiplicity, axis, found);
      if (precision >= kPrecisionCap ||
          std::none_of(found.begin(), found.end(), [](const DistinctRoot& r) { return r.budgetEnd; })) {
        break;
      }
    }
  }
}

// What is handed back is proven (certified); false where it is not.
bool provenRoots(const fmpz_poly_t h, const std::vector<DistinctRoot>& found) {
  if (certified(h, found)) return true;
  uncertified(h);
  return false;
}

// The distinct roots of one square-free factor, appended to `out`; false where they are not proven.
bool rootsOfFactor(const fmpz_poly_t factor, slong multiplicity, std::vector<DistinctRoot>& out) {
  // A zero root is a factor x of its own (the factor is square-free): exact, and left out of h.
  FmpzPoly h;
  if (fmpz_is_zero(factor->coeffs)) {
    DistinctRoot zero{0.0, 0.0, true, multiplicity};
    const Acb point;
    setRegion(zero, point, 0, 1, true, false);
    out.push_back(zero);
    fmpz_poly_shift_right(h, factor, 1);
  } else {
    fmpz_poly_set(h, factor);
  }
  const slong degree = fmpz_poly_degree(h);
  const AcbVector roots(std::max<slong>(degree, 1));
  std::vector<DistinctRoot> found;
  if (degree > 0) {
    ImaginaryAxis axis;
    searchRoots(roots, h, multiplicity, axis, found);
    if (!provenRoots(h, found)) return false;
  }
  countOpenRegions(found);
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

// The distinct roots of every irreducible factor of `polynomial`: a rational root is a factor of
// degree 1 of its own (a midpoint of two doubles, which the balls of a factor of higher degree
// did not pin, then shows the even one), the roots of a quadratic factor come from its formula.
// The square-free factors (the multiplicities) first, then each of them into its irreducible ones.
// False, at the first factor whose roots are not proven.
bool distinctRoots(const fmpz_poly_t polynomial, std::vector<DistinctRoot>& distinct) {
  FmpzPolyFactor factors;
  fmpz_poly_factor_squarefree(factors, polynomial);
  for (slong i = 0; i < factors->num; ++i) {
    if (fmpz_poly_degree(factors->p + i) <= 0) continue;
    FmpzPolyFactor irreducible;
    fmpz_poly_factor(irreducible, factors->p + i);
    for (slong j = 0; j < irreducible->num; ++j) {
      if (fmpz_poly_degree(irreducible->p + j) > 0 &&
          !rootsOfFactor(irreducible->p + j, factors->exp[i], distinct)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

}  // namespace exactstage

#ifdef WURZELIX_STAGE_CERTIFIED
extern "C" __attribute__((visibility("default"))) int wurzelixExactStageOpenRegions() {
  return exactstage::openRegions;
}
#endif

extern "C" __attribute__((visibility("default"))) int wurzelixExactRoots(
    const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots) {
  using exactstage::DistinctRoot;
#ifdef WURZELIX_STAGE_CERTIFIED
  exactstage::openRegions = 0;
#endif
  std::vector<DistinctRoot> distinct;
  {
    exactstage::FmpzPoly polynomial;
    exactstage::scaledPolynomial(polynomial, coefficients, degree);
    if (!exactstage::distinctRoots(polynomial, distinct)) return kExactStageNoCertificate;
  }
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
