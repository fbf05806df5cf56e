// PLACEHOLDER
#include "rootfinder.h"
void findRoots(const RealArray&, RealArray&, RealArray&, const std::int16_t&, const double&) {}
