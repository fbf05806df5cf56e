// Expected screens for every test program: the frame's block, rows inside the frame, and the
// comparison of whole screens row by row. Header only: the standard library and the program's
// colours (screen_colours.h, itself without includes).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "screen_colours.h"

// The full block of the frame: code page 437 on the virtual screen, UTF-8 on a terminal.
constexpr char kBlockCode = '\xDB';
inline const std::string kBlock = "\u2588";

// A row of 80 columns between the side borders with `content` from `column` (2 or more, or 1 for
// an empty row) on, trailing blanks kept; `block` is the border as the screen under test has it.
inline std::string framed(int column, const std::string& content = "", const std::string& block = kBlock) {
  const auto before = static_cast<std::size_t>(std::max(column - 2, 0));
  return block + std::string(before, ' ') + content + std::string(78 - before - content.size(), ' ') + block;
}

// Compares two screens row by row; empty when equal, else names the first differing row.
inline std::string firstDifferingRow(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& actual) {
  const std::size_t rows = std::max(expected.size(), actual.size());
  for (std::size_t row = 0; row < rows; ++row) {
    const std::string* wanted = row < expected.size() ? &expected[row] : nullptr;
    const std::string* seen = row < actual.size() ? &actual[row] : nullptr;
    if (wanted && seen && *wanted == *seen) continue;
    return "row " + std::to_string(row + 1) + " differs:\n expected: " + (wanted ? *wanted : "(no row)") +
           "\n actual:   " + (seen ? *seen : "(no row)");
  }
  return {};
}

// The colours of a whole screen as one letter a cell, row by row, so that they compare as screens
// do: 'F' the frame's red on light grey (also the blank inside it), 'T' the title's white on red,
// 'D' the dialog's black on light grey, 'E' the echo's and table's blue on light grey, 'P' the
// question's white on blue, '?' anything else.
using ColourRows = std::vector<std::string>;

inline ColourRows frameColours() { return ColourRows(50, std::string(80, 'F')); }

// `length` cells from (row, column) in the colours `letter`.
inline void paint(ColourRows& colours, int row, int column, std::size_t length, char letter) {
  colours[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1), length, length, letter);
}

// The letter of a cell's colours, given as PC colour numbers of foreground and background.
inline char colourLetter(int foreground, int background) {
  const auto is = [&](ScreenColours colours) {
    return foreground == colours.foreground && background == colours.background % 8;
  };
  if (is(kFrameColours)) return 'F';
  if (is(kDialogColours)) return 'D';
  if (is({kEchoForeground, kDialogColours.background})) return 'E';
  if (is(kTitleColours)) return 'T';
  if (is(kQuestionColours)) return 'P';
  return '?';
}

// The colours of one whole pass of degree 2, typed as `entries` (a_2, a_1, a_0), with the echo
// `echo`: everything the program writes, each text in its colours, the rest the frame's.
inline ColourRows degreeTwoPassColours(const std::vector<std::string>& entries, const std::string& echo) {
  ColourRows colours = frameColours();
  paint(colours, 1, 4, 67, 'T');
  paint(colours, 3, 4, std::string("Nullstellenberechnung fuer das Polynom").size(), 'D');
  paint(colours, 4, 6, std::string("y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0").size(), 'D');
  paint(colours, 6, 2, 78, 'D');  // the degree's row is blanked before the prompt
  paint(colours, 8, 4, std::string("Gib die Koeffizienten a_2 bis a_0 ein").size(), 'D');
  for (std::size_t k = 0; k < entries.size(); ++k) {
    paint(colours, 9 + static_cast<int>(k), 8, std::string("a_2 = ").size() + entries[k].size(), 'D');
  }
  paint(colours, 14, 4, std::string("Das Polynom").size(), 'E');
  paint(colours, 15, 4, echo.size(), 'E');
  paint(colours, 17, 4, 35, 'E');  // "... hat die folgenden Nullstellen: ", its last blank too
  paint(colours, 19, 4, 65, 'E');  // the headings
  paint(colours, 20, 4, 69, 'E');  // the dashes
  paint(colours, 21, 4, 69, 'E');  // the two table rows
  paint(colours, 22, 4, 69, 'E');
  const std::pair<int, std::size_t> hints[] = {{4, 9}, {6, 62}, {8, 65}, {8, 8}, {6, 69}, {8, 71}};
  for (std::size_t i = 0; i < 6; ++i) paint(colours, 41 + static_cast<int>(i), hints[i].first, hints[i].second, 'E');
  paint(colours, 48, 10, 63, 'P');
  return colours;
}
