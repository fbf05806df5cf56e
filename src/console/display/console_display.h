// What a display of the console sees of it: the PC keys it decodes its input into, the screen
// state it shows, and the hooks through which the console asks it to show the screen and for keys.
// The terminal backend is the program's display; the console itself does no I/O and knows none.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

// The PC keys the console knows. Keys that give a character (letters, Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl+letter 1..26, Ctrl+\ 28, Ctrl+] 29, Ctrl+^ 30, Ctrl+_ 31, code page 437
// characters of 128 and more) are Character with their code.
enum class KeyName : std::uint8_t {
  Character,     // code: the character
  AltCharacter,  // Alt with a letter or digit; code: the letter or digit
  Up, Down, Left, Right,
  Home, End, PageUp, PageDown, Insert, Delete,
  CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPageUp, CtrlPageDown,
  ShiftTab,
  Function,      // F1..F12; code: 1..12, modifier: none, Shift, Ctrl or Alt
  CtrlBreak,
  Unknown,       // a combination the console does not know (Ctrl+Up, Alt+Left ...): ignored
};

enum class KeyModifier : std::uint8_t { None, Shift, Ctrl, Alt };

struct Key {
  KeyName name = KeyName::Character;
  std::uint8_t code = 0;
  KeyModifier modifier = KeyModifier::None;
  bool operator==(const Key&) const = default;
};

constexpr Key characterKey(std::uint8_t code) { return Key{KeyName::Character, code, KeyModifier::None}; }
constexpr Key namedKey(KeyName name) { return Key{name, 0, KeyModifier::None}; }

// --- The screen state ----------------------------------------------------------------------------

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<std::array<Cell, kColumns>, kRows>;

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// The console's lasting state.
struct ConsoleState {
  ScreenCells cells{};          // [row - 1][column - 1]
  int row = 1;                  // 1..50
  int column = 1;               // 1..81; 81 is the full-row state
  int foreground = 7;           // as last given, 0..31
  int background = 0;           // as last given, 0..15
  std::uint8_t attribute = 0x07;
  bool textModeSet = false;     // the 80 x 50 mode is on
  bool functionKeyLine = false; // row 50 shows the function-key numbers
  CursorShape cursorShape = CursorShape::Hidden;  // shown only while a line is typed
  bool endingAfterFailure = false;  // the report or "*Unterbrochen*" and the key prompt are shown
  std::deque<Key> typedAhead;   // keys typed ahead, oldest first
};

// The console's state as the display is to show it.
const ConsoleState& shownScreen();

// --- The hooks -----------------------------------------------------------------------------------

enum class DisplayKind : std::uint8_t {
  None,      // tests: nothing is shown, keys are scripted
  Terminal,  // standard input and output are terminals
  Stream,    // otherwise: screen dumps as text on standard output
};

// What the console asks of the display it is shown on (startConsole). Every hook is set.
struct ConsoleDisplay {
  DisplayKind (*kind)();
  // Asks for the 80 x 50 screen; false when the display cannot give it (error 5 follows).
  bool (*provideTextMode)();
  // Brings the terminal up to date with the screen state (only changed cells are sent).
  void (*presentScreen)();
  // Stream display: writes the whole screen as 50 lines of text without trailing blanks, in the
  // locale's character set (the full block as "#" outside UTF-8).
  void (*dumpScreen)();
  // Waits for input and appends the keys it gives; false at the end of input.
  bool (*readKeys)(std::vector<Key>& keys);
  // Drops the input the terminal holds and has not yet given as keys.
  void (*discardInput)();
  // Standard input is a terminal (keys are decoded from its sequences).
  bool (*inputIsTerminal)();
  // Code page 437 text in the character set of the display (the locale's).
  std::string (*textForDisplay)(std::string_view cp437);
  // Writes text to standard output after the terminal has been given back.
  void (*writeAfterRestore)(std::string_view text);
  // Writes text to standard error (after the terminal has been given back).
  void (*writeErrorText)(std::string_view text);
  // Sounds the terminal's bell.
  void (*bell)();
  // Gives the terminal back as it was found; idempotent, async-signal-safe parts only.
  void (*stop)();
  // True when standard input and standard output are both the terminal.
  bool (*inputAndOutputAreTerminal)();
};
