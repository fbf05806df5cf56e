// The certified peer of the exact stage, PARI, in a file of its own so that its C header (macros
// by the hundred) stays apart; it is fed the exact rational coefficients the exact stage gets.
#pragma once

#include <vector>

#include "rootfinder_internal.h"

struct PeerRoot {
  double re;
  double im;
};

// PARI's polroots at bits of precision on the same exact coefficients (PARI is started on first
// use). Empty when PARI raises an error.
std::vector<PeerRoot> pariRoots(const ExactStageArray& coefficients, int degree, long bits);
