// A root-table row as the dialogue writes it: the row's text from number text, one character at a
// time, so a row that runs past column 80 continues on the next row and nothing is moved as a whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_input.h"
#include "pass.h"
#include "screen_model.h"
#include "virtual_screen.h"
#include "numtext.h"

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class TableRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetConsole();
    setTextMode(kColumns, kRows);
  }
};

TEST_F(TableRowTest, WideRowContinuesOnTheNextRowCharacterByCharacter) {
  // Starting at column 20, a 69-character row reaches column 80 after 61 characters; the rest
  // continues at column 1 of the next row, nothing is moved as a whole.
  locate(5, 20);
  putTextByCharacter(rootRowText(4, -1e14, 123456789.5));
  const std::string expected =
      "    x0 4                 %-100000000.000000D+06       123456789.500000 * i";
  ASSERT_EQ(expected.size(), 74u);
  EXPECT_EQ(rowText(5).substr(19), expected.substr(0, 61));
  EXPECT_EQ(rowText(5).substr(0, 19), blanks(19));
  EXPECT_EQ(rowText(6).substr(0, 13), expected.substr(61));
  EXPECT_EQ(rowText(6).substr(13), blanks(80 - 13));
  EXPECT_EQ(consoleState().row, 6);
  EXPECT_EQ(consoleState().column, 14);
}

TEST_F(TableRowTest, RowEndingAtColumn80LeavesTheFullRowState) {
  locate(7, 12);  // 69 characters from column 12 end exactly at column 80
  putTextByCharacter(rootRowText(1, 2.0, 0.0));
  EXPECT_EQ(rowText(7).substr(11), "    x0 1                          2.000000               0.000000 * i");
  EXPECT_EQ(consoleState().row, 7);
  EXPECT_EQ(consoleState().column, kFullRow);
  EXPECT_EQ(rowText(8), blanks(80));
}

TEST_F(TableRowTest, RowsOnTheLastScrollingRowScrollTheScreenUp) {
  locate(49, 30);
  putTextByCharacter(rootRowText(2, -0.5, 1.3228756555322954));
  const std::string row = "    x0 2                         -0.500000               1.322876 * i";
  EXPECT_EQ(rowText(48).substr(29), row.substr(0, 51));
  EXPECT_EQ(rowText(49).substr(0, 18), row.substr(51));
  EXPECT_EQ(consoleState().row, 49);
}

// The dialogue's own table: a whole pass whose two roots, 1E14 +- 1E10 i, overflow both fields. The
// first row fills column 80 exactly, the second runs one character into the next row, and each
// row's classification goes to column 13 of the row the cursor ended on.
TEST_F(TableRowTest, PassWhoseRowsOverflowBothFields) {
  resetConsole();
  std::vector<Key> keys;
  for (const char c : std::string("2\r1\r-2E14\r1.00000001E28\r")) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  scriptKeys(keys);
  runProgram();  // the scripted keys end at the closing question, which reads that as Esc

  const std::string first = "    x0 1 (imaginaer)     % 100000000.000000D+06       %10000000000.000000 * i";
  const std::string second = "    x0 2                 % 100000000.000000D+06       %-10000000000.000000 * ";
  ASSERT_EQ(first.size(), 77u);
  ASSERT_EQ(second.size(), 77u);
  EXPECT_EQ(rowText(21), "\xDB  " + first);
  EXPECT_EQ(rowText(22), "\xDB  " + second);
  EXPECT_EQ(rowText(23), "i           (imaginaer)" + blanks(56) + "\xDB");
  EXPECT_EQ(rowText(24), "\xDB" + blanks(78) + "\xDB");
  EXPECT_EQ(rowText(41), "\xDB  Hinweise:" + blanks(67) + "\xDB");  // the hints keep their row
}

}  // namespace
