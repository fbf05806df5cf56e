// One pass of the program: its frame, the polynomial dialog, the echo, the root table and hints and
// the closing question, over the program's lasting data. The dialogue's own, open to its tests.
#pragma once

#include <cstdint>

#include "dialogue.h"
#include "rootfinder.h"

// One pass's frame and title on a cleared screen.
void drawFrame();

// The lasting data of the program, alive for the whole run and not reset between passes.
struct DialogueData {
  std::int16_t degree = 0;  // 2..10 after input
  RealArray coefficients{};  // coefficients[k] of x^k, 0..degree used
  ExactArray exactCoefficients{};  // the same as typed, exactly
  RealArray rootReal{};      // roots 1..degree
  RealArray rootImag{};
  double epsilon = 0.0;      // convergence bound of the root finder; 10 * epsilon classifies
};

DialogueData& dialogueData();

void readPolynomial();
void echoPolynomial();

// Finds the roots and shows the table and the hints; gives the row of the pass's closing question.
int showRoots();
