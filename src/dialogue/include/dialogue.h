// The program as the user sees it: its start, the passes up to the end through Esc, and the ends
// after a failure. The passes themselves are the module's own (pass.h).
#pragma once

#include "failures.h"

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
