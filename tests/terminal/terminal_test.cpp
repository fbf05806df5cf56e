// The renderer against a terminal emulator: whatever the screen state goes through, the emulator
// shows exactly its cells and colours, with only the changed cells sent and nothing scrolled.
#include <vterm.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>

#include "terminal_parts.h"

namespace {

// Turns a colour number of a cell attribute, with blue in bit 0 and red in bit 2, into the
// terminal's number, with red in bit 0 and blue in bit 2. Green stays in the middle: 1 (blue)
// becomes 4, 4 (red) becomes 1, 6 becomes 3.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// libvterm with what the backend sets up at start: auto-wrap off, cursor hidden.
class Emulator {
 public:
  // The callbacks are set before the reset and the first feed, so the properties these two set
  // already reach the fields below. Auto-wrap and cursor must be in this state before the first
  // frame arrives, since the renderer is tested against a terminal set up so.
  Emulator(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer and not a copy. The places count: the fourth entry
    // is called for a changed terminal property, the seventh for a line pushed off the top into
    // the scrollback.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, &Emulator::onProperty, nullptr, nullptr, &Emulator::onPushLine, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
    feed("\x1b[?7l\x1b[?25l");
  }
  ~Emulator() { vterm_free(vt_); }
  // A copy would free the same VTerm twice, and the callbacks would still report to the object
  // whose address was registered in the constructor.
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // The parser keeps its state between calls, so frames must be fed complete and in the order they
  // were rendered.
  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Takes row and column counted from 1, as the escape sequences do, while libvterm counts from 0:
  // cell(1, 1) reads position {0, 0}.
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  // Unlike cell(), this gives positions counted from 0, so the tests subtract 1 from the screen's
  // row and column before comparing.
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  // These three are written by the callbacks alone. cursorShape holds libvterm's
  // VTERM_PROP_CURSORSHAPE values, not those of CursorShape, so the two must not be compared
  // directly.
  bool cursorVisible = false;
  int cursorShape = 0;
  int scrolledLines = 0;

 private:
  // The user pointer is the object registered in the constructor. Returning 1 accepts the
  // property; libvterm does not store a value whose callback returns 0.
  static int onProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
    return 1;
  }
  // Called for each line that leaves the top of the screen. The line's content does not matter: a
  // count above 0 is enough to show that output made the terminal scroll.
  static int onPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->scrolledLines;
    return 1;
  }
  VTerm* vt_;
  VTermScreen* screen_;
};

// The -1 for a colour that is not an index equals no entry of kAnsi, so a cell shown in some other
// kind of colour counts as different.
int indexOf(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

// Compares what the emulator shows with the screen state; empty when they agree.
std::string firstDifference(const Emulator& emulator, const ConsoleState& screen, TerminalFamily family,
                            int rows = kRows, int columns = kColumns) {
  // Rows and columns limit the comparison to the part a smaller terminal can show. The first
  // differing cell ends the search, row by row from the top left.
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const Cell& want = screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
      const VTermScreenCell got = emulator.cell(row, column);
      // libvterm gives 0 for a cell that was erased and not written since. It looks like a space,
      // so both ways of making a blank are accepted.
      const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
      const int foreground = want.attribute & 0x0F;
      // Bits 0 to 3 are the foreground, 4 to 6 the background, bit 7 is blinking. 0x74 is thus
      // foreground 4 on background 7, which the terminal shows as red (1) on light grey (7).
      const int background = (want.attribute >> 4) & 0x07;
      const bool blank = want.character == ' ' || want.character == 0;
      // The background is compared for blanks too, because it is the part of a blank that can be
      // seen.
      bool same = glyph == cp437Glyph(want.character) && indexOf(got.bg) == kAnsi[background];
      if (!blank) {
        // a blank's foreground and blinking cannot be seen
        same = same && (got.attrs.blink != 0) == ((want.attribute & 0x80) != 0);
        // This family has eight foreground colours and shows the bright ones as bold: foreground
        // 12 must arrive as colour 1 with bold set.
        if (family == TerminalFamily::LinuxConsole) {
          same = same && indexOf(got.fg) == kAnsi[foreground & 7] && (got.attrs.bold != 0) == (foreground >= 8);
        } else {
          // Here a bright foreground is a colour number of its own, without bold: foreground 12
          // gives kAnsi[4] + 8 = 9.
          same = same && indexOf(got.fg) == kAnsi[foreground & 7] + (foreground & 8) && got.attrs.bold == 0;
        }
      }
      if (!same) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": code " +
               std::to_string(want.character) + " attribute " + std::to_string(want.attribute) + ", shown U+" +
               std::to_string(static_cast<unsigned>(glyph)) + " fg " + std::to_string(indexOf(got.fg)) + " bg " +
               std::to_string(indexOf(got.bg));
      }
    }
  }
  return {};
}

// Row and column count from 1 and are not checked; 0 or a value beyond kRows or kColumns would
// write outside the cells.
void setCell(ConsoleState& screen, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  screen.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = Cell{character, attribute};
}

// The frame of a pass: grey screen, a red block border, the title and the prompt.
ConsoleState framedScreen() {
  // Code 219 is a full block and shows only its foreground, so 0x74 gives a red border on the grey
  // field. The title's 0x4F has that same red as background, which makes it look set into the
  // border. It replaces border cells and must therefore be written after them.
  ConsoleState screen;
  for (auto& row : screen.cells) row.fill(Cell{' ', 0x74});
  for (int column = 1; column <= kColumns; ++column) {
    setCell(screen, 1, column, 219, 0x74);
    setCell(screen, kRows, column, 219, 0x74);
  }
  for (int row = 2; row < kRows; ++row) {
    setCell(screen, row, 1, 219, 0x74);
    setCell(screen, row, kColumns, 219, 0x74);
  }
  const std::string title = " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ";
  for (std::size_t i = 0; i < title.size(); ++i) {
    setCell(screen, 1, 4 + static_cast<int>(i), static_cast<std::uint8_t>(title[i]), 0x4F);
  }
  return screen;
}

class Renderer : public ::testing::TestWithParam<TerminalFamily> {};

// One view and one emulator live through all rounds, so every frame builds on what the earlier
// ones left. An error in what the view remembers shows up as a wrong cell in some later round.
TEST_P(Renderer, RandomChangesAlwaysShowTheScreenExactly) {
  const TerminalFamily family = GetParam();
  Emulator emulator(kRows, kColumns);
  ConsoleState screen;
  TerminalView view;
  std::mt19937 random(20240611);
  // Both ends are included. The fixed seed makes a failing round come back on the next run with
  // the same standard library.
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 300; ++round) {
    switch (pick(0, 4)) {
      case 0:  // scattered cells, any code and attribute
        for (int i = pick(1, 40); i > 0; --i) {
          setCell(screen, pick(1, kRows), pick(1, kColumns), static_cast<std::uint8_t>(pick(0, 255)),
                  static_cast<std::uint8_t>(pick(0, 255)));
        }
        break;
      case 1: {  // a run of blanks, as clearing leaves them
        const int row = pick(1, kRows);
        const int first = pick(1, kColumns);
        const auto attribute = static_cast<std::uint8_t>(pick(0, 255));
        for (int column = first; column <= std::min(kColumns, first + pick(0, 79)); ++column) {
          setCell(screen, row, column, ' ', attribute);
        }
        break;
      }
      case 2: {  // a whole screen in one colour, as clearScreen leaves it
        // Up to 127 only, so the blinking bit stays clear here.
        const auto attribute = static_cast<std::uint8_t>(pick(0, 127));
        for (auto& row : screen.cells) row.fill(Cell{' ', attribute});
        break;
      }
      case 3:  // the terminal lost everything (a resize, a return from a stop)
        // The attributes are reset first so that the erased cells take the default colours. The
        // view has to forget its cells as well, or renderScreen would leave out those it takes as
        // still shown. Clearing leaves the cursor's visibility and shape alone, so these two are
        // carried over into the new view.
        emulator.feed("\x1b[0m\x1b[2J");
        view = TerminalView{};
        view.cursorVisible = emulator.cursorVisible;
        view.shape = screen.cursorShape;  // only a shape change is sent again
        break;
      default: {  // text in one colour, sometimes into the last column
        const int row = pick(1, kRows);
        const auto attribute = static_cast<std::uint8_t>(pick(0, 255));
        // Runs up to kColumns, so the last cell of the row is among those written, the place where
        // wrapping or scrolling would show.
        for (int column = pick(60, kColumns); column <= kColumns; ++column) {
          setCell(screen, row, column, static_cast<std::uint8_t>(pick(33, 254)), attribute);
        }
        break;
      }
    }
    screen.cursorShape = static_cast<CursorShape>(pick(0, 2));
    screen.row = pick(1, kRows);
    // kFullRow is allowed as well: the cursor of a row that is full, which is shown in the last
    // column.
    screen.column = pick(1, kFullRow);
    std::string out;
    renderScreen(screen, kRows, kColumns, family, view, out);
    emulator.feed(out);
    // ASSERT rather than EXPECT, because after a wrong frame each later round would start from a
    // broken state and only repeat the failure.
    ASSERT_EQ(firstDifference(emulator, screen, family), "") << "round " << round;
    ASSERT_EQ(emulator.scrolledLines, 0) << "round " << round;
    ASSERT_EQ(emulator.cursorVisible, screen.cursorShape != CursorShape::Hidden) << "round " << round;
    // A hidden cursor may stand anywhere, so its position and shape are compared only while it is
    // shown.
    if (screen.cursorShape != CursorShape::Hidden) {
      EXPECT_EQ(emulator.cursor().row, screen.row - 1) << "round " << round;
      EXPECT_EQ(emulator.cursor().col, std::min(screen.column, kColumns) - 1) << "round " << round;
      // The Linux console's shapes are set by a sequence of its own, which does not arrive here as
      // the cursor shape property.
      if (family == TerminalFamily::Xterm) {
        EXPECT_EQ(emulator.cursorShape, screen.cursorShape == CursorShape::Underline
                                            ? VTERM_PROP_CURSORSHAPE_UNDERLINE
                                            : VTERM_PROP_CURSORSHAPE_BLOCK)
            << "round " << round;
      }
    }
    // Nothing changed: nothing is sent.
    out.clear();
    // The view now describes exactly this screen, cursor included, so a second call must find no
    // difference to send.
    renderScreen(screen, kRows, kColumns, family, view, out);
    ASSERT_EQ(out, "") << "round " << round;
  }
}

// Outside UTF-8 each byte is one character of the set; the emulator reads it as ISO 8859-1, as
// an 8-bit xterm does, and must show every row as the set shows it.
std::string firstShownDifference(const Emulator& emulator, const ConsoleState& screen, CharacterSet set) {
  // The expected row comes from showRow itself. This checks that the renderer's partial updates
  // add up to that row, not that showRow chooses the right characters.
  for (int row = 1; row <= kRows; ++row) {
    ShownRow shown;
    showRow(screen.cells[static_cast<std::size_t>(row - 1)], set, true, shown);
    for (int column = 1; column <= kColumns; ++column) {
      const ShownCell& want = shown[static_cast<std::size_t>(column - 1)];
      const VTermScreenCell got = emulator.cell(row, column);
      const char32_t glyph = got.chars[0] == 0 ? U' ' : got.chars[0];
      const int background = ((want.attribute >> 4) & 0x07);
      // A shown cell has one attribute bit more than a screen cell: 0x100 makes the background
      // bright. Attribute 0x14F expects background kAnsi[4] + 8 = 9 and foreground kAnsi[7] + 8 =
      // 15.
      const int bright = (want.attribute & 0x100) ? 8 : 0;
      bool same = glyph == want.character && indexOf(got.bg) == kAnsi[background] + bright;
      if (want.character != ' ') {
        const int foreground = want.attribute & 0x0F;
        same = same && indexOf(got.fg) == kAnsi[foreground & 7] + (foreground & 8);
      }
      if (!same) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": byte " +
               std::to_string(want.character) + " attribute " + std::to_string(want.attribute) + ", shown U+" +
               std::to_string(static_cast<unsigned>(glyph)) + " bg " + std::to_string(indexOf(got.bg));
      }
    }
  }
  return {};
}

class RendererInSet : public ::testing::TestWithParam<CharacterSet> {};

// A character that is spelled out takes more than one cell, so changing one cell can move others
// in its row. The rounds check that these moved cells are sent too.
TEST_P(RendererInSet, RandomChangesShowTheRowsAsTheSetShowsThem) {
  const CharacterSet set = GetParam();
  Emulator emulator(kRows, kColumns);
  ConsoleState screen;
  TerminalView view;
  std::mt19937 random(20261224);
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // umlauts, blocks and blanks above all: what spells out, what turns into colour, what gives room
  const std::uint8_t favourites[] = {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A, 0xE1, 219, 219, ' ', ' ', ' ', 'e'};
  for (int round = 0; round < 300; ++round) {
    const int row = pick(1, kRows);
    switch (pick(0, 3)) {
      case 0:
        for (int i = pick(1, 40); i > 0; --i) {
          // The 12 is the last index of the 13 favourites; here and in the default case it must
          // follow the length of that array. Listing the block twice and the blank three times
          // makes them come up more often. Attributes end at 127 throughout this test, as
          // firstShownDifference does not compare blinking.
          const auto code = pick(0, 1) ? favourites[pick(0, 12)] : static_cast<std::uint8_t>(pick(0, 255));
          setCell(screen, pick(1, kRows), pick(1, kColumns), code, static_cast<std::uint8_t>(pick(0, 127)));
        }
        break;
      case 1: {
        const auto attribute = static_cast<std::uint8_t>(pick(0, 127));
        const int first = pick(1, kColumns);
        for (int column = first; column <= std::min(kColumns, first + pick(0, 79)); ++column) {
          setCell(screen, row, column, ' ', attribute);
        }
        break;
      }
      case 2:
        // As in the test above, emulator and view forget the cells together, while the cursor's
        // state is carried over.
        emulator.feed("\x1b[0m\x1b[2J");
        view = TerminalView{};
        view.cursorVisible = emulator.cursorVisible;
        view.shape = screen.cursorShape;
        break;
      default: {
        const auto attribute = static_cast<std::uint8_t>(pick(0, 127));
        for (int column = pick(1, kColumns); column <= kColumns; ++column) {
          setCell(screen, row, column, favourites[pick(0, 12)], attribute);
        }
        break;
      }
    }
    screen.cursorShape = static_cast<CursorShape>(pick(0, 2));
    screen.row = pick(1, kRows);
    screen.column = pick(1, kFullRow);
    std::string out;
    renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out, set);
    std::string asUtf8;
    // The emulator runs in UTF-8 mode, so each byte is sent on as the character with the same
    // number: 0xE4 becomes C3 A4. Escape sequences are below 0x80 and pass unchanged.
    for (const char c : out) {
      const auto byte = static_cast<unsigned char>(c);
      // Bytes 0x80 to 0x9F are control characters in an 8-bit terminal, 0x9B for instance begins a
      // control sequence, so none may be sent. In ASCII everything from 0x80 on is ruled out.
      ASSERT_TRUE(byte < 0x80 || (set != CharacterSet::Ascii && byte >= 0xA0)) << "round " << round;
      appendUtf8(asUtf8, byte);
    }
    emulator.feed(asUtf8);
    ASSERT_EQ(firstShownDifference(emulator, screen, set), "") << "round " << round;
    ASSERT_EQ(emulator.scrolledLines, 0) << "round " << round;
    if (screen.cursorShape != CursorShape::Hidden) {
      ShownRow shown;
      std::array<int, kColumns + 2> columns{};
      // Spelled-out characters before the cursor shift it, so its place is looked up in the
      // columns showRow reports, indexed by the screen column counted from 1. It can end up beyond
      // the row and is then held in the last column.
      showRow(screen.cells[static_cast<std::size_t>(screen.row - 1)], set, true, shown, &columns);
      EXPECT_EQ(emulator.cursor().col, std::min(columns[static_cast<std::size_t>(screen.column)], kColumns) - 1)
          << "round " << round;
    }
    out.clear();
    renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out, set);
    ASSERT_EQ(out, "") << "round " << round;
  }
}

// UTF-8 is not listed: the Renderer tests pass no set and compare with the code page's own glyphs.
INSTANTIATE_TEST_SUITE_P(Sets, RendererInSet, ::testing::Values(CharacterSet::Latin1, CharacterSet::Latin9,
                                                                CharacterSet::Ascii),
                         [](const auto& set) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names. Without this function the cases would carry bare numbers.
                           return set.param == CharacterSet::Ascii    ? std::string("Ascii")
                                  : set.param == CharacterSet::Latin1 ? std::string("Latin1")
                                                                      : std::string("Latin9");
                         });

// Runs the random test once for each family, as the two differ in how bright colours and cursor
// shapes are sent.
INSTANTIATE_TEST_SUITE_P(Families, Renderer,
                         ::testing::Values(TerminalFamily::Xterm, TerminalFamily::LinuxConsole),
                         [](const auto& family) {
                           return family.param == TerminalFamily::Xterm ? std::string("Xterm")
                                                                        : std::string("LinuxConsole");
                         });

// The border has a block in the last cell of the last row. With wrapping on, output after that
// cell could push the screen up by a line.
TEST(Renderer, FrameFillsTheBottomRightCellWithoutScrolling) {
  Emulator emulator(kRows, kColumns);
  const ConsoleState screen = framedScreen();
  TerminalView view;
  std::string out;
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  emulator.feed(out);
  EXPECT_EQ(firstDifference(emulator, screen, TerminalFamily::Xterm), "");
  EXPECT_EQ(emulator.scrolledLines, 0);
  // Blank runs are erased in their colours or written as blanks, never by clearing to the end of
  // a line or the screen, which a terminal without back-colour erase leaves uncoloured.
  EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
  // The letter alone is enough to search for, since no text in the framed screen has a capital J.
  // A title with one would make this check fail.
  EXPECT_EQ(out.find("J"), std::string::npos);
}

TEST(Renderer, OneChangedCellSendsOnlyThatCell) {
  ConsoleState screen = framedScreen();
  TerminalView view;
  std::string out;
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  setCell(screen, 20, 40, 'x', 0x74);
  out.clear();
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  // Nine bytes: the move and the character. No colour is sent, because the first frame ended in
  // 0x74 and the view remembers the attribute in force.
  EXPECT_EQ(out, "\x1b[20;40Hx");
}

TEST(Renderer, TypedCharacterAtTheShownCursorIsOneByte) {
  ConsoleState screen = framedScreen();
  screen.cursorShape = CursorShape::Underline;
  screen.row = 6;
  screen.column = 52;
  TerminalView view;
  std::string out;
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  // The first frame left the terminal's cursor at row 6, column 52, just where the digit goes, and
  // in the right colour. Writing it moves the cursor to column 53, where the screen wants it next,
  // so no move is needed before or after.
  setCell(screen, 6, 52, '7', 0x74);
  screen.column = 53;
  out.clear();
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  EXPECT_EQ(out, "7");
}

TEST(Renderer, LargerTerminalShowsTheScreenAtTopLeftAndNothingElse) {
  Emulator emulator(60, 100);
  // This word lands at the top left, inside the area of the screen, and must be replaced by the
  // frame. The mark at row 55, column 90 lies outside it and must stay.
  emulator.feed("outside");
  emulator.feed("\x1b[55;90Hmark");
  const ConsoleState screen = framedScreen();
  TerminalView view;
  std::string out;
  renderScreen(screen, 60, 100, TerminalFamily::Xterm, view, out);
  emulator.feed(out);
  EXPECT_EQ(firstDifference(emulator, screen, TerminalFamily::Xterm), "");
  EXPECT_EQ(emulator.cell(55, 90).chars[0], U'm');
  // Column 81 is the first one right of the screen; 0 means that nothing was written there.
  EXPECT_EQ(emulator.cell(2, 81).chars[0], 0u);
  EXPECT_EQ(emulator.scrolledLines, 0);
}

// A terminal holds a cursor move beyond its edge at the edge, so cells outside 24 x 60 that were
// still sent would overwrite its last row or column.
TEST(Renderer, SmallerTerminalGetsThePartThatFitsWithoutScrolling) {
  Emulator emulator(24, 60);
  const ConsoleState screen = framedScreen();
  TerminalView view;
  std::string out;
  renderScreen(screen, 24, 60, TerminalFamily::Xterm, view, out);
  emulator.feed(out);
  EXPECT_EQ(firstDifference(emulator, screen, TerminalFamily::Xterm, 24, 60), "");
  EXPECT_EQ(emulator.scrolledLines, 0);
}

TEST(Renderer, FullRowCursorIsShownInColumn80) {
  Emulator emulator(kRows, kColumns);
  ConsoleState screen = framedScreen();
  screen.cursorShape = CursorShape::Block;
  screen.row = 7;
  screen.column = kFullRow;
  TerminalView view;
  std::string out;
  renderScreen(screen, kRows, kColumns, TerminalFamily::Xterm, view, out);
  emulator.feed(out);
  EXPECT_TRUE(emulator.cursorVisible);
  // Row 7 and column 80, counted from 0 by the emulator. The full row has no cell for its cursor,
  // so it stands on the last character.
  EXPECT_EQ(emulator.cursor().row, 6);
  EXPECT_EQ(emulator.cursor().col, 79);
  EXPECT_EQ(emulator.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_TRUE(view.shapeChanged);
}

TEST(Renderer, LinuxConsoleCursorShapesAreItsOwn) {
  ConsoleState screen;
  screen.cursorShape = CursorShape::Block;
  TerminalView view;
  std::string out;
  renderScreen(screen, kRows, kColumns, TerminalFamily::LinuxConsole, view, out);
  EXPECT_NE(out.find("\x1b[?4c"), std::string::npos);  // lower half
  // A space and q end the xterm sequence for the cursor shape, which must not be sent to this
  // family. The screen holds no text that could match by chance.
  EXPECT_EQ(out.find(" q"), std::string::npos);
  screen.cursorShape = CursorShape::Underline;
  out.clear();
  // The same view is used again, so the new shape has to be noticed as a change although no cell
  // differs.
  renderScreen(screen, kRows, kColumns, TerminalFamily::LinuxConsole, view, out);
  EXPECT_NE(out.find("\x1b[?2c"), std::string::npos);
}

// The number of colours in the name does not matter, and a name other than the Linux console's,
// even an empty one, is taken as xterm.
TEST(TerminalFamily, FromTerm) {
  EXPECT_EQ(terminalFamilyFor("linux"), TerminalFamily::LinuxConsole);
  EXPECT_EQ(terminalFamilyFor("linux-16color"), TerminalFamily::LinuxConsole);
  EXPECT_EQ(terminalFamilyFor("xterm-256color"), TerminalFamily::Xterm);
  EXPECT_EQ(terminalFamilyFor("tmux-256color"), TerminalFamily::Xterm);
  EXPECT_EQ(terminalFamilyFor(""), TerminalFamily::Xterm);
}

TEST(TooSmallMessage, NamesBothSizesAndFitsTheWidth) {
  // The arguments are rows, then columns, but the text names the width first: (24, 80) reads "80 x
  // 24".
  const std::vector<std::string> oneLine = tooSmallMessage(24, 80);
  ASSERT_EQ(oneLine.size(), 2u);
  EXPECT_EQ(oneLine[0], "Das Fenster ist zu klein: 80 x 50 Zeichen n\xC3\xB6tig, jetzt 80 x 24.");
  // The string is split before "ern" because e is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  EXPECT_EQ(oneLine[1], "Bitte das Fenster vergr\xC3\xB6\xC3\x9F" "ern oder mit Esc beenden.");
  const std::vector<std::string> latin1 = tooSmallMessage(24, 80, CharacterSet::Latin1);
  ASSERT_EQ(latin1.size(), 2u);
  EXPECT_EQ(latin1[1], "Bitte das Fenster vergr\xF6\xDF" "ern oder mit Esc beenden.");
  const std::vector<std::string> ascii = tooSmallMessage(24, 80, CharacterSet::Ascii);
  ASSERT_EQ(ascii.size(), 2u);
  EXPECT_EQ(ascii[0], "Das Fenster ist zu klein: 80 x 50 Zeichen noetig, jetzt 80 x 24.");
  EXPECT_EQ(ascii[1], "Bitte das Fenster vergroessern oder mit Esc beenden.");
  for (const std::string& line : tooSmallMessage(10, 20)) {
    std::size_t width = 0;
    // Counts characters, not bytes: the following bytes of a UTF-8 character have the form
    // 10xxxxxx and are left out, so ö with its two bytes adds 1.
    for (const char c : line) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(width, 20u) << line;
  }
}

TEST(TooSmallMessage, StandsInTheMiddle) {
  Emulator emulator(24, 80);
  TerminalView view;
  std::string out;
  renderTooSmall(24, 80, view, out);
  emulator.feed(out);
  std::string row;
  // Reads the whole of row 12, where the first of the two lines belongs in 24 rows. Cells without
  // content become spaces, so the text can be searched for wherever it begins.
  for (int column = 1; column <= 80; ++column) {
    const char32_t c = emulator.cell(12, column).chars[0];
    appendUtf8(row, c == 0 ? U' ' : c);
  }
  EXPECT_NE(row.find("80 x 50 Zeichen n\xC3\xB6tig, jetzt 80 x 24."), std::string::npos) << row;
  // The message has covered the screen, so the next renderScreen may not rely on any cell and must
  // draw them all.
  EXPECT_FALSE(view.cellsKnown);
}

// --- Code page 437 -------------------------------------------------------------------------------

TEST(Cp437, GlyphsOfTheUpperHalfAgreeWithIconv) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  // Only the upper half is compared. iconv takes the codes below 32 as control characters, whereas
  // cp437Glyph gives them pictures; NamedGlyphs checks some of those.
  for (int code = 128; code <= 255; ++code) {
    // iconv moves the pointers and lowers the counts as it converts, so all of them are set up
    // anew for each code.
    char in = static_cast<char>(code);
    char outBuffer[8] = {};
    char* inPointer = &in;
    char* outPointer = outBuffer;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof outBuffer;
    ASSERT_NE(iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft), static_cast<std::size_t>(-1));
    // outPointer now stands behind the last byte written and so marks the end of the expected
    // text.
    EXPECT_EQ(cp437ToUtf8(std::string(1, in)), std::string(outBuffer, outPointer)) << "code " << code;
  }
  iconv_close(converter);
}

TEST(Cp437, NamedGlyphs) {
  struct Row {
    std::uint8_t code;
    const char* utf8;
  };
  const Row rows[] = {
      {219, "\xE2\x96\x88"}, {132, "\xC3\xA4"}, {154, "\xC3\x9C"}, {225, "\xC3\x9F"}, {0, " "},
      {255, "\xC2\xA0"},     {1, "\xE2\x98\xBA"}, {2, "\xE2\x98\xBB"}, {3, "\xE2\x99\xA5"}, {15, "\xE2\x98\xBC"},
      {16, "\xE2\x96\xBA"},  {26, "\xE2\x86\x92"}, {31, "\xE2\x96\xBC"}, {127, "\xE2\x8C\x82"}, {'A', "A"},
  };
  // The string is built with a length of 1, so code 0 is passed on as a character instead of
  // ending the text; it must come out as a space.
  for (const Row& row : rows) EXPECT_EQ(cp437ToUtf8(std::string(1, static_cast<char>(row.code))), row.utf8);
}

TEST(Cp437, EveryPrintableCodeComesBackFromItsGlyph) {
  // This holds only if no two of these codes share a glyph: 32 gives the plain space and 255 the
  // no-break space, and each must lead back to its own code.
  for (int code = 32; code <= 255; ++code) {
    if (code == 127) continue;  // the house glyph is not typed as a character
    EXPECT_EQ(cp437FromUnicode(cp437Glyph(static_cast<std::uint8_t>(code))),
              std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)))
        << code;
  }
  // A character the code page lacks gives no value rather than a substitute.
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(cp437FromUnicode(U'\u263A'), std::nullopt);  // a control code's glyph is no character
}

}  // namespace
