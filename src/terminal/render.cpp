// The screen state as terminal output: only the cells that differ from what the terminal shows,
// with the shortest cursor moves and colour changes between them. ECMA-48 and xterm sequences.
#include <algorithm>
#include <array>
#include <charconv>

#include "terminal_parts.h"

namespace {

constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour -> ANSI index
constexpr int kBlinkBit = 0x80;
constexpr int kBrightBit = 0x08;
constexpr int kBrightBackgroundBit = 0x100;  // a shown cell's: a block drawn as a blank
// The longest cursor position, "ESC [ 50 ; 80 H": a way to move that is no shorter never wins, so
// none is made, and every candidate stays within a string's own room (the end after a failure
// draws the screen with no memory to spare).
constexpr std::size_t kLongestMove = 8;

// CSI n <final>, the number left out where it is 1 (the default).
std::string csiCount(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) appendNumber(s, n);
  s.push_back(final);
  return s;
}

std::string cursorPosition(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1 || column != 1) appendNumber(s, row);
  if (column != 1) {
    s.push_back(';');
    appendNumber(s, column);
  }
  s.push_back('H');
  return s;
}

void appendParameter(std::string& s, int value) {
  if (s.size() > 2) s.push_back(';');
  appendNumber(s, value);
}

void appendColours(std::string& out, int from, int to, TerminalFamily family) {
  if (from == to) return;
  std::string s = "\x1b[";
  const int foreground = to & 0x0F;
  const int background = (to >> 4) & 0x07;
  // bright backgrounds where the terminal has them (the Linux console has eight)
  const bool brightBackground = (to & kBrightBackgroundBit) != 0 && family != TerminalFamily::LinuxConsole;
  const bool blink = (to & kBlinkBit) != 0;
  const bool known = from >= 0;
  if (!known) appendParameter(s, 0);
  const int oldForeground = from & 0x0F;
  if (family == TerminalFamily::LinuxConsole) {
    // eight colours: the bright ones are the bold ones
    const bool bright = (foreground & kBrightBit) != 0;
    if (!known ? bright : bright != ((oldForeground & kBrightBit) != 0)) appendParameter(s, bright ? 1 : 22);
    if (!known || (oldForeground & 7) != (foreground & 7)) appendParameter(s, 30 + kAnsiColour[foreground & 7]);
  } else if (!known || oldForeground != foreground) {
    appendParameter(s, ((foreground & kBrightBit) ? 90 : 30) + kAnsiColour[foreground & 7]);
  }
  const bool oldBright = (from & kBrightBackgroundBit) != 0 && family != TerminalFamily::LinuxConsole;
  if (!known || ((from >> 4) & 7) != background || oldBright != brightBackground) {
    appendParameter(s, (brightBackground ? 100 : 40) + kAnsiColour[background]);
  }
  if (!known ? blink : ((from & kBlinkBit) != 0) != blink) appendParameter(s, blink ? 5 : 25);
  s.push_back('m');
  out += s;
}

// The screen as the terminal's character set shows it, what the view is compared with.
struct Shown {
  ShownCells cells{};
  CharacterSet set = CharacterSet::Utf8;
};

const ShownCell& cellOf(const ShownCells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

ShownCell& cellOf(ShownCells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void appendGlyph(std::string& out, const ShownCell& cell, CharacterSet set) {
  if (set == CharacterSet::Utf8) {
    appendUtf8(out, cp437Glyph(cell.character));
  } else {
    out.push_back(static_cast<char>(cell.character));  // already the set's byte
  }
}

// Rewriting cells the terminal already shows, in the colours it has set, is a cursor move too.
std::optional<std::string> rewriteGap(const Shown& screen, const TerminalView& view, int row, int from, int to) {
  if (!view.cellsKnown || view.attribute < 0) return std::nullopt;
  std::string s;
  for (int column = from; column < to; ++column) {
    const ShownCell& cell = cellOf(screen.cells, row, column);
    if (cell != cellOf(view.cells, row, column) || cell.attribute != view.attribute) return std::nullopt;
    if (s.size() >= kLongestMove) return std::nullopt;
    appendGlyph(s, cell, screen.set);
  }
  return s;
}

std::string joined(std::string first, std::string_view second) {
  first += second;
  return first;
}

// The shortest bytes that bring the cursor from where the view has it to (row, column).
void moveCursor(const Shown& screen, TerminalView& view, int row, int column, std::string& out) {
  if (view.row == row && view.column == column) return;
  std::string best = cursorPosition(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  const std::string fromColumnOne = column == 1 ? std::string{} : csiCount(column - 1, 'C');
  if (view.row == row) {
    consider(joined("\r", fromColumnOne));
    if (view.column > 0 && column > view.column) {
      consider(csiCount(column - view.column, 'C'));
      if (auto gap = rewriteGap(screen, view, row, view.column, column)) consider(*gap);
    } else if (view.column > 0 && column < view.column) {
      consider(csiCount(view.column - column, 'D'));
      const auto back = static_cast<std::size_t>(view.column - column);
      if (back < kLongestMove) consider(std::string(back, '\b'));
    }
  } else if (view.row > 0 && row > view.row) {
    const auto down = static_cast<std::size_t>(row - view.row);
    if (down + 1 < kLongestMove) {
      std::string lines(down + 1, '\n');
      lines[0] = '\r';
      consider(joined(std::move(lines), fromColumnOne));
    }
    if (view.column == column) {
      if (down < kLongestMove) consider(std::string(down, '\n'));
      consider(csiCount(row - view.row, 'B'));
    }
  }
  out += best;
  view.row = row;
  view.column = column;
}

void sendCell(const Shown& screen, int row, int column, int columns, TerminalFamily family,
              TerminalView& view, std::string& out) {
  const ShownCell& cell = cellOf(screen.cells, row, column);
  moveCursor(screen, view, row, column, out);
  appendColours(out, view.attribute, cell.attribute, family);
  view.attribute = cell.attribute;
  appendGlyph(out, cell, screen.set);
  cellOf(view.cells, row, column) = cell;
  // Auto-wrap is off: in the last column the cursor stays put on some terminals, not on others.
  view.column = column < columns ? column + 1 : 0;
}

int digitsOf(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

bool needsSending(const Shown& screen, const TerminalView& view, int row, int column) {
  return !view.cellsKnown || cellOf(screen.cells, row, column) != cellOf(view.cells, row, column);
}

void placeCursor(const ConsoleState& screen, const Shown& shown, int shownColumn, int rows, int columns,
                 TerminalFamily family, TerminalView& view, std::string& out) {
  if (screen.cursorShape == CursorShape::Hidden) {
    if (view.cursorVisible) out += "\x1b[?25l";
    view.cursorVisible = false;
    return;
  }
  // The full-row state shows the cursor in column 80.
  const int row = std::min(screen.row, rows);
  const int column = std::min({shownColumn, kColumns, columns});
  moveCursor(shown, view, row, column, out);
  if (view.shape != screen.cursorShape) {
    const bool underline = screen.cursorShape == CursorShape::Underline;
    if (family == TerminalFamily::LinuxConsole) {
      out += underline ? "\x1b[?2c" : "\x1b[?4c";  // underline, lower half
    } else {
      out += underline ? "\x1b[4 q" : "\x1b[2 q";  // steady underline, steady block
    }
    view.shape = screen.cursorShape;
    view.shapeChanged = true;
  }
  if (!view.cursorVisible) out += "\x1b[?25h";
  view.cursorVisible = true;
}

}  // namespace

void appendNumber(std::string& out, int n) {
  char digits[12];
  char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

TerminalFamily terminalFamilyFor(std::string_view term) {
  return term.starts_with("linux") ? TerminalFamily::LinuxConsole : TerminalFamily::Xterm;
}

bool terminalCanBeDriven(std::string_view term) {
  // the terminal types whose descriptions have no cursor addressing
  static constexpr std::string_view kNoCursor[] = {"dumb",  "unknown", "network", "dialup", "arpanet",
                                                   "lpr",   "printer", "print",   "glasstty", "tty33",
                                                   "tty35", "tty37",   "tty43"};
  if (term.empty()) return false;
  return std::find(std::begin(kNoCursor), std::end(kNoCursor), term) == std::end(kNoCursor);
}

void renderScreen(const ConsoleState& state, int rows, int columns, TerminalFamily family, TerminalView& view,
                  std::string& out, CharacterSet set) {
  const int lastRow = std::min(kRows, rows);
  const int lastColumn = std::min(kColumns, columns);
  Shown screen;
  screen.set = set;
  std::array<int, kColumns + 2> cursorColumns{};
  for (int row = 1; row <= kRows; ++row) {
    const auto index = static_cast<std::size_t>(row - 1);
    showRow(state.cells[index], set, true, screen.cells[index], row == state.row ? &cursorColumns : nullptr);
  }
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastColumn; ++column) {
      if (!needsSending(screen, view, row, column)) continue;
      const ShownCell& cell = cellOf(screen.cells, row, column);
      if (cell.character == ' ') {
        // A long run of blanks is erased in its colours (ECH fills with the background even where
        // the terminal does no back-colour erase for clearing) and stepped over.
        int run = 1;
        while (column + run <= lastColumn && cellOf(screen.cells, row, column + run) == cell &&
               needsSending(screen, view, row, column + run)) {
          ++run;
        }
        if (run > 2 * (3 + digitsOf(run))) {
          moveCursor(screen, view, row, column, out);
          appendColours(out, view.attribute, cell.attribute, family);
          view.attribute = cell.attribute;
          out += csiCount(run, 'X');
          for (int i = 0; i < run; ++i) cellOf(view.cells, row, column + i) = cell;
          column += run - 1;
          continue;
        }
      }
      sendCell(screen, row, column, columns, family, view, out);
    }
  }
  if (lastRow == kRows && lastColumn == kColumns) view.cellsKnown = true;
  const int cursorColumn = cursorColumns[static_cast<std::size_t>(std::clamp(state.column, 1, kColumns + 1))];
  placeCursor(state, screen, cursorColumn, rows, columns, family, view, out);
}

std::vector<std::string> tooSmallMessage(int rows, int columns, CharacterSet set) {
  // code page 437: 148 is "ö"
  std::string sizes = "Das Fenster ist zu klein: 80 x 50 Zeichen n\x94tig, jetzt ";
  appendNumber(sizes, columns);
  sizes += " x ";
  appendNumber(sizes, rows);
  sizes += ".";
  std::vector<std::string> lines;
  for (const std::string& paragraph : {sizes, std::string("Bitte das Fenster vergr\x94\xE1" "ern oder mit Esc beenden.")}) {
    const std::string text = textInSet(paragraph, set);
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view word = std::string_view(text).substr(start, end - start);
      if (!line.empty() && widthInSet(line, set) + 1 + widthInSet(word, set) > static_cast<std::size_t>(columns)) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line.push_back(' ');
      line += word;
      start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void renderTooSmall(int rows, int columns, TerminalView& view, std::string& out, CharacterSet set) {
  out += "\x1b[0m\x1b[2J";
  if (view.cursorVisible) out += "\x1b[?25l";
  const std::vector<std::string> lines = tooSmallMessage(rows, columns, set);
  const int count = static_cast<int>(lines.size());
  const int top = std::max(1, (rows - count) / 2 + 1);
  for (int i = 0; i < count && top + i <= rows; ++i) {
    const int width = static_cast<int>(widthInSet(lines[static_cast<std::size_t>(i)], set));
    out += cursorPosition(top + i, std::max(1, (columns - width) / 2 + 1));
    out += lines[static_cast<std::size_t>(i)];
  }
  const bool shapeChanged = view.shapeChanged;
  const CursorShape shape = view.shape;
  view = TerminalView{};
  view.shape = shape;
  view.shapeChanged = shapeChanged;
}
