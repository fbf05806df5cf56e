// The screen model the parts of the console share with their tests: cells, colours, the cursor
// with its full-row state and the function-key line. Pure state; the display only shows it.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "console.h"
#include "key_input.h"

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<std::array<Cell, kColumns>, kRows>;

enum class CursorShape : std::uint8_t { Hidden, Underline, Block };

// Keys typed ahead, oldest first: the keys and how many of them are taken. An empty queue holds
// no memory, so that the console's state is made before the program starts without any.
struct KeyQueue {
  std::vector<Key> keys;
  std::size_t taken = 0;
  bool empty() const { return taken == keys.size(); }
  const Key& front() const { return keys[taken]; }
  void pop() {
    if (++taken == keys.size()) clear();
  }
  void append(std::span<const Key> more) { keys.insert(keys.end(), more.begin(), more.end()); }
  void clear() {
    keys.clear();
    taken = 0;
  }
};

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
  KeyQueue typedAhead;
  void (*beforeKeyWait)() = nullptr;  // run once at the next key wait, the screen shown
};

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
