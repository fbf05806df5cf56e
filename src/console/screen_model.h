// The screen model the parts of the console share with their tests: the one instance of the
// console's state (console_display.h) and what writes it. Pure state; the display only shows it.
#pragma once

#include <cstdint>
#include <string_view>

#include "console.h"
#include "console_display.h"

// The console's lasting state, one instance (the display reads it as shownScreen()).
ConsoleState& consoleState();

// Writes one character at the cursor: a line end first in the full-row state; codes below 32 are
// stored as they are and shown as their code page 437 glyphs.
void writeCharacter(std::uint8_t character);

// The plain character output of the failure report: each character keeps the colours its cell has;
// CR to column 1, LF one row down, scrolling all 50 rows on the last one.
void plainOutput(std::string_view text);

// The attribute for foreground and background numbers as given to setColor.
std::uint8_t attributeFor(int foreground, int background);

// Back to the state at program start, with no display and no keys typed ahead (tests use it).
void resetConsole();
