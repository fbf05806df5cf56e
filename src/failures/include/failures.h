// Numbered run-time errors. Every failure of arithmetic, memory or the console is raised here and
// never returned; only the conversion of a typed line catches one, everything else ends the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

using RunErrorNumber = std::uint16_t;

constexpr RunErrorNumber kIllegalFunctionCall = 5;  // "Unzulässiger Funktionsaufruf"
constexpr RunErrorNumber kOverflow = 6;             // "Überlauf"
constexpr RunErrorNumber kOutOfMemory = 7;          // "Speicherkapazität reicht nicht aus"
constexpr RunErrorNumber kTypeMismatch = 13;        // "Unverträgliche Datentypen"
constexpr RunErrorNumber kOutOfStringSpace = 14;    // "Platz für Zeichenkette nicht ausreichend"
constexpr RunErrorNumber kInputPastEnd = 62;        // "Eingabe nach Dateiende"

// What raiseRunError throws. segment:offset is the report address: the source file and the line
// that raised it, so a report names the failing place. `note` says what the report cannot (the
// file that could not be loaded, and why); the end writes it on standard error as
// "wurzelix: <note>" once the terminal is given back. Empty for most errors.
struct RunError {
  RunErrorNumber number;
  std::uint16_t segment;
  std::uint16_t offset;
  std::string note;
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

// The exit status when standard output cannot be written (a full disk, an I/O error): EX_IOERR.
constexpr int kOutputFailedExitStatus = 74;

// The exit status when the reader of standard output has gone, as shells report a writer ended by
// SIGPIPE.
constexpr int kOutputGoneExitStatus = 141;

// The exit status after fatal run-time error `number`: the number itself, so that a script can tell
// which failure ended the run; never 0 (255 for a number that does not fit a status).
int exitStatusFor(RunErrorNumber number);

// Raises run-time error `number`; never returns.
[[noreturn]] void raiseRunError(RunErrorNumber number,
                                std::source_location where = std::source_location::current());
[[noreturn]] void raiseRunError(RunErrorNumber number, std::string note,
                                std::source_location where = std::source_location::current());

// The program's end after a fatal error (report, key prompt, terminal given back), for a failure
// that cannot be raised because C frames lie between it and the program: set by the program's entry
// before anything can fail.
using FatalEnd = void (*)(const RunError& error);
void setFatalEnd(FatalEnd end);

// Ends the program at once with run-time error `number`: the fatal end above, then the process exits
// with the error's status, unwinding nothing. Never returns and never throws.
[[noreturn]] void endWithRunError(RunErrorNumber number,
                                  std::source_location where = std::source_location::current());

// Ends the line input with the interruption mark; never returns.
[[noreturn]] void interruptRun();

// The message of an error number, in code page 437 ("\x9a" "berlauf" for 6); a general text for
// numbers outside the table.
std::string runErrorText(RunErrorNumber number);

// "<message> in Modul WURZELIX an Adresse SSSS:OOOO", code page 437, without line ends.
std::string reportLine(const RunError& error);

// The same line held in the value itself: what the end after a failure writes, needing no memory.
struct ReportText {
  std::array<char, 96> bytes{};
  std::size_t length = 0;
  std::string_view view() const { return {bytes.data(), length}; }
};
ReportText reportText(const RunError& error);

// "Beliebige Taste zum Fortsetzen drücken" in code page 437.
inline constexpr std::string_view kKeyPromptText = "Beliebige Taste zum Fortsetzen dr\x81" "cken";

inline constexpr std::string_view kInterruptionText = "*Unterbrochen*";
