// What the parts of the console share among themselves and with their tests: the screen state, the
// PC key model, the key queue and its sources, and the hooks of the display backend.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

// --- Screen state --------------------------------------------------------------------------------

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<std::array<Cell, kColumns>, kRows>;

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// The console's lasting state, one instance.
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
};

ConsoleState& consoleState();

// Back to the state at program start, with no display and no keys (tests use it).
void resetConsole();

// Writes one character at the cursor: a line end first in the full-row state; codes below 32 are
// stored as they are and shown as their code page 437 glyphs.
void writeCharacter(std::uint8_t character);

// The plain character output of the failure report: each character keeps the colours its cell has;
// CR to column 1, LF one row down, scrolling all 50 rows on the last one.
void plainOutput(std::string_view text);

// The attribute for foreground and background numbers as given to setColor.
std::uint8_t attributeFor(int foreground, int background);

// --- Keys ----------------------------------------------------------------------------------------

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

// The character readKey gives for a key (0 for keys without one); nullopt for keys it ignores.
std::optional<std::uint8_t> keyCharacter(const Key& key);

// Decodes terminal input bytes into keys, appending to `keys`. Returns how many bytes it used; an
// incomplete escape sequence at the end is left unused unless `quiet` (no further byte came for
// about 25 ms), when a lone Esc is the Esc key. UTF-8 characters map to code page 437 where it has
// them; others are dropped.
std::size_t decodeKeys(std::string_view bytes, bool quiet, std::vector<Key>& keys);

// --- Key queue and sources -----------------------------------------------------------------------

// Keys for tests: they are queued; when the queue is empty the input has ended.
void scriptKeys(std::span<const Key> keys);

// Waits for the next key: presents the screen first, then takes the oldest key typed ahead or waits
// for one. nullopt when the input has ended.
std::optional<Key> nextKey();

// Drops every key typed ahead.
void discardTypedAhead();

// Takes the oldest key typed ahead when it is `key` (a line feed after a carriage return from a
// stream); waits for nothing.
bool takeTypedAheadIf(const Key& key);

// Lines come as bytes from a stream (standard input not a terminal): no editing keys apply.
bool linesFromStream();

// Sounds the bell (silent where nothing is shown).
void ringBell();

// --- Display backend (terminal.cpp) --------------------------------------------------------------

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

// Stream display: writes the whole screen as 50 lines of UTF-8 text without trailing blanks.
void dumpScreen();

// Waits for input and appends the keys it gives; false at the end of input.
bool readKeysFromDisplay(std::vector<Key>& keys);

// Drops the input the terminal holds and has not yet given as keys.
void discardDisplayInput();

// Standard input is a terminal (keys are decoded from its sequences).
bool inputIsTerminal();

// Writes text to standard output after the terminal has been given back.
void writeAfterRestore(std::string_view text);

// Sounds the terminal's bell.
void displayBell();

// Gives the terminal back as it was found; idempotent, async-signal-safe parts only.
void stopDisplay();

// True when standard input and standard output are both the terminal.
bool inputAndOutputAreTerminal();

// Code page 437 text as UTF-8, every code as its glyph (219 is U+2588, 132 is U+00E4).
std::string cp437ToUtf8(std::string_view text);
