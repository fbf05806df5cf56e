// Expected screens for every test program: the frame's block, rows inside the frame, and the
// comparison of whole screens row by row. Header only, the standard library alone.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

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
