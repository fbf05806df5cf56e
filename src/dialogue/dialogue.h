// The program as the user sees it: the main loop with the frame and the closing question, and the
// passes' polynomial dialog, its echo, the root table and hints.
#pragma once

#include <cstdint>

#include "failures.h"
#include "rootfinder.h"

// --- The program (mainloop.cpp) ------------------------------------------------------------------

// Takes the display over, as the console finds it.
void startProgram();

// The passes up to the end through Esc, on the display taken over (raises on a failure).
void runProgram();

// Gives the display back after the end through Esc.
void endProgram();

// The end after a fatal error or an interruption: the report or "*Unterbrochen*", the key prompt
// where input and output are both the terminal, then the display given back. Raise nothing.
void endProgramAfterRunError(const RunError& error);
void endProgramAfterInterruption();

// One pass's frame and title on a cleared screen, and its closing question at `row`: true for a
// new pass, false for the end.
void drawFrame();
bool askContinue(int row);

// --- One pass (dialogue.cpp) ---------------------------------------------------------------------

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
