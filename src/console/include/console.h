// The text console: an 80 x 50 character screen with its own wrap and scroll rules, colours, the
// cursor with its full-row state, single-key reading, the line editor and the prompted number input.
// Texts are code page 437 bytes. Positions are (row, column), 1-based. Every failure is raised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "failures.h"
#include "numtext.h"

constexpr int kRows = 50;
constexpr int kColumns = 80;
constexpr int kFullRow = kColumns + 1;   // cursor column after writing column 80
constexpr int kScrollBottom = kRows - 1;  // rows 1..49 scroll; row 50 never does
constexpr std::size_t kMaxEntryLength = 255;

// --- Starting and ending -------------------------------------------------------------------------

// What the console is shown on and takes its keys from: a display backend (console_display.h), the
// terminal's in the program. The console itself does no I/O.
struct ConsoleDisplay;

// Shows the console on `display` from now on; endConsole gives it back. Before this nothing is
// shown and keys come only from a script (the tests).
void startConsole(const ConsoleDisplay& display);

// Gives the display back as it was found (idempotent; every way out calls it).
void endConsole();

// The end after a fatal error: the report line with the plain output, the key prompt where input
// and output are both the terminal, then the display given back. Raises nothing.
void endAfterRunError(const RunError& error);

// The end after Ctrl+C in a line: typed-ahead keys dropped, "*Unterbrochen*" at the cursor, the
// key prompt where input and output are both the terminal, then the display given back.
void endAfterInterruption();

// Brings the terminal up to date with the screen at once, not only at the next key wait, before a
// step that takes a while (a pipe still gets the screen at key waits only). The cursor stays hidden
// outside line input.
void showScreen();

// Runs `task` once at the next key wait: after the screen, prompt and cursor included, stands on
// the terminal, before any key is taken. Slow work at the start thus keeps no part of the first
// screen waiting, and what it raises comes before the first key is read.
void runAtNextKeyWait(void (*task)());

// --- Text screen ---------------------------------------------------------------------------------

// Switches to `columns` x `rows` (only 80 x 50 exists); run-time error 5 when the display cannot.
void setTextMode(int columns, int rows);

// foreground 0..31, background 0..15; the one-argument form keeps the background. Error 5 outside.
void setColor(int foreground);
void setColor(int foreground, int background);

// Blanks the screen in the current colours (row 50 shows the function-key line while it is on);
// cursor to (1, 1).
void clearScreen();

// Moves the cursor; an omitted value keeps the current one (also the full-row column 81).
// Row 1..50 (not 50 while the function-key line is on), column 1..80; error 5 otherwise.
void locate(std::optional<int> row, std::optional<int> column = std::nullopt);

// Writes `text` at the cursor; a text longer than the rest of the row goes to the next row first
// unless the cursor stands at column 1.
void putText(std::string_view text);

// Writes `text` one character at a time: it is never moved to the next row as a whole, each
// character that finds its row full goes to column 1 of the next.
void putTextByCharacter(std::string_view text);

// Cursor to column 1 of the next row, scrolling rows 1..49 at the bottom.
void endLine();

// The character of the Esc key, which also stands for the end of input.
constexpr char kEsc = '\x1b';

// Waits for one key and gives its character (0 for keys without one); nothing is echoed.
std::string readKey();

// The cursor row, 1..50 (the program lays out rows relative to it).
int cursorRow();

// Whether the function-key line is on row 50, and switching it (row 50 is written; the cursor stays).
bool consoleFunctionKeyLineShown();
void switchFunctionKeyLine(bool shown);

// --- Line input ----------------------------------------------------------------------------------

enum class NumberTarget { Integer16, Double };

// Writes the prompt, reads a line, ends it and converts it; asks again until the entry is valid.
// The three-argument form also gives the entry exactly: a decimal entry keeps its (at most 18)
// significant digits, a radix entry or a whole number its stored value (exponent 0).
double inputNumber(std::string_view prompt, NumberTarget target);
double inputNumber(std::string_view prompt, NumberTarget target, ExactNumber& exact);
