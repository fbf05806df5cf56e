// One computation as the user sees it: the polynomial dialog, its echo, the root table and hints.
#pragma once

#include <cstdint>

#include "rootfinder.h"

// The lasting data of the program, alive for the whole run and not reset between passes.
struct DialogueData {
  std::int16_t degree = 0;  // 2..10 after input
  RealArray coefficients{};  // coefficients[k] of x^k, 0..degree used
  ExactArray exactCoefficients{};  // the same as typed, exactly
  RealArray rootReal{};      // roots 1..degree
  RealArray rootImag{};
  double epsilon = 0.0;      // convergence bound of the root finder; 10 * epsilon classifies
  int continuationRow = 48;  // where the pass's closing question goes (set by showRoots)
};

DialogueData& dialogueData();

void readPolynomial();
void echoPolynomial();
void showRoots();
