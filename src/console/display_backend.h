// The hooks of the display backend (terminal.cpp): what the rest of the console asks of the
// terminal or the stream it shows the screen on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_input.h"

enum class DisplayKind : std::uint8_t {
  None,      // tests: nothing is shown, keys are scripted
  Terminal,  // standard input and output are terminals
  Stream,    // otherwise: screen dumps as text on standard output
};

DisplayKind displayKind();

// Chooses the display from standard input and output and takes the terminal over where there is one.
void startDisplay();

// Asks for the 80 x 50 screen; false when the display cannot give it (error 5 follows).
bool provideTextMode();

// Brings the terminal up to date with the screen state (only changed cells are sent).
void presentScreen();

// Stream display: writes the whole screen as 50 lines of text without trailing blanks, in the
// locale's character set (the full block as "#" outside UTF-8).
void dumpScreen();

// Waits for input and appends the keys it gives; false at the end of input.
bool readKeysFromDisplay(std::vector<Key>& keys);

// Drops the input the terminal holds and has not yet given as keys.
void discardDisplayInput();

// Standard input is a terminal (keys are decoded from its sequences).
bool inputIsTerminal();

// Waits for one key and drops it, whatever it is (the key prompt's wait); false at the end of input.
// Needs no memory beyond what the display holds from its start.
bool waitForAnyKey();

// Writes "wurzelix: <text>" and a line end to standard error (after the terminal has been given
// back), code page 437 text in the display's character set, other text as it is. Needs no memory
// beyond what the display holds from its start; a text longer than that room is cut.
void writeErrorLine(std::string_view text, bool cp437);

// Sounds the terminal's bell.
void displayBell();

// Gives the terminal back as it was found; idempotent, async-signal-safe parts only.
void stopDisplay();

// True when standard input and standard output are both the terminal.
bool inputAndOutputAreTerminal();
