// The program as the user sees it: its start, the passes up to the end through Esc, and the ends
// after a failure. The passes themselves are the module's own (pass.h).
#pragma once

#include <string>
#include <string_view>

#include "failures.h"

// A code page 437 text of the program's own (its help) in the locale's character set, as the screen
// writes it: umlauts as the set has them, spelled out in ASCII; line ends kept.
std::string textForTheUser(std::string_view cp437);

// Before anything else, the end after a failure set: the console gets its display, which from now
// on writes a failure's line on standard error, and the program ends here with error 7 and that
// line when it has not the memory the end after a failure needs.
void prepareProgram();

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
