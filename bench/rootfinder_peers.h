// The peers of the root finder that live in files of their own: PARI and MPSolve (C headers with
// macros by the hundred, kept apart), fed the exact rational coefficients the exact stage gets, and
// numpy, in a Python process of its own.
#pragma once

#include <string>
#include <vector>

#include "rootfinder_internal.h"

struct PeerRoot {
  double re;
  double im;
};

// PARI's polroots at bits of precision on the same exact coefficients (PARI is started on first
// use). Empty when PARI raises an error.
std::vector<PeerRoot> pariRoots(const ExactStageArray& coefficients, int degree, long bits);

// The roots of an even polynomial whose every root lies on the imaginary axis, from PARI's certified
// real roots w of q (p(x) = q(x^2)): +-i sqrt(-w), real parts exactly 0. Empty when an odd
// coefficient is not 0 or a root of p lies off the axis.
std::vector<PeerRoot> pariImaginaryAxisRoots(const ExactStageArray& coefficients, int degree, long bits);

// A peer timed where it runs (another process): its roots and the time of the call itself.
struct PeerResult {
  bool failed = true;
  double nanoseconds = 0;
  std::vector<PeerRoot> roots;
};

// MPSolve's roots (secular-equation algorithm, one thread, 53 correct bits asked for) on the same
// exact coefficients, an imaginary part 0 where the root's inclusion disc meets the real axis. A
// failure when MPSolve reports an error, dies, or takes over 5 s. Only where the build found MPSolve.
PeerResult mpsolveRoots(const ExactStageArray& coefficients, int degree);

// numpy.roots in a Python process started once (false and a reason when it cannot start or has no
// numpy); each call sends the doubles and gets back the roots and numpy's fastest of `rounds`
// calls, timed inside Python.
bool startNumpy(std::string& reason);
PeerResult numpyRoots(const double* coefficients, int degree, int rounds);
