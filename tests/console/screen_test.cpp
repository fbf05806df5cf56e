// The screen model: wrap, scroll and colour rules that the layouts rely on.
#include <gtest/gtest.h>

#include <string>

#include "screen_model.h"
#include "virtual_screen.h"

namespace {

// Starts each test from a reset console in 80 by 50 text mode. Tests that loop over cases call
// SetUp again themselves.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    setTextMode(kColumns, kRows);
  }
  // Turns rows and columns counted from 1 into indices from 0. The reference points into the live
  // screen, so it shows later changes as well.
  static const Cell& at(int row, int column) {
    return consoleState().cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  static void expectCursor(int row, int column) {
    EXPECT_EQ(consoleState().row, row);
    EXPECT_EQ(consoleState().column, column);
  }
  // Returns 0 when the action throws nothing, so a 0 in a test means that the call was accepted.
  // The parameter is a plain function pointer, which a lambda can become only if it captures
  // nothing.
  static int errorOf(void (*action)()) {
    try {
      action();
    } catch (const RunError& error) {
      return error.number;
    }
    return 0;
  }
};

TEST_F(ScreenTest, TextModeStartsBlankLightGreyOnBlackAtHome) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) ASSERT_EQ(at(row, column), (Cell{' ', 0x07}));
  }
  expectCursor(1, 1);
  // Moves the cursor directly in the state, so that a second setTextMode that did reset the screen
  // would be noticed by the row going back to 1.
  consoleState().row = 7;
  setTextMode(kColumns, kRows);  // already 80 x 50: nothing happens
  EXPECT_EQ(consoleState().row, 7);
}

TEST_F(ScreenTest, BottomRowFilledFromColumnOneDoesNotScroll) {
  locate(49, 1);
  putText("above");
  locate(kRows, 1);
  putText(std::string(80, 'x'));
  EXPECT_EQ(rowText(kRows), std::string(80, 'x'));
  EXPECT_EQ(rowText(49).substr(0, 5), "above");
  // A full row leaves the cursor in a waiting state beyond column 80. The move to the next row
  // comes with the next character, which is why filling row 50 does not scroll.
  expectCursor(kRows, kFullRow);
}

TEST_F(ScreenTest, CharacterInColumn80LeavesFullRowAndLocateLosesNothing) {
  locate(10, 80);
  putText("z");
  expectCursor(10, kFullRow);
  locate(20, 5);
  EXPECT_EQ(at(10, 80).character, 'z');
  EXPECT_EQ(rowText(11), std::string(80, ' '));
  expectCursor(20, 5);
}

TEST_F(ScreenTest, TextThatDoesNotFitMovesToTheNextRowWhole) {
  struct Case {
    int column;
    int expectedRow;
    int expectedColumn;
  };
  // The text has 12 characters. From column 75 just 6 fit, so it moves to row 6; from column 69 it
  // ends exactly in column 80 and stays.
  for (const Case c : {Case{75, 6, 1}, Case{69, 5, 69}, Case{1, 5, 1}}) {
    SetUp();
    locate(5, c.column);
    putText("abcdefghijkl");
    EXPECT_EQ(at(c.expectedRow, c.expectedColumn).character, 'a') << "from column " << c.column;
    EXPECT_EQ(at(c.expectedRow, c.expectedColumn + 11).character, 'l') << "from column " << c.column;
  }
}

// Text longer than a row cannot be moved whole, so it is split: 80 characters on row 3 and 20 on
// row 4, with the cursor behind them in column 21.
TEST_F(ScreenTest, LongTextFromColumnOneRunsOnOverRows) {
  locate(3, 1);
  putText(std::string(100, 'q'));
  EXPECT_EQ(rowText(3), std::string(80, 'q'));
  EXPECT_EQ(rowText(4).substr(0, 21), std::string(20, 'q') + ' ');
  expectCursor(4, 21);
}

TEST_F(ScreenTest, FullRowThenEndLineMovesOneRow) {
  locate(8, 1);
  putText(std::string(80, 'r'));
  // The waiting state must not count as a line end of its own, or the cursor would land on row 10.
  endLine();
  expectCursor(9, 1);
  putText("");  // the empty text does nothing, also in the full-row state
  locate(9, 80);
  putText("s");
  putText("");
  expectCursor(9, kFullRow);
}

TEST_F(ScreenTest, EndLineScrollsRowsOneTo49AndLeavesRow50) {
  for (int row = 1; row <= kRows; ++row) {
    locate(row, 1);
    putText("row" + std::to_string(row));
  }
  // Changed after the rows are written, so the attribute of the new row 49 shows whether it was
  // blanked in the current colours.
  setColor(2, 5);
  locate(48, 1);
  endLine();
  // Going from row 48 to 49 needs no scroll, so row 1 is still in place.
  expectCursor(49, 1);
  EXPECT_EQ(rowText(1).substr(0, 4), "row1");

  endLine();  // on row 49
  expectCursor(49, 1);
  EXPECT_EQ(rowText(1).substr(0, 4), "row2");
  EXPECT_EQ(rowText(48).substr(0, 5), "row49");
  EXPECT_EQ(rowText(49), std::string(80, ' '));
  EXPECT_EQ(at(49, 1).attribute, attributeFor(2, 5));
  EXPECT_EQ(rowText(kRows).substr(0, 5), "row50");

  locate(kRows, 1);
  endLine();  // on row 50: the same scroll, cursor to row 49
  expectCursor(49, 1);
  EXPECT_EQ(rowText(1).substr(0, 4), "row3");
  EXPECT_EQ(rowText(kRows).substr(0, 5), "row50");
}

// The 'a' leaves row 49 full, and the 'b' then needs the row below. Rows 1 to 49 scroll up
// instead: 'a' ends on row 48, 'b' in column 1 of row 49, and "top" is gone.
TEST_F(ScreenTest, CharacterInFullRowStateOnRow49Scrolls) {
  locate(1, 1);
  putText("top");
  locate(49, 80);
  putText("a");
  putText("b");
  expectCursor(49, 2);
  EXPECT_EQ(at(48, 80).character, 'a');
  EXPECT_EQ(at(49, 1).character, 'b');
  EXPECT_NE(rowText(1).substr(0, 3), "top");
}

TEST_F(ScreenTest, ColoursMakeTheAttribute) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  // The low four bits hold the foreground, the next three the background modulo 8, and the top bit
  // is set for foregrounds from 16 up. Colour 15 on 9 gives 1 * 16 + 15 = 0x1F, and 16 on 0 gives
  // 0x80.
  for (const Case c : {Case{15, 9, 0x1F}, Case{4, 7, 0x74}, Case{16, 0, 0x80}, Case{31, 15, 0xFF},
                       Case{0, 8, 0x00}}) {
    setColor(c.foreground, c.background);
    putText("c");
    EXPECT_EQ(consoleState().attribute, c.attribute) << c.foreground << " on " << c.background;
  }
  setColor(15, 9);
  setColor(1);  // foreground alone keeps the background
  EXPECT_EQ(consoleState().attribute, 0x11);
}

TEST_F(ScreenTest, ClearScreenBlanksAllCellsInCurrentColours) {
  locate(30, 30);
  putText("junk");
  setColor(4, 7);
  clearScreen();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) ASSERT_EQ(at(row, column), (Cell{' ', 0x74}));
  }
  expectCursor(1, 1);
}

TEST_F(ScreenTest, OutOfRangeArgumentsAreError5) {
  EXPECT_EQ(errorOf([] { locate(51, std::nullopt); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { locate(0, std::nullopt); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { locate(std::nullopt, 0); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { locate(std::nullopt, 81); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { locate(256, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { setColor(32); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { setColor(-1); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { setColor(1, 16); }), kIllegalFunctionCall);
  EXPECT_EQ(errorOf([] { setTextMode(80, 25); }), kIllegalFunctionCall);
  // The last row and column are still legal, so no error is raised.
  EXPECT_EQ(errorOf([] { locate(50, 80); }), 0);
}

TEST_F(ScreenTest, LocateWithRowAloneKeepsFullRowColumn) {
  locate(5, 80);
  putText("x");
  // Leaving out the column keeps the waiting state and does not turn it into column 80, so the 'y'
  // below wraps from row 7 to row 8.
  locate(7, std::nullopt);
  expectCursor(7, kFullRow);
  putText("y");  // the next character goes to column 1 of the row below
  EXPECT_EQ(at(8, 1).character, 'y');
}

TEST_F(ScreenTest, FunctionKeyLineOnRow50) {
  setColor(0, 7);
  switchFunctionKeyLine(true);
  std::string expected(80, ' ');
  // Ten fields of eight columns, each starting with its number: field 2 begins at index 8 and
  // field 9 at index 64. The tenth needs two characters and is written separately at index 72.
  for (int field = 1; field <= 9; ++field) expected[static_cast<std::size_t>((field - 1) * 8)] = static_cast<char>('0' + field);
  expected[72] = '1';
  expected[73] = '0';
  EXPECT_EQ(rowText(kRows), expected);
  // While the line is shown, locate refuses row 50; switching it off blanks the row and makes it
  // reachable again.
  EXPECT_EQ(errorOf([] { locate(50, 1); }), kIllegalFunctionCall);

  setColor(4, 7);
  clearScreen();  // the line is written again, not blanked
  EXPECT_EQ(rowText(kRows), expected);
  EXPECT_EQ(at(kRows, 2).attribute, 0x74);

  switchFunctionKeyLine(false);
  EXPECT_EQ(rowText(kRows), std::string(80, ' '));
  EXPECT_EQ(errorOf([] { locate(50, 1); }), 0);
}

TEST_F(ScreenTest, PlainOutputKeepsCellColoursAndScrollsAllRows) {
  setColor(4, 7);
  clearScreen();
  locate(kRows, 1);
  putText("bottom");
  setColor(15, 1);
  locate(49, 78);
  // Fills columns 78 to 80 and goes straight on to row 50, without the waiting state that putText
  // leaves behind.
  plainOutput("abc");
  EXPECT_EQ(at(49, 78), (Cell{'a', 0x74}));  // the cell's colours, not the current ones
  EXPECT_EQ(at(49, 80).character, 'c');
  expectCursor(kRows, 1);
  plainOutput("\r\n");  // a line feed on row 50 scrolls all 50 rows
  // Unlike endLine, which leaves row 50 alone, this scroll takes it along: "bottom" goes from row
  // 50 to 49 and the 'a' from 49 to 48.
  EXPECT_EQ(rowText(49).substr(0, 6), "bottom");
  EXPECT_EQ(at(48, 78).character, 'a');
  expectCursor(kRows, 1);
}

}  // namespace
