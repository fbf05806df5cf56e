// The screen model and the console operations on it. Pure state: the backend only shows it.
#include <string>
#include <type_traits>

#include "screen_model.h"

namespace {

// Made before main: its members' constructors neither allocate nor throw (a queue that did, such as
// a deque, would fail here).
static_assert(std::is_nothrow_default_constructible_v<ConsoleState>);
// The one screen that all functions here share: cells, cursor, current colours and the
// function-key switch. Rows and columns count from 1. Text enters through putText, which may break
// the line first and then hands each character to writeCharacter; plainOutput bypasses both and
// has its own wrapping and scrolling.
ConsoleState state;

// Does no range check, so a cursor in the full-row state must be wrapped before its column is
// passed here.
Cell& cellAt(int row, int column) {
  return state.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void blankRow(int row, std::uint8_t attribute) {
  for (Cell& cell : state.cells[static_cast<std::size_t>(row - 1)]) cell = Cell{' ', attribute};
}

// Rows first..last move up by one; `last` becomes blank.
void scrollUp(int first, int last, std::uint8_t attribute) {
  // Runs from the top down, so each row is copied before it is overwritten.
  for (int row = first; row < last; ++row) {
    state.cells[static_cast<std::size_t>(row - 1)] = state.cells[static_cast<std::size_t>(row)];
  }
  blankRow(last, attribute);
}

void writeFunctionKeyRow() {
  // Blanking comes first so that switching the line off also removes its numbers.
  blankRow(kRows, state.attribute);
  if (!state.functionKeyLine) return;
  for (int field = 1; field <= 10; ++field) {
    // Fields are 8 columns apart: field 1 starts at column 1, field 10 at 1 + 9 * 8 = 73.
    const int column = 1 + (field - 1) * 8;
    const std::string number = std::to_string(field);
    for (std::size_t i = 0; i < number.size(); ++i) {
      cellAt(kRows, column + static_cast<int>(i)).character = static_cast<std::uint8_t>(number[i]);
    }
  }
}

}  // namespace

ConsoleState& consoleState() { return state; }

std::uint8_t attributeFor(int foreground, int background) {
  // Foreground 16..31 sets bit 7 over the low four bits, and the background loses its bit 3: 31 on
  // 9 gives 0x0F | 0x10 | 0x80 = 0x9F.
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   (foreground >= 16 ? 0x80 : 0));
}

// --- Text screen ---------------------------------------------------------------------------------

void setColor(int foreground) { setColor(foreground, state.background); }

void setColor(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raiseRunError(kIllegalFunctionCall);
  }
  state.foreground = foreground;
  state.background = background;
  state.attribute = attributeFor(foreground, background);
}

void clearScreen() {
  for (int row = 1; row < kRows; ++row) blankRow(row, state.attribute);
  writeFunctionKeyRow();
  state.row = 1;
  state.column = 1;
}

void locate(std::optional<int> row, std::optional<int> column) {
  // Both arguments are checked before either is stored, so a rejected call leaves the cursor
  // unmoved.
  if (row && (*row < 1 || *row > kRows || (*row == kRows && state.functionKeyLine))) {
    raiseRunError(kIllegalFunctionCall);
  }
  if (column && (*column < 1 || *column > kColumns)) raiseRunError(kIllegalFunctionCall);
  if (row) state.row = *row;
  if (column) state.column = *column;
}

void endLine() {
  state.column = 1;
  if (state.row >= kScrollBottom) {
    // Row 50 never scrolls: a line end there or on row 49 scrolls rows 1..49 and stays on row 49.
    scrollUp(1, kScrollBottom, state.attribute);
    state.row = kScrollBottom;
  } else {
    ++state.row;
  }
}

void writeCharacter(std::uint8_t character) {
  if (state.column == kFullRow) endLine();
  cellAt(state.row, state.column) = Cell{character, state.attribute};
  // After the last column the cursor rests at kFullRow; the line end waits for the next character,
  // so filling a row scrolls nothing by itself.
  ++state.column;
}

void putText(std::string_view text) {
  const std::size_t room = static_cast<std::size_t>(kFullRow - state.column);
  // Text that does not fit moves whole to the next row. At column 1 a break would gain no room, so
  // longer text wraps in writeCharacter.
  if (text.size() > room && state.column > 1) endLine();
  for (const char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void putTextByCharacter(std::string_view text) {
  for (const char c : text) putText(std::string_view(&c, 1));
}


int cursorRow() { return state.row; }
bool consoleFunctionKeyLineShown() { return state.functionKeyLine; }
void switchFunctionKeyLine(bool shown) {
  state.functionKeyLine = shown;
  writeFunctionKeyRow();
}

void plainOutput(std::string_view text) {
  auto down = [] {
    if (state.row == kRows) {
      scrollUp(1, kRows, 0x07);  // the plain output scrolls all 50 rows
    } else {
      ++state.row;
    }
  };
  for (const char c : text) {
    if (c == '\r') {
      state.column = 1;
    } else if (c == '\n') {
      down();
    } else {
      // writeCharacter may have left the cursor in the full-row state, which has no cell.
      if (state.column == kFullRow) {
        state.column = 1;
        down();
      }
      cellAt(state.row, state.column).character = static_cast<std::uint8_t>(c);
      // Wraps at once, unlike writeCharacter, so filling the last cell of the bottom row scrolls
      // immediately.
      if (++state.column > kColumns) {
        state.column = 1;
        down();
      }
    }
  }
}
