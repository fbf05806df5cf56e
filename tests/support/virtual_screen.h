// The console's virtual screen read back for the tests of the programs that link the console: a
// row's characters (code page 437) and the whole screen.
#pragma once

#include <string>
#include <vector>

#include "screen_model.h"
#include "screen_rows.h"

inline std::string rowText(int row) {
  std::string text;
  for (const Cell& cell : consoleState().cells[static_cast<std::size_t>(row - 1)]) {
    text += static_cast<char>(cell.character);
  }
  return text;
}

inline std::vector<std::string> screenRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(rowText(row));
  return rows;
}

// The colours of every cell as letters (screen_rows.h): attribute bits 0-3 foreground, 4-6 background.
inline ColourRows screenColours() {
  ColourRows colours;
  for (const auto& row : consoleState().cells) {
    std::string letters;
    for (const Cell& cell : row) letters += colourLetter(cell.attribute & 0x0F, (cell.attribute >> 4) & 0x07);
    colours.push_back(letters);
  }
  return colours;
}
