// Bairstow's iteration with fixed start values. Every formula runs left to right in the 80-bit
// format on stored doubles and is rounded to a double once, when stored; the results depend on
// those roundings, so nothing here may be reordered or fused.
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "rootfinder_internal.h"

namespace {

using Wide = long double;

// Thrown inside bairstowRoots when a stored value would leave the double range or a quotient has
// a zero denominator: the iteration has no result, and the exact stage gives every root.
struct NoResult {
  BairstowOutcome outcome;
};

// Stores a result as a double. Finite double operands give finite 80-bit intermediates, so no NaN
// can reach here.
inline double store(Wide value) {
  const double stored = static_cast<double>(value);
  if (!(std::fabs(stored) <= DBL_MAX)) throw NoResult{BairstowOutcome::outOfRange};
  return stored;
}

inline double storeQuotient(Wide numerator, double denominator) {
  if (denominator == 0.0) throw NoResult{BairstowOutcome::zeroDenominator};
  return store(numerator / denominator);
}

// Start values of every factor: p = 3.1459, q = the double nearest the square root of 2.
constexpr double kStartP = 3.1459;
constexpr double kStartQ = 1.4142135623730951;

// The signs of the imaginary parts of a complex pair, positive first.
constexpr std::int16_t kSign[3] = {0, +1, -1};

}  // namespace

namespace {

// The working storage of one call. Q: the polynomial still to be factored, highest power first
// (Q[1] leading, Q[m + 1] constant). B, C: the two rows of the recurrences. Each element is written
// before it is read.
struct WorkArrays {
  double Q[kWorkCapacity];
  double B[kWorkCapacity];
  double C[kWorkCapacity];
};

// One pass for the factor x^2 + p x + q of the degree-m polynomial in Q: both rows, the
// corrections, and p and q corrected. False, with nothing corrected, at a zero denominator after
// the first pass.
bool onePass(WorkArrays& w, int m, double& p, double& q, long passes, PassValues& values) {
  double* const B = w.B;
  double* const C = w.C;
  B[0] = 0.0;
  C[0] = 0.0;
  B[1] = 1.0;
  C[1] = 1.0;
  // Each element goes through memory once, its rounding to a double, and the next one reads it
  // from there. The range check of both rows follows the rows: nothing in them can raise another
  // error, and a value out of range stays so (or turns NaN) to the end of the rows.
  for (int k = 2; k <= m + 1; ++k) {
    B[k] = static_cast<double>(Wide{w.Q[k]} - Wide{B[k - 1]} * p - Wide{B[k - 2]} * q);
    C[k] = static_cast<double>(Wide{B[k]} - Wide{C[k - 1]} * p - Wide{C[k - 2]} * q);
  }
  bool inRange = true;
  for (int k = 2; k <= m + 1; ++k) {
    inRange = inRange & (std::fabs(B[k]) <= DBL_MAX) & (std::fabs(C[k]) <= DBL_MAX);
  }
  if (!inRange) throw NoResult{BairstowOutcome::outOfRange};
  const double den = store(Wide{C[m - 1]} * C[m - 1] - (Wide{C[m]} - B[m]) * C[m - 2]);
  // The iteration has run into a degenerate point (x^6 + x^5 drifts there: a multiple root at 0
  // beside the factor it seeks). Dividing by it would end the program on a polynomial that has
  // roots; the factor is taken as one that never settles instead.
  if (den == 0.0 && passes > 0) return false;
  const double dp = storeQuotient(Wide{B[m]} * C[m - 1] - Wide{B[m + 1]} * C[m - 2], den);
  const double dq = storeQuotient(Wide{B[m + 1]} * C[m - 1] - (Wide{C[m]} - B[m]) * B[m], den);
  p = store(Wide{p} + dp);
  q = store(Wide{q} + dq);
  values = PassValues{den, dp, dq, p, q};
  return true;
}

// Passes from the start values until both corrections are at most epsilon (settled), the passes
// left to the polynomial run out, or the denominator vanishes; p and q are the factor's last
// values. Every pass is taken from passesLeft.
BairstowOutcome settleFactor(WorkArrays& w, int m, const double& epsilon, long& passesLeft,
                             BairstowTrace* trace, double& p, double& q) {
  p = kStartP;
  q = kStartQ;
  long passes = 0;
  BairstowOutcome outcome = BairstowOutcome::settled;
  for (;;) {
    if (passesLeft <= 0) {
      outcome = BairstowOutcome::capped;
      break;
    }
    PassValues values{};
    if (!onePass(w, m, p, q, passes, values)) {
      outcome = BairstowOutcome::zeroDenominator;
      break;
    }
    ++passes;
    --passesLeft;
    if (trace != nullptr && trace->tracedPasses < kTracedPasses) {
      trace->passes[trace->tracedPasses++] = values;
    }
    if (!(std::fabs(values.dp) > epsilon || std::fabs(values.dq) > epsilon)) break;
  }
  if (trace != nullptr) trace->passesPerFactor[trace->factors++] = passes;
  return outcome;
}

// The two roots of x^2 + p x + q into slots i + 1 and i + 2: a complex pair positive imaginary part
// first, or two real roots the larger first.
void storeFactorRoots(double p, double q, RealArray& rootReal, RealArray& rootImag, int i) {
  const double D = store(Wide{p} * p - Wide{4} * q);
  if (D < 0.0) {
    const double imagPart = store(std::sqrt(std::fabs(Wide{D})) / 2);
    const double realPart = store(-Wide{p} / 2);
    for (int k = 1; k <= 2; ++k) {
      rootReal[i + k] = realPart;
      rootImag[i + k] = store(static_cast<Wide>(kSign[k]) * imagPart);
    }
  } else {
    rootImag[i + 1] = 0.0;
    rootImag[i + 2] = 0.0;
    const Wide root = std::sqrt(Wide{D});
    rootReal[i + 1] = store((root - p) / 2);
    rootReal[i + 2] = store((root + p) / Wide{-2});
  }
}

BairstowOutcome iterate(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
                        int degree, const double& epsilon, long passCap, BairstowTrace* trace) {
  WorkArrays w;
  int m = degree;
  for (int k = 0; k <= m; ++k) w.Q[m - k + 1] = coefficients[k];
  if (w.Q[1] != 1.0) {
    // Q[1] is divided last, so every element is divided by the leading coefficient as entered.
    for (int k = m + 1; k >= 1; --k) w.Q[k] = storeQuotient(Wide{w.Q[k]}, w.Q[1]);
  }

  // One budget for the whole polynomial: the factors found first leave the later ones what they did
  // not use.
  long passesLeft = passCap;
  int i = 0;
  do {
    double p = 0.0;
    double q = 0.0;
    const BairstowOutcome outcome = settleFactor(w, m, epsilon, passesLeft, trace, p, q);
    if (outcome != BairstowOutcome::settled) return outcome;
    storeFactorRoots(p, q, rootReal, rootImag, i);
    i += 2;
    m -= 2;
    // Deflation by the B row of the last pass, made with p and q before their last correction.
    if (m >= 2) {
      for (int k = 1; k <= m + 1; ++k) w.Q[k] = w.B[k];
    }
  } while (m >= 2);

  if (m == 1) {
    rootReal[i + 1] = -w.B[2];
    rootImag[i + 1] = 0.0;
  }
  return BairstowOutcome::settled;
}

}  // namespace

BairstowOutcome bairstowRoots(const RealArray& coefficients, RealArray& rootReal,
                              RealArray& rootImag, int degree, const double& epsilon,
                              long passCap, BairstowTrace* trace) {
  try {
    return iterate(coefficients, rootReal, rootImag, degree, epsilon, passCap, trace);
  } catch (const NoResult& failure) {
    return failure.outcome;
  }
}
