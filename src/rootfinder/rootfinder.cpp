#include "rootfinder.h"

#include "rootfinder_internal.h"

void findRoots(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
               const std::int16_t& degree, const double& epsilon) {
  if (bairstowRoots(coefficients, rootReal, rootImag, degree, epsilon, kPassCap, nullptr)) {
    mendRoots(coefficients, degree, rootReal, rootImag);
  } else {
    // A factor that never settles: the factors found so far are dropped and all roots come from
    // the original polynomial.
    solveSimultaneously(coefficients, degree, rootReal, rootImag);
  }
}
