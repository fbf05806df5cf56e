// The parts of findRoots, open to the tests and the benchmark: the fixed Bairstow iteration with
// its pass trace, the check and refinement of settled roots, and the simultaneous iteration that
// replaces a factorisation that never settles.
#pragma once

#include <array>

#include "rootfinder.h"

// Degree 20 needs the working arrays Q, B and C with indices 0..21.
constexpr int kMaxDegree = 20;
constexpr int kWorkCapacity = kMaxDegree + 2;

// A factor still moving after this many passes is taken as one that never settles. Everything that
// settles within the cap keeps its exact bits; a capped factor costs some milliseconds.
constexpr long kPassCap = 100000;

// A settled root is trusted when its Newton correction |P(z)/P'(z)| on the original polynomial is
// below kTrustedCorrection * max(1, |z|).
constexpr long double kTrustedCorrection = 1E-9L;

// The values stored by one pass of a factor.
struct PassValues {
  double den, dp, dq, p, q;
};

// What bairstowRoots did: passes per factor, and the values of the first kTracedPasses passes of
// the whole call, factor after factor.
constexpr int kTracedPasses = 128;
struct BairstowTrace {
  int factors = 0;
  std::array<long, kMaxDegree / 2> passesPerFactor{};
  int tracedPasses = 0;
  std::array<PassValues, kTracedPasses> passes{};
};

// Bairstow's iteration with the fixed start values, every formula in 80-bit intermediates and every
// stored value a checked double (error 6 on overflow or 0/0, 11 on a non-zero value over zero).
// Requires 2 <= degree <= 20 and coefficients[degree] != 0. Returns false, with the root arrays
// partly written, when a factor has run passCap passes without settling. trace may be null.
bool bairstowRoots(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
                   int degree, const double& epsilon, long passCap, BairstowTrace* trace);

// Checks every root of a settled factorisation (pairs in slots 1-2, 3-4, ..., the linear root last)
// against the original polynomial and refines those whose Newton correction is too large; a
// refined root replaces the stored one only when |P| gets smaller. Trusted roots keep their bits.
void mendRoots(const RealArray& coefficients, int degree, RealArray& rootReal, RealArray& rootImag);

// All roots from the original polynomial by Aberth-Ehrlich iteration in long double complex,
// polished by Newton steps: complex pairs first by descending real part, positive imaginary part
// first and its exact conjugate second, then the real roots in descending order.
void solveSimultaneously(const RealArray& coefficients, int degree, RealArray& rootReal,
                         RealArray& rootImag);
