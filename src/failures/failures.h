// Numbered run-time errors. Every failure of arithmetic, memory or the console is raised here and
// never returned; only the conversion of a typed line catches one, everything else ends the program.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

using RunErrorNumber = std::uint16_t;

constexpr RunErrorNumber kIllegalFunctionCall = 5;  // "Unzulässiger Funktionsaufruf"
constexpr RunErrorNumber kOverflow = 6;             // "Überlauf"
constexpr RunErrorNumber kOutOfMemory = 7;          // "Speicherkapazität reicht nicht aus"
constexpr RunErrorNumber kDivisionByZero = 11;      // "Division durch Null"
constexpr RunErrorNumber kTypeMismatch = 13;        // "Unverträgliche Datentypen"
constexpr RunErrorNumber kOutOfStringSpace = 14;    // "Platz für Zeichenkette nicht ausreichend"
constexpr RunErrorNumber kInputPastEnd = 62;        // "Eingabe nach Dateiende"

// What raiseRunError throws. segment:offset is the report address: the source file and the line
// that raised it, so a report names the failing place.
struct RunError {
  RunErrorNumber number;
  std::uint16_t segment;
  std::uint16_t offset;
};

// What interruptRun throws: Ctrl+C or Ctrl+Break while a line was typed.
struct Interruption {};

// The exit status after an interruption, as shells report a program ended by Ctrl+C.
constexpr int kInterruptedExitStatus = 130;

// What the console throws at its start on a terminal it cannot drive (no cursor addressing), after
// it has said so on standard error and before it has changed anything of the terminal.
struct UnsuitableTerminal {};

// The exit status then: that of error 5, the end on a display that cannot give the screen.
constexpr int kUnsuitableTerminalExitStatus = 5;

// The exit status after fatal run-time error `number`: the number itself, so that a script can tell
// which failure ended the run; never 0 (255 for a number that does not fit a status).
int exitStatusFor(RunErrorNumber number);

// Raises run-time error `number`; never returns.
[[noreturn]] void raiseRunError(RunErrorNumber number,
                                std::source_location where = std::source_location::current());

// Ends the line input with the interruption mark; never returns.
[[noreturn]] void interruptRun();

// The message of an error number, in code page 437 ("\x9a" "berlauf" for 6); a general text for
// numbers outside the table.
std::string runErrorText(RunErrorNumber number);

// "<message> in Modul WURZELIX an Adresse SSSS:OOOO", code page 437, without line ends.
std::string reportLine(const RunError& error);

// "Beliebige Taste zum Fortsetzen drücken" in code page 437.
std::string keyPromptText();

// "*Unterbrochen*".
std::string interruptionText();
