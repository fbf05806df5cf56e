// The parts of findRoots, open to the tests and the benchmark: the fixed Bairstow iteration with
// its pass trace, the exact stage, and how the two are put together in the table.
#pragma once

#include <array>
#include <string>

#include "exactstage.h"
#include "rootfinder.h"

// Degree 20 needs the working arrays Q, B and C with indices 0..21.
constexpr int kMaxDegree = kArrayCapacity - 1;
constexpr int kWorkCapacity = kMaxDegree + 2;

// The passes of one polynomial, all its factors together: a polynomial whose factors have not all
// settled by then is taken as one that never settles, and the exact stage gives its roots. The bound
// is the polynomial's, not each factor's, because the user waits for the whole call: 100,000 passes
// cost about 10 ms at degree 10, which keeps the iteration within a frame beside the exact stage
// however many of the factors wander (a bound per factor would allow five times that).
// Everything that settles within the bound keeps its exact bits and its row order.
constexpr long kPassCap = 100000;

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

// How the iteration ended. Only `settled` leaves all roots in the arrays.
enum class BairstowOutcome {
  settled,
  capped,           // the passes of all factors together reached passCap before the last settled
  zeroDenominator,  // a correction's denominator was zero
  outOfRange,       // a stored value would have left the double range
};

// Bairstow's iteration with the fixed start values, every formula in 80-bit intermediates and every
// stored value a checked double, at most passCap passes in all. Requires 2 <= degree <= 20 and
// coefficients[degree] != 0. Only `settled` writes all of rootReal and rootImag 1..degree. trace
// may be null.
BairstowOutcome bairstowRoots(const RealArray& coefficients, RealArray& rootReal,
                              RealArray& rootImag, int degree, const double& epsilon,
                              long passCap, BairstowTrace* trace);

// bairstowRoots with kPassCap on a thread of its own, started at construction, while the caller's
// thread goes on (with the exact stage); on the caller's own thread at finish where no thread can
// be had. Left unfinished (the caller's error), the holder waits for the iteration, which its bound
// keeps short.
struct BairstowWorker;
class BairstowBeside {
 public:
  BairstowBeside(const RealArray& coefficients, const RealArray& rootReal, const RealArray& rootImag,
                 int degree, double epsilon);
  ~BairstowBeside();
  BairstowBeside(const BairstowBeside&) = delete;
  BairstowBeside& operator=(const BairstowBeside&) = delete;
  // The outcome, and the root arrays as bairstowRoots leaves them, once the iteration is done.
  BairstowOutcome finish(RealArray& rootReal, RealArray& rootImag);

 private:
  const RealArray& coefficients_;
  int degree_;
  double epsilon_;
  BairstowWorker* worker_ = nullptr;  // the thread that has the job; null: none
};

using ExactStageArray = std::array<ExactStageCoefficient, kArrayCapacity>;
using ExactRootArray = std::array<ExactStageRoot, kMaxDegree>;

// The coefficients for the exact stage: typed decimals, or doubles taken exactly.
ExactStageArray exactStageCoefficients(const RealArray& coefficients, const ExactArray& exact,
                                       int degree);
ExactStageArray exactStageCoefficients(const RealArray& coefficients, int degree);

// The stage's root function, loaded first where loadExactStage has not run yet.
using ExactRootsFunction = int (*)(const ExactStageCoefficient*, int, ExactStageRoot*);
ExactRootsFunction exactStageRoots();

// The program's end for error 7, which the stage calls when its libraries find no memory.
[[noreturn]] void stageOutOfMemory();

// The exact stage, loaded on first use (error 5 when its library cannot be loaded): degree roots
// in its order (complex pairs by descending real part, then the real roots descending). Error 6
// when a part lies beyond the double range; error 5, its note naming the polynomial
// (uncertifiedNote), when the stage has no proof for the roots.
ExactRootArray exactRoots(const ExactStageArray& coefficients, int degree);

// "the exact stage has no proof for the roots of the polynomial of degree n, coefficients highest
// power first: c_n ... c_0", each as significand, "E" and its power of ten, "*2^" and its power of 2.
std::string uncertifiedNote(const ExactStageArray& coefficients, int degree);

// Whether two roots show the same table row: the real and the imaginary field texts, minus signs
// included, and the classification by 10 * epsilon.
bool sameTableRow(double re1, double im1, double re2, double im2, double epsilon);

// Pairs the settled Bairstow roots (slots as findRoots stores them) with the exact roots and
// writes the table's roots: each Bairstow root keeps its bits where it shows its exact root's row,
// any other root becomes the exact root's nearest double.
void settleRoots(RealArray& rootReal, RealArray& rootImag, int degree, const ExactRootArray& exact,
                 double epsilon);

// The same with every double taken as the exact value of its coefficient.
void findRoots(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
               const std::int16_t& degree, const double& epsilon);
