// A root-table row as the dialogue writes it: the row's text from number text, one character at a
// time, so a row that runs past column 80 continues on the next row and nothing is moved as a whole.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
