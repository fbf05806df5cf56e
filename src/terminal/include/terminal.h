// The terminal backend, the display the program shows its console on: the terminal in raw mode on
// its alternate screen, brought up to date once per key wait, its keys decoded from the bytes it
// sends in the locale's character set; or, without a terminal, the screen as text on standard
// output and the keys as bytes from standard input. Every way out gives the terminal back.
#pragma once

#include <string>
#include <string_view>

struct ConsoleDisplay;

// The display for startConsole. It shows nothing before startTerminal, but writes the line on
// standard error from the start: handed to the console first, it reports a start that fails.
const ConsoleDisplay& terminalDisplay();

// Ends the program at once with error 7, its line on standard error and the terminal untouched,
// when there is not the memory that startTerminal reserves for the end after a failure; else does
// nothing. Asked without an exception, which would need memory itself to be thrown.
void requireRoomForTheEnd();

// Chooses the display from standard input and output and takes the terminal over where there is
// one. Throws UnsuitableTerminal, after one line on standard error and before anything of the
// terminal is changed, when TERM cannot place the cursor; raises error 7, the terminal as it was,
// when there is no memory for what the end after a failure needs (requireRoomForTheEnd first).
void startTerminal();

// Code page 437 text in the locale's character set as the screen writes it (umlauts spelled out
// where the set has none), line ends kept: for what is written before the console starts.
std::string textInLocaleCharacterSet(std::string_view cp437);
