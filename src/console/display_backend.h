// The console's calls to the display it is shown on (display.cpp): each goes to the hook of the
// display given to startConsole; before that (and in tests) nothing is shown, no key comes from
// anywhere but a script and nothing is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console_display.h"

// From now on the console is shown on `display`.
void showConsoleOn(const ConsoleDisplay& display);

DisplayKind displayKind();

// The hooks of the display, as console_display.h describes them.
bool provideTextMode();
void presentScreen();
void dumpScreen();
bool readKeysFromDisplay(std::vector<Key>& keys);
void discardDisplayInput();
bool inputIsTerminal();
bool waitForAnyKey();
void writeErrorLine(std::string_view text, bool cp437);
void displayBell();
void stopDisplay();
bool inputAndOutputAreTerminal();
