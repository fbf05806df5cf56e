// Any key sequence through the line editor on the virtual screen: no crash, no undefined behaviour,
// and after every entry the cursor at the edit position inside the entry, at most 255 characters,
// the entry's cells holding its text and the cells an entry gave up written blank.
//
// Input: a start row, a start column (81 is the full-row state), the colours, the function-key line
// and then the keys (fuzz_keys.h). The keys are split at each Enter into one entry each, ended by a
// line end as the number input does; keys left without an Enter run out (error 62), Ctrl+C breaks
// off. Before each entry every row of the scrolling region is filled with its own attribute, so
// the cells the editor wrote, and how far the region scrolled, can be read back.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_keys.h"
#include "line_input.h"
#include "screen_model.h"

namespace {

constexpr int kHeaderSize = 4;

// The attribute of the untouched cells of screen row `row` (never the current one).
std::uint8_t tagOf(std::uint8_t current, int row) { return static_cast<std::uint8_t>(current + row); }

// The two whole-screen loops run unchecked by ASan: their indices are the screen's own bounds.
#define WHOLE_SCREEN __attribute__((no_sanitize("address")))

WHOLE_SCREEN void tagRows() {
  ConsoleState& screen = consoleState();
  for (int row = 1; row <= kScrollBottom; ++row) {
    const Cell tag{static_cast<std::uint8_t>('A' + row % 26), tagOf(screen.attribute, row)};
    for (Cell& cell : screen.cells[static_cast<std::size_t>(row - 1)]) cell = tag;
  }
}

ScreenCells* cells = nullptr;  // the console's screen, looked up once

const Cell& cellAt(int row, int column) {
  return (*cells)[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// How many rows the region scrolled since tagRows: every untouched cell must still hold its row's
// tag, moved up by the same count.
WHOLE_SCREEN int scrolledRows() {
  const std::uint8_t current = consoleState().attribute;
  int scrolled = -1;
  bool sound = true;
  for (int row = 1; row <= kScrollBottom; ++row) {
    for (const Cell& cell : (*cells)[static_cast<std::size_t>(row - 1)]) {
      if (cell.attribute == current) continue;  // written by the editor or scrolled in blank
      const int original = static_cast<std::uint8_t>(cell.attribute - current);
      if (scrolled < 0) scrolled = original - row;
      sound = sound && original >= row && original <= kScrollBottom &&
              cell.character == 'A' + original % 26 && original - row == scrolled;
    }
  }
  check(sound);
  // An entry covers at most five rows and scrolls at most five, so tagged rows always remain.
  check(scrolled >= 0);
  return scrolled;
}

void checkCursorInRange() {
  const ConsoleState& screen = consoleState();
  check(screen.row >= 1 && screen.row <= kRows);
  check(screen.column >= 1 && screen.column <= kColumns);  // never left in the full-row state
}

// The entry `text` that began at cell `start` (0-based cell number counted from row 1 before any
// scrolling) after it has been accepted.
void checkAcceptedEntry(const std::string& text, long start) {
  const ConsoleState& screen = consoleState();
  check(text.size() <= kMaxEntryLength);
  check(screen.cursorShape == CursorShape::Hidden);
  const int scrolled = scrolledRows();
  const long shift = static_cast<long>(scrolled) * kColumns;
  const auto place = [&](long index, int& row, int& column) {
    const long cell = start + index - shift;
    row = static_cast<int>(cell / kColumns) + 1;
    column = static_cast<int>(cell % kColumns) + 1;
    return cell >= 0;  // false: scrolled off the top
  };

  // The cursor stands at the edit position: a cell of the entry or the one behind it.
  const long cursor = static_cast<long>(screen.row - 1) * kColumns + screen.column - 1 + shift - start;
  check(cursor >= 0 && cursor <= static_cast<long>(text.size()));

  int row = 0;
  int column = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!place(static_cast<long>(i), row, column)) continue;
    check(row <= kScrollBottom);
    check(cellAt(row, column) == (Cell{static_cast<std::uint8_t>(text[i]), screen.attribute}));
  }
  // Behind the entry: what the editor wrote there (cells of a longer entry before) is blank, up to
  // the first cell it never touched.
  for (long i = static_cast<long>(text.size());; ++i) {
    if (!place(i, row, column)) continue;
    if (row > kScrollBottom) break;
    const Cell& cell = cellAt(row, column);
    if (cell.attribute != screen.attribute) break;
    check(cell.character == ' ');
  }
}

void checkFunctionKeyRow() {
  const bool shown = consoleFunctionKeyLineShown();
  for (int column = 1; column <= kColumns; ++column) {
    std::uint8_t expected = ' ';
    if (shown && column % 8 == 1) expected = static_cast<std::uint8_t>('0' + (column / 8 + 1) % 10);
    if (shown && column == 73) expected = '1';
    if (shown && column == 74) expected = '0';
    check(cellAt(kRows, column).character == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderSize) return 0;
  resetConsole();
  setTextMode(kColumns, kRows);
  cells = &consoleState().cells;
  const bool functionKeyLine = (data[3] & 0x10) != 0;
  // The program never types on row 50 (its border, or the function-key line); an entry there is
  // still driven, but its cells are not checked.
  int startRow = 1 + data[0] % kRows;
  if (functionKeyLine && startRow == kRows) startRow = kScrollBottom;
  const bool cellsChecked = startRow <= kScrollBottom;
  setColor(data[2] % 32, data[3] % 16);
  if (functionKeyLine) switchFunctionKeyLine(true);
  ConsoleState& screen = consoleState();
  screen.row = startRow;
  screen.column = 1 + data[1] % kFullRow;

  const std::vector<Key> keys = keysFromBytes(data + kHeaderSize, size - kHeaderSize);
  std::size_t first = 0;
  do {
    std::size_t last = first;
    while (last < keys.size() && !isEnter(keys[last])) ++last;
    const bool accepted = last < keys.size();
    const std::span<const Key> entryKeys(keys.data() + first, (accepted ? last + 1 : last) - first);
    first = last + 1;

    if (cellsChecked) tagRows();
    // The entry's first cell: a line end first from the full-row state.
    long start = static_cast<long>(screen.row - 1) * kColumns + screen.column - 1;
    scriptKeys(entryKeys);
    try {
      const std::string text = editLine();
      check(accepted);
      check(!nextKey());  // the Enter was the last key the entry was given
      checkCursorInRange();
      if (cellsChecked) {
        checkAcceptedEntry(text, start);
        checkFunctionKeyRow();
      }
      endLine();
    } catch (const RunError& error) {
      check(error.number == kInputPastEnd && !accepted);
      checkCursorInRange();
      return 0;
    } catch (const Interruption&) {
      checkCursorInRange();
      return 0;
    }
    checkCursorInRange();
  } while (first < keys.size());
  return 0;
}
