// The terminal backend, the display the program shows its console on: the terminal in raw mode on
// its alternate screen, brought up to date once per key wait, its keys decoded from the bytes it
// sends in the locale's character set; or, without a terminal, the screen as text on standard
// output and the keys as bytes from standard input. Every way out gives the terminal back.
#pragma once

#include <string>
#include <string_view>

struct ConsoleDisplay;

// Chooses the display from standard input and output and takes the terminal over where there is
// one; gives the display for startConsole. Throws UnsuitableTerminal, after one line on standard
// error and before anything of the terminal is changed, when TERM cannot place the cursor.
const ConsoleDisplay& startTerminal();

// Code page 437 text in the locale's character set as the screen writes it (umlauts spelled out
// where the set has none), line ends kept: for what is written before the console starts.
std::string textInLocaleCharacterSet(std::string_view cp437);
