// A stand-in for the exact stage: the stage's interface, with every root 0. Loaded in place of the
// real stage it would show x^2 - 3x + 2 with the roots 0 and 0, so a test sees which one ran.
// STANDIN_VERSION is the interface version it claims; without it the stand-in claims none, as a
// stage built before the version existed.
#include "exactstage.h"

#ifdef STANDIN_SECONDS
#include <chrono>
#include <thread>
#endif

#ifdef STANDIN_VERSION
extern "C" __attribute__((visibility("default"))) const int wurzelixExactStageVersion = STANDIN_VERSION;
#endif

extern "C" __attribute__((visibility("default"))) void wurzelixExactStageStart(ExactStageFailure) {}

// STANDIN_SHORT: it answers with one root fewer than the degree; STANDIN_UNCERTIFIED: it has no
// proof for any roots. STANDIN_SECONDS: it computes that long first, so that a test can act while
// the stage is at work.
extern "C" __attribute__((visibility("default"))) int wurzelixExactRoots(const ExactStageCoefficient*,
                                                                         int degree, ExactStageRoot* roots) {
#ifdef STANDIN_SECONDS
  std::this_thread::sleep_for(std::chrono::seconds(STANDIN_SECONDS));
#endif
  for (int k = 0; k < degree; ++k) roots[k] = ExactStageRoot{0.0, 0.0, 1};
#ifdef STANDIN_SHORT
  return degree - 1;
#elif defined(STANDIN_UNCERTIFIED)
  return kExactStageNoCertificate;
#else
  return degree;
#endif
}
