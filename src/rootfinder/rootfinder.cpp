// findRoots: Bairstow's iteration gives the roots and their order; the exact stage says what each
// root is. A settled Bairstow root keeps its bits where it shows the row of the exact root it
// stands for; every other root, and every root of an iteration without a result, is the exact
// root's nearest double.
#include <algorithm>
#include <cstddef>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "failures.h"
#include "numtext.h"
#include "rootfinder_internal.h"

namespace {

using Wide = long double;

Wide distance(double re1, double im1, double re2, double im2) {
  return std::hypot(Wide{re1} - re2, Wide{im1} - im2);
}

// Minimum-cost assignment of n rows to n columns (Hungarian method); column of each row.
std::vector<int> assignment(const std::vector<std::vector<Wide>>& cost) {
  const int n = static_cast<int>(cost.size());
  const Wide infinity = LDBL_MAX;
  std::vector<Wide> u(n + 1, 0), v(n + 1, 0);
  std::vector<int> rowOf(n + 1, 0), way(n + 1, 0);
  for (int i = 1; i <= n; ++i) {
    rowOf[0] = i;
    int j0 = 0;
    std::vector<Wide> least(n + 1, infinity);
    std::vector<bool> used(n + 1, false);
    do {
      used[j0] = true;
      const int i0 = rowOf[j0];
      Wide delta = infinity;
      int j1 = 0;
      for (int j = 1; j <= n; ++j) {
        if (used[j]) continue;
        const Wide reduced = cost[i0 - 1][j - 1] - u[i0] - v[j];
        if (reduced < least[j]) {
          least[j] = reduced;
          way[j] = j0;
        }
        if (least[j] < delta) {
          delta = least[j];
          j1 = j;
        }
      }
      for (int j = 0; j <= n; ++j) {
        if (used[j]) {
          u[rowOf[j]] += delta;
          v[j] -= delta;
        } else {
          least[j] -= delta;
        }
      }
      j0 = j1;
    } while (rowOf[j0] != 0);
    do {
      const int j1 = way[j0];
      rowOf[j0] = rowOf[j1];
      j0 = j1;
    } while (j0 != 0);
  }
  std::vector<int> columnOf(n, 0);
  for (int j = 1; j <= n; ++j) columnOf[rowOf[j] - 1] = j - 1;
  return columnOf;
}

// The distances of seats `first` and `first + 1` to the exact roots x and y: seat by seat, and
// crossed over.
struct PairDistances {
  Wide straight, crossed;
};

PairDistances pairDistances(const RealArray& re, const RealArray& im, int first,
                            const ExactStageRoot& x, const ExactStageRoot& y) {
  const int second = first + 1;
  return {distance(re[first], im[first], x.re, x.im) + distance(re[second], im[second], y.re, y.im),
          distance(re[first], im[first], y.re, y.im) + distance(re[second], im[second], x.re, x.im)};
}

bool conjugates(const ExactStageRoot& a, const ExactStageRoot& b) {
  return !a.real && !b.real && a.re == b.re && a.im == -b.im;
}

// Two exact roots a pair slot can hold: a conjugate pair or two real roots.
bool formsPair(const ExactStageRoot& a, const ExactStageRoot& b) {
  return (a.real && b.real) || conjugates(a, b);
}

// The slots whose seats took no pair get their roots again, grouped into conjugate pairs and
// neighbouring real roots, and the groups are assigned to those slots as wholes.
void regroupSlots(const RealArray& re, const RealArray& im, const ExactRootArray& exact,
                  std::vector<int>& exactOfSeat, const std::vector<int>& badSlots) {
  std::vector<int> pool;
  for (const int slot : badSlots) {
    pool.push_back(exactOfSeat[2 * slot - 1]);
    pool.push_back(exactOfSeat[2 * slot]);
  }
  std::vector<std::pair<int, int>> groups;
  std::vector<int> reals;
  std::vector<bool> taken(pool.size(), false);
  for (std::size_t a = 0; a < pool.size(); ++a) {
    const ExactStageRoot& x = exact[pool[a]];
    if (x.real) {
      reals.push_back(pool[a]);
      continue;
    }
    if (taken[a] || x.im < 0) continue;
    for (std::size_t b = 0; b < pool.size(); ++b) {
      if (!taken[b] && b != a && conjugates(x, exact[pool[b]])) {
        taken[a] = taken[b] = true;
        groups.emplace_back(pool[a], pool[b]);
        break;
      }
    }
  }
  std::sort(reals.begin(), reals.end(), [&](int a, int b) { return exact[a].re > exact[b].re; });
  for (std::size_t k = 0; k + 1 < reals.size(); k += 2) groups.emplace_back(reals[k], reals[k + 1]);

  const std::size_t n = badSlots.size();
  // The slots that took no pair hold whole conjugate pairs and an even number of real roots between
  // them (every other slot holds a pair), so the groups fill them exactly; should rounding ever
  // leave a root without its partner, the seats stay as the assignment left them.
  if (groups.size() != n) return;
  std::vector<std::vector<Wide>> cost(n, std::vector<Wide>(n, 0));
  for (std::size_t s = 0; s < n; ++s) {
    for (std::size_t g = 0; g < n; ++g) {
      const PairDistances d = pairDistances(re, im, 2 * badSlots[s] - 1, exact[groups[g].first],
                                            exact[groups[g].second]);
      cost[s][g] = std::min(d.straight, d.crossed);
    }
  }
  const std::vector<int> groupOf = assignment(cost);
  for (std::size_t s = 0; s < n; ++s) {
    exactOfSeat[2 * badSlots[s] - 1] = groups[groupOf[s]].first;
    exactOfSeat[2 * badSlots[s]] = groups[groupOf[s]].second;
  }
}

}  // namespace

ExactStageArray exactStageCoefficients(const RealArray& coefficients, const ExactArray& exact,
                                       int degree) {
  ExactStageArray stage{};
  for (int k = 0; k <= degree; ++k) {
    if (coefficients[k] == 0.0) continue;  // a coefficient stored as 0 counts as 0
    stage[k] = ExactStageCoefficient{exact[k].digits, exact[k].exponent, 0};
  }
  return stage;
}

ExactStageArray exactStageCoefficients(const RealArray& coefficients, int degree) {
  ExactStageArray stage{};
  for (int k = 0; k <= degree; ++k) {
    if (coefficients[k] == 0.0) continue;
    int exponent = 0;
    const double fraction = std::frexp(coefficients[k], &exponent);
    auto significand = static_cast<std::int64_t>(std::ldexp(fraction, 53));  // exact
    exponent -= 53;
    while (significand % 2 == 0) {
      significand /= 2;
      ++exponent;
    }
    stage[k] = ExactStageCoefficient{significand, 0, exponent};
  }
  return stage;
}

std::string uncertifiedNote(const ExactStageArray& coefficients, int degree) {
  // Appended piece by piece: GCC 12 warns falsely on a literal added to a temporary string.
  std::string text = "the exact stage has no proof for the roots of the polynomial of degree ";
  text.append(std::to_string(degree)).append(", coefficients highest power first:");
  for (int k = degree; k >= 0; --k) {
    const ExactStageCoefficient& c = coefficients[k];
    text.append(" ").append(std::to_string(c.significand));
    if (c.significand != 0 && c.decimalExponent != 0) text.append("E").append(std::to_string(c.decimalExponent));
    if (c.significand != 0 && c.binaryExponent != 0) text.append("*2^").append(std::to_string(c.binaryExponent));
  }
  return text;
}

ExactRootArray exactRoots(const ExactStageArray& coefficients, int degree) {
  ExactRootArray roots{};
  const int written = exactStageRoots()(coefficients.data(), degree, roots.data());
  // No proof for this polynomial's roots is a defect of the stage: no row is shown, and the line
  // after the report names the polynomial, so that the defect can be reported.
  if (written == kExactStageNoCertificate) {
    raiseRunError(kIllegalFunctionCall, uncertifiedNote(coefficients, degree));
  }
  // A stage that answers with other than `degree` roots is not the one the program was built for.
  if (written != degree) raiseRunError(kIllegalFunctionCall);
  for (int k = 0; k < degree; ++k) {
    if (!(std::fabs(roots[k].re) <= DBL_MAX) || !(std::fabs(roots[k].im) <= DBL_MAX)) {
      raiseRunError(kOverflow);
    }
  }
  return roots;
}

bool sameTableRow(double re1, double im1, double re2, double im2, double epsilon) {
  return rootRowFields(re1, im1, epsilon) == rootRowFields(re2, im2, epsilon);
}

namespace {

// exactOfSeat[k]: the exact root that root k stands for, nearest overall, with every quadratic
// factor's two seats given a conjugate pair or two real roots.
std::vector<int> seatExactRoots(const RealArray& rootReal, const RealArray& rootImag, int degree,
                                const ExactRootArray& exact) {
  std::vector<int> exactOfSeat(degree + 1, -1);
  std::vector<bool> used(degree, false);
  const int pairedSeats = degree - degree % 2;
  if (degree % 2 == 1) {
    // The linear factor's root is real: the nearest real exact root.
    // An odd degree always has one; were none flagged real, the nearest root of all serves.
    int best = -1;
    const bool anyReal = std::any_of(exact.begin(), exact.begin() + degree,
                                     [](const ExactStageRoot& e) { return e.real != 0; });
    for (int j = 0; j < degree; ++j) {
      if (anyReal && !exact[j].real) continue;
      if (best < 0 || distance(rootReal[degree], rootImag[degree], exact[j].re, exact[j].im) <
                          distance(rootReal[degree], rootImag[degree], exact[best].re, exact[best].im)) {
        best = j;
      }
    }
    exactOfSeat[degree] = best;
    used[best] = true;
  }
  std::vector<int> rest;
  for (int j = 0; j < degree; ++j) {
    if (!used[j]) rest.push_back(j);
  }
  std::vector<std::vector<Wide>> cost(pairedSeats, std::vector<Wide>(pairedSeats, 0));
  for (int seat = 1; seat <= pairedSeats; ++seat) {
    for (int c = 0; c < pairedSeats; ++c) {
      const ExactStageRoot& e = exact[rest[c]];
      cost[seat - 1][c] = distance(rootReal[seat], rootImag[seat], e.re, e.im);
    }
  }
  const std::vector<int> columnOf = assignment(cost);
  for (int seat = 1; seat <= pairedSeats; ++seat) exactOfSeat[seat] = rest[columnOf[seat - 1]];

  std::vector<int> badSlots;
  for (int slot = 1; 2 * slot <= pairedSeats; ++slot) {
    if (!formsPair(exact[exactOfSeat[2 * slot - 1]], exact[exactOfSeat[2 * slot]])) {
      badSlots.push_back(slot);
    }
  }
  if (!badSlots.empty()) regroupSlots(rootReal, rootImag, exact, exactOfSeat, badSlots);
  return exactOfSeat;
}

// Every root takes the value of its exact root, or keeps its own where the table shows both alike.
void placeSettled(RealArray& rootReal, RealArray& rootImag, int degree, const ExactRootArray& exact,
                  const std::vector<int>& exactOfSeat, double epsilon) {
  const int pairedSeats = degree - degree % 2;
  const RealArray bairstowReal = rootReal;
  const RealArray bairstowImag = rootImag;
  const auto place = [&](int seat, int from, int exactIndex) {
    const ExactStageRoot& e = exact[exactIndex];
    const bool keep = sameTableRow(bairstowReal[from], bairstowImag[from], e.re, e.im, epsilon);
    rootReal[seat] = keep ? bairstowReal[from] : e.re;
    rootImag[seat] = keep ? bairstowImag[from] : e.im;
  };
  for (int first = 1; first < pairedSeats; first += 2) {
    const int second = first + 1;
    int x = exactOfSeat[first];
    int y = exactOfSeat[second];
    // A conjugate pair positive imaginary part first, two real roots the larger first.
    const bool swapExact = exact[x].real ? exact[y].re > exact[x].re : exact[y].im > exact[x].im;
    if (swapExact) std::swap(x, y);
    // Each Bairstow root of the slot goes with the exact root it lies nearer to.
    const PairDistances d = pairDistances(bairstowReal, bairstowImag, first, exact[x], exact[y]);
    const bool cross = d.crossed < d.straight;
    place(first, cross ? second : first, x);
    place(second, cross ? first : second, y);
  }
  if (degree % 2 == 1) place(degree, degree, exactOfSeat[degree]);
}

}  // namespace

void settleRoots(RealArray& rootReal, RealArray& rootImag, int degree, const ExactRootArray& exact,
                 double epsilon) {
  const std::vector<int> exactOfSeat = seatExactRoots(rootReal, rootImag, degree, exact);
  placeSettled(rootReal, rootImag, degree, exact, exactOfSeat, epsilon);
}

namespace {

void solve(const RealArray& coefficients, const ExactStageArray& stage, RealArray& rootReal,
           RealArray& rootImag, int degree, double epsilon) {
  RealArray re = rootReal;
  RealArray im = rootImag;
  // The iteration and the stage side by side: the pass waits for the longer of the two.
  BairstowBeside bairstow(coefficients, re, im, degree, epsilon);
  const ExactRootArray exact = exactRoots(stage, degree);
  const BairstowOutcome outcome = bairstow.finish(re, im);
  if (outcome == BairstowOutcome::settled) {
    settleRoots(re, im, degree, exact, epsilon);
  } else {
    for (int k = 1; k <= degree; ++k) {
      re[k] = exact[k - 1].re;
      im[k] = exact[k - 1].im;
    }
  }
  for (int k = 1; k <= degree; ++k) {
    rootReal[k] = re[k];
    rootImag[k] = im[k];
  }
}

}  // namespace

void findRoots(const RealArray& coefficients, const ExactArray& exactCoefficients,
               RealArray& rootReal, RealArray& rootImag, const std::int16_t& degree,
               const double& epsilon) {
  solve(coefficients, exactStageCoefficients(coefficients, exactCoefficients, degree), rootReal,
        rootImag, degree, epsilon);
}

void findRoots(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
               const std::int16_t& degree, const double& epsilon) {
  solve(coefficients, exactStageCoefficients(coefficients, degree), rootReal, rootImag, degree,
        epsilon);
}
