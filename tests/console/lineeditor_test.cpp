// The line editor driven by scripted keys on the virtual screen: the entry it returns, where it
// leaves the edit position, whether insert mode is on, and the cells it writes.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "key_input.h"
#include "line_input.h"
#include "screen_model.h"
#include "virtual_screen.h"

namespace {

// Feeds scripted keys to editLine on a virtual screen and checks the entry, the cursor and the
// cells it leaves behind. The screen is one shared state, so a run starts with prepareScreen,
// which resets it, then locate for the start of the entry, and only then edit or scriptKeys with
// editLine. One table of key scripts covers entries within a row, each run twice: once for the
// visible result and once with a probe character for the editor's inner position. The later tests
// take the length limit, entries across rows and the scroll, the function-key line, and the two
// ways out by exception.
const Key kLeft = namedKey(KeyName::Left);
const Key kRight = namedKey(KeyName::Right);
const Key kHome = namedKey(KeyName::Home);
const Key kEnd = namedKey(KeyName::End);
const Key kWordBack = namedKey(KeyName::CtrlLeft);
const Key kWordOn = namedKey(KeyName::CtrlRight);
const Key kCtrlEnd = namedKey(KeyName::CtrlEnd);
const Key kInsert = namedKey(KeyName::Insert);
const Key kDelete = namedKey(KeyName::Delete);
const Key kUp = namedKey(KeyName::Up);
const Key kPageDown = namedKey(KeyName::PageDown);
const Key kShiftTab = namedKey(KeyName::ShiftTab);
const Key kUnknown = namedKey(KeyName::Unknown);
const Key kBreak = namedKey(KeyName::CtrlBreak);
const Key kF1 = Key{KeyName::Function, 1, KeyModifier::None};
const Key kShiftF5 = Key{KeyName::Function, 5, KeyModifier::Shift};
const Key kAltX = Key{KeyName::AltCharacter, 'x', KeyModifier::None};
const Key kBackspace = characterKey(8);
const Key kTab = characterKey(9);
const Key kEnter = characterKey(13);
const Key kEscKey = characterKey(27);
// Works for '@' to '_' and capital letters: 'H' gives 8, '\\' gives 28, ']' gives 29. A small
// letter would give a printable code instead: 'a' becomes 33.
Key ctrl(char letter) { return characterKey(static_cast<std::uint8_t>(letter - 'A' + 1)); }

using Part = std::variant<std::string, Key>;

// Flattens texts and named keys into one list in their order. A text gives one key per byte, so a
// key of code 0 has to be passed as a Key: a literal converted to a string ends at its first zero
// byte.
std::vector<Key> keysOf(const std::vector<Part>& parts) {
  std::vector<Key> keys;
  for (const Part& part : parts) {
    if (const auto* text = std::get_if<std::string>(&part)) {
      // The cast keeps codes from 128 up in range where char is signed: 0x84 would otherwise be
      // negative.
      for (const char c : *text) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
    } else {
      keys.push_back(std::get<Key>(part));
    }
  }
  return keys;
}

// The entry starts away from column 1, so that an edit position and a screen column cannot be
// mixed up unnoticed: position p lies in column 5 + p while the entry stays on its row.
constexpr int kRow = 10;
constexpr int kStart = 5;
constexpr std::uint8_t kEntryColours = 0x1E;  // yellow on blue: the current colours
// Black on white, the colours of the dots: a cell that still has them was not written by the
// editor.
constexpr std::uint8_t kOldColours = 0x70;

// Row and column count from 1, as in locate; the arrays behind them count from 0.
const Cell& cellAt(int row, int column) {
  return consoleState().cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// A screen whose rows 2..49 are dots in other colours, so every cell the editor writes shows.
void prepareScreen() {
  resetConsole();
  setTextMode(kColumns, kRows);
  // This must come before clearScreen and the dots, which take the colours current at that moment.
  setColor(0, 7);
  clearScreen();
  for (int row = 2; row < kRows; ++row) {
    locate(row, 1);
    // Eighty characters fill the row and leave the cursor in the full-row state without a scroll;
    // the next locate takes it out of that state.
    putText(std::string(kColumns, '.'));
  }
  // Set last, so that whatever the editor writes differs from the dots in colour as well as in
  // character.
  setColor(14, 1);
}

// The script has to end with Enter. When the keys run out first, editLine throws RunError, and a
// break key makes it throw Interruption; tests of those ends call scriptKeys and editLine
// themselves.
std::string edit(const std::vector<Key>& keys) {
  scriptKeys(keys);
  return editLine();
}

void expectCursor(int row, int column, const std::string& what) {
  EXPECT_EQ(consoleState().row, row) << what;
  EXPECT_EQ(consoleState().column, column) << what;
}

// --- One row: a table of scripts ---------------------------------------------------------------

struct EditCase {
  const char* name;
  std::vector<Part> keys;  // Enter is added
  std::string entry;
  // Counts from 0 and is at most the entry's length, where the next character is appended.
  std::size_t position;    // the edit position after the keys
  bool insertMode;         // after the keys
  // Can be longer than the entry, since deleted characters leave blanks behind: "abcd" less one
  // character shows as "abd ".
  std::string cells;       // from the start column; the dots after it stay
};

// Built at start-up from the key constants, so it must stay below them in this file. Word moves
// can be checked by index: in "ab  cd.ef" the words start at 0, 4 and 7, so Ctrl+Left from the end
// at 9 stops at 7, 4 and 0. A literal such as "a\x84" "b1_c" is split because the hex escape would
// otherwise take the following "b1" as further digits.
const std::vector<EditCase> kEditCases = {
    {"typing", {"abc"}, "abc", 3, false, "abc"},
    {"empty entry", {}, "", 0, false, ""},
    {"overwrite in the middle", {"abcd", kHome, kRight, "XY"}, "aXYd", 3, false, "aXYd"},
    {"overwrite runs on past the end", {"ab", kLeft, "XYZ"}, "aXYZ", 4, false, "aXYZ"},
    {"insert before the edit position", {"abcd", kHome, kRight, kInsert, "XY"}, "aXYbcd", 3, true, "aXYbcd"},
    {"Ctrl+R switches insert mode", {"ab", kHome, ctrl('R'), "X", ctrl('R'), "Y"}, "XYb", 2, false, "XYb"},
    {"Insert twice is off", {"ab", kInsert, kInsert}, "ab", 2, false, "ab"},
    {"Backspace deletes before", {"abcd", kLeft, kBackspace}, "abd", 2, false, "abd "},
    {"Ctrl+H is Backspace", {"abcd", ctrl('H'), ctrl('H')}, "ab", 2, false, "ab  "},
    {"Backspace at 0 deletes the first", {"abc", kHome, kBackspace}, "bc", 0, false, "bc "},
    {"Backspace on empty does nothing", {kBackspace}, "", 0, false, ""},
    {"Backspace keeps insert mode", {"abc", kInsert, kBackspace}, "ab", 2, true, "ab "},
    {"Delete at the edit position", {"abcd", kHome, kDelete, kDelete}, "cd", 0, false, "cd  "},
    {"Delete at the end does nothing", {"abc", kDelete}, "abc", 3, false, "abc"},
    {"Delete keeps insert mode", {"abc", kHome, kInsert, kDelete}, "bc", 0, true, "bc "},
    {"Left at 0 does nothing", {"ab", kHome, kLeft}, "ab", 0, false, "ab"},
    {"Ctrl+] is Left", {"abc", ctrl(']'), ctrl(']')}, "abc", 1, false, "abc"},
    {"Right moves on", {"abc", kHome, kRight, kRight}, "abc", 2, false, "abc"},
    {"Right at the end appends a blank", {"ab", kRight, kRight}, "ab  ", 4, false, "ab  "},
    {"Ctrl+\\ is Right", {"ab", ctrl('\\')}, "ab ", 3, false, "ab "},
    {"Home and Ctrl+K", {"abc", kHome, "x", kEnd, ctrl('K'), "y"}, "ybc", 1, false, "ybc"},
    {"End and Ctrl+N", {"abc", kHome, kEnd, "d", kHome, ctrl('N'), "e"}, "abcde", 5, false, "abcde"},
    {"movement switches insert off", {"abc", kInsert, kLeft}, "abc", 2, false, "abc"},
    {"Left at 0 switches insert off too", {"abc", kHome, kInsert, kLeft}, "abc", 0, false, "abc"},
    {"Right switches insert off", {"abc", kHome, kInsert, kRight}, "abc", 1, false, "abc"},
    {"Home switches insert off", {"abc", kInsert, kHome}, "abc", 0, false, "abc"},
    {"End switches insert off", {"abc", kHome, kInsert, kEnd}, "abc", 3, false, "abc"},
    {"Ctrl+Left to the start of the word", {"ab  cd.ef", kWordBack}, "ab  cd.ef", 7, false, "ab  cd.ef"},
    {"Ctrl+Left skips separators first", {"ab  cd.ef", kWordBack, kWordBack}, "ab  cd.ef", 4, false, "ab  cd.ef"},
    {"Ctrl+B is Ctrl+Left", {"ab  cd.ef", ctrl('B'), ctrl('B'), ctrl('B')}, "ab  cd.ef", 0, false, "ab  cd.ef"},
    {"Ctrl+Left inside a word", {"abc def", kLeft, kWordBack}, "abc def", 4, false, "abc def"},
    {"Ctrl+Right past word and separators", {"ab  cd.ef", kHome, kWordOn}, "ab  cd.ef", 4, false, "ab  cd.ef"},
    {"Ctrl+F is Ctrl+Right", {"ab  cd.ef", kHome, ctrl('F'), ctrl('F')}, "ab  cd.ef", 7, false, "ab  cd.ef"},
    {"Ctrl+Right to the end", {"ab  cd.ef", kHome, kWordOn, kWordOn, kWordOn}, "ab  cd.ef", 9, false, "ab  cd.ef"},
    {"word moves switch insert off", {"ab cd", kInsert, kWordBack}, "ab cd", 3, false, "ab cd"},
    {"word characters are letters and digits only", {"a\x84" "b1_c", kWordBack}, "a\x84" "b1_c", 5, false, "a\x84" "b1_c"},
    {"Ctrl+End deletes to the end", {"abcdef", kHome, kRight, kRight, kCtrlEnd}, "ab", 2, false, "ab    "},
    {"Ctrl+E is Ctrl+End and switches insert off", {"abcd", kLeft, kInsert, ctrl('E')}, "abc", 3, false, "abc "},
    {"Esc deletes the whole entry", {"abcd", kLeft, kEscKey}, "", 0, false, "    "},
    {"Esc does not end the input", {"abcd", kEscKey, "xy"}, "xy", 2, false, "xy  "},
    {"Ctrl+U is Esc and switches insert off", {"ab", kInsert, ctrl('U')}, "", 0, false, "  "},
    {"Tab to the next multiple of 8", {"abc", kTab, "x"}, "abc     x", 9, false, "abc     x"},
    {"Tab at a multiple of 8 gives 8 blanks", {kTab, "x"}, "        x", 9, false, "        x"},
    {"Ctrl+I is Tab", {"abcdefgh", ctrl('I')}, "abcdefgh        ", 16, false, "abcdefgh        "},
    {"Tab overwrites", {"abcdefghij", kHome, kRight, kTab}, "a       ij", 8, false, "a       ij"},
    {"Tab inserts in insert mode", {"abcd", kHome, kRight, kInsert, kTab}, "a       bcd", 8, true, "a       bcd"},
    {"typed control codes are characters",
     {ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'), ctrl('Q'), ctrl('S'), ctrl('V'), ctrl('W'), ctrl('X'), ctrl('Y'),
      ctrl('Z')},
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, false, "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
    {"code page 437 characters", {"\x84\x9a\xe1\xfd"}, "\x84\x9a\xe1\xfd", 4, false, "\x84\x9a\xe1\xfd"},
    {"Ctrl+J does nothing but switch insert off", {"ab", kInsert, ctrl('J')}, "ab", 2, false, "ab"},
    {"F1 does nothing, insert stays", {"ab", kLeft, kInsert, kF1}, "ab", 1, true, "ab"},
    {"bell keys change nothing",
     {"ab", kLeft, kInsert, kUp, kPageDown, kShiftTab, kAltX, kShiftF5, ctrl('G'), ctrl('L'), characterKey(30),
      characterKey(31), namedKey(KeyName::Down), namedKey(KeyName::PageUp), namedKey(KeyName::CtrlHome),
      namedKey(KeyName::CtrlPageUp), namedKey(KeyName::CtrlPageDown)},
     "ab", 1, true, "ab"},
    {"unknown keys and Ctrl+@ are ignored", {"ab", kLeft, kInsert, kUnknown, characterKey(0)}, "ab", 1, true, "ab"},
    {"Enter in the middle accepts the whole entry", {"abcdef", kHome, kRight}, "abcdef", 1, false, "abcdef"},
};

// Foretells the entry after one more '#'. With insert mode on, "aXYbcd" at 3 becomes "aXY#bcd";
// with it off, "aXYd" at 3 becomes "aXY#". At the end of the entry both modes append: "abc"
// becomes "abc#".
std::string withProbe(const EditCase& c) {
  std::string expected = c.entry;
  if (c.insertMode) {
    expected.insert(c.position, 1, '#');
  } else if (c.position < expected.size()) {
    expected[c.position] = '#';
  } else {
    expected.push_back('#');
  }
  return expected;
}

// The case name goes into each message, since all scripts share this one test and a failed EXPECT
// lets the loop go on.
TEST(LineEditorTest, KeyScripts) {
  for (const EditCase& c : kEditCases) {
    prepareScreen();
    locate(kRow, kStart);
    std::vector<Key> keys = keysOf(c.keys);
    keys.push_back(kEnter);
    EXPECT_EQ(edit(keys), c.entry) << c.name;
    // Adding the position to the start column holds because no entry of the table reaches the end
    // of the row.
    expectCursor(kRow, kStart + static_cast<int>(c.position), c.name);
    EXPECT_EQ(consoleState().cursorShape, CursorShape::Hidden) << c.name;
    std::string expectedRow(kColumns, '.');
    // Replaces as many dots as there are cells, so the row stays 80 characters long; with empty
    // cells it remains all dots.
    expectedRow.replace(kStart - 1, c.cells.size(), c.cells);
    EXPECT_EQ(rowText(kRow), expectedRow) << c.name;
    // The blanks left by deletions are included: they too must have been written in the current
    // colours.
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      EXPECT_EQ(cellAt(kRow, kStart + static_cast<int>(i)).attribute, kEntryColours) << c.name;
    }
    // The first cell behind the written ones keeps its old colours, so a write running one cell
    // too far shows even if it put a dot there.
    EXPECT_EQ(cellAt(kRow, kStart + static_cast<int>(c.cells.size())).attribute, kOldColours) << c.name;

    // A probe character after the keys shows the edit position and insert mode they left.
    prepareScreen();
    locate(kRow, kStart);
    // The probe takes the place of the Enter and a new Enter follows: a, b, Enter becomes a, b, #,
    // Enter.
    keys.back() = characterKey('#');
    keys.push_back(kEnter);
    EXPECT_EQ(edit(keys), withProbe(c)) << c.name << " (probe)";
  }
}

// --- The 255-character limit -----------------------------------------------------------------

TEST(LineEditorTest, TheEntryHoldsAtMost255Characters) {
  struct LimitCase {
    const char* name;
    std::vector<Part> keys;  // after 255 x 'a'
    // Comparing the end is enough to see whether the last key got in, as the entry is otherwise
    // filled with 'a'.
    std::string tail;        // the end of the entry expected
    std::size_t length;
  };
  const std::string full(255, 'a');
  // In the last case Backspace leaves 254 characters, 'b' makes it 255 again and 'c' is dropped,
  // so the entry ends in "b". In the overwrite case Left goes back to the last character, which
  // 'b' replaces without making the entry longer.
  const std::vector<LimitCase> cases = {
      {"the 256th character is dropped", {"b"}, "a", 255},
      {"Right at the end of a full entry", {kRight, "b"}, "a", 255},
      {"insert into a full entry", {kHome, kInsert, "b"}, "a", 255},
      {"overwrite in a full entry", {kLeft, "b"}, "b", 255},
      {"Tab at the end of a full entry", {kTab}, "a", 255},
      {"after a deletion one more fits", {kBackspace, "bc"}, "b", 255},
  };
  for (const LimitCase& c : cases) {
    prepareScreen();
    // From column 1 the 255 characters take three full rows and 15 columns of a fourth, rows 10 to
    // 13, well clear of the scroll.
    locate(kRow, 1);
    std::vector<Key> keys = keysOf({full});
    for (const Key& key : keysOf(c.keys)) keys.push_back(key);
    keys.push_back(kEnter);
    const std::string entry = edit(keys);
    // ASSERT, because the next line subtracts from the size: an entry shorter than the tail would
    // make the unsigned difference wrap and substr throw.
    ASSERT_EQ(entry.size(), c.length) << c.name;
    EXPECT_EQ(entry.substr(entry.size() - c.tail.size()), c.tail) << c.name;
  }
  // Right appends a blank, which counts: 254 characters and two Rights leave 255.
  prepareScreen();
  locate(kRow, 1);
  std::vector<Key> keys = keysOf({std::string(254, 'a'), kRight, kRight, kEnter});
  EXPECT_EQ(edit(keys), std::string(254, 'a') + " ");
  // Tab fills up to the limit and no further
  prepareScreen();
  locate(kRow, 1);
  keys = keysOf({std::string(250, 'a'), kTab, kEnter});
  // The next multiple of 8 after 250 is 256, which would take six blanks; the limit leaves room
  // for five.
  EXPECT_EQ(edit(keys), std::string(250, 'a') + "     ");
}

// --- Entries over several rows -----------------------------------------------------------------

TEST(LineEditorTest, TwoRowEntryRunsOnAndIsEditedAcrossTheRowEnd) {
  prepareScreen();
  locate(kRow, 70);
  // 11 characters on row 10 (columns 70..80), 9 on row 11
  const std::string typed = "abcdefghijklmnopqrst";
  EXPECT_EQ(edit(keysOf({typed, kEnter})), typed);
  EXPECT_EQ(rowText(kRow).substr(69), "abcdefghijk");
  // The tenth character is the first dot behind the entry, which must be untouched.
  EXPECT_EQ(rowText(kRow + 1).substr(0, 10), "lmnopqrst.");
  expectCursor(kRow + 1, 10, "at the end");

  // Home goes back to the first row; Left from column 1 of row 11 goes to column 80 of row 10.
  prepareScreen();
  locate(kRow, 70);
  scriptKeys(keysOf({typed, kHome}));
  // This script has no Enter, so the editor leaves by RunError when the keys run out; what counts
  // is where Home had put the cursor.
  try {
    editLine();
  } catch (const RunError&) {
  }
  expectCursor(kRow, 70, "Home");

  prepareScreen();
  locate(kRow, 70);
  // Eleven Rights lead from position 0 to position 11, which is column 1 of row 11; the Left then
  // has to cross back over the row end.
  EXPECT_EQ(edit(keysOf({typed, kHome, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight,
                         kRight, kRight, kLeft, kEnter})),
            typed);
  expectCursor(kRow, 80, "column 80 of the row above");

  // Deleting at the start moves the second row's characters back across the row end.
  prepareScreen();
  locate(kRow, 70);
  EXPECT_EQ(edit(keysOf({typed, kHome, kDelete, kDelete, kEnter})), typed.substr(2));
  EXPECT_EQ(rowText(kRow).substr(69), "cdefghijklm");
  // Eighteen characters remain, 11 on the first row and 7 here; the two cells given up are blank
  // and the dot in column 10 stays.
  EXPECT_EQ(rowText(kRow + 1).substr(0, 10), "nopqrst  .");

  // Esc blanks the cells on both rows.
  prepareScreen();
  locate(kRow, 70);
  EXPECT_EQ(edit(keysOf({typed, kEscKey, kEnter})), "");
  // Index 60 is column 61: nine dots before the entry stay, and its eleven cells up to column 80
  // are blank.
  EXPECT_EQ(rowText(kRow).substr(60), "........." + std::string(11, ' '));
  EXPECT_EQ(rowText(kRow + 1).substr(0, 10), "         .");
  expectCursor(kRow, 70, "after Esc");
}

TEST(LineEditorTest, CursorNeverStaysInTheFullRowState) {
  // An entry ending at column 80: the cursor goes on to column 1 of the next row, which is
  // written blank.
  prepareScreen();
  locate(kRow, 71);
  EXPECT_EQ(edit(keysOf({"0123456789", kEnter})), "0123456789");
  expectCursor(kRow + 1, 1, "behind column 80");
  EXPECT_EQ(rowText(kRow + 1).substr(0, 2), " .");
  // The colour shows that the blank was written by the editor in the current colours.
  EXPECT_EQ(cellAt(kRow + 1, 1).attribute, kEntryColours);

  // A start in the full-row state: a line end first, that cell blank, the entry from column 1.
  prepareScreen();
  locate(kRow, 80);
  putText("z");
  // Makes sure of the starting state: without it the rest would pass or fail for an ordinary
  // cursor in column 80.
  ASSERT_EQ(consoleState().column, kFullRow);
  EXPECT_EQ(edit(keysOf({kEnter})), "");
  expectCursor(kRow + 1, 1, "entry started after a full row");
  EXPECT_EQ(rowText(kRow + 1).substr(0, 2), " .");
}

TEST(LineEditorTest, AnEntryReachingPastRow49ScrollsTheRegion) {
  prepareScreen();
  locate(kRows, 1);
  // A text on row 50, below the scrolling region, shows later that the scroll left that row alone.
  putText("bottom row");
  locate(kScrollBottom, 75);
  const std::string typed = "123456";  // the 6th character fills column 80 of row 49
  scriptKeys(keysOf({typed}));
  try {
    editLine();
    // FAIL returns from the test at once, so the checks of the scrolled screen are made only after
    // the expected error.
    FAIL() << "the scripted input ended; error 62 expected";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kInputPastEnd);
  }
  // the rows moved up by one: the entry is now on row 48, row 49 is new and blank
  EXPECT_EQ(rowText(48).substr(74), "123456");
  EXPECT_EQ(rowText(kScrollBottom), std::string(kColumns, ' '));
  EXPECT_EQ(rowText(kRows).substr(0, 10), "bottom row");
  expectCursor(kScrollBottom, 1, "after the scroll");

  // The edit position still finds the entry where it went: Home, then overwrite.
  prepareScreen();
  locate(kScrollBottom, 75);
  // The scroll moves the start of the entry from row 49 to row 48, and Home has to follow it: "x"
  // then replaces the "1" in column 75 of row 48, while "78" stays on row 49.
  EXPECT_EQ(edit(keysOf({typed, "78", kHome, "x", kEnter})), "x2345678");
  EXPECT_EQ(rowText(48).substr(74), "x23456");
  EXPECT_EQ(rowText(kScrollBottom).substr(0, 3), "78 ");
  expectCursor(48, 76, "after Home and x");
}

// --- The function-key line -----------------------------------------------------------------------

TEST(LineEditorTest, CtrlTShowsAndHidesTheFunctionKeyLine) {
  prepareScreen();
  locate(kRows, 1);
  setColor(0, 7);
  // Filled with 'o', so that both the numbers and the later blanks must really be written to
  // appear.
  putText(std::string(kColumns, 'o'));
  setColor(14, 1);
  locate(kRow, kStart);
  std::string numbers(kColumns, ' ');
  // Fields are 8 columns wide: 1 stands at index 0, 2 at 8 and 9 at 64. The 10 has two digits and
  // is put in separately at index 72.
  for (int field = 1; field <= 9; ++field) numbers[static_cast<std::size_t>((field - 1) * 8)] = static_cast<char>('0' + field);
  numbers.replace(72, 2, "10");

  scriptKeys(keysOf({"ab", ctrl('T'), "c", kEnter}));
  EXPECT_EQ(editLine(), "abc");
  EXPECT_EQ(rowText(kRows), numbers);
  EXPECT_EQ(cellAt(kRows, 73).attribute, kEntryColours);
  EXPECT_TRUE(consoleFunctionKeyLineShown());
  expectCursor(kRow, kStart + 3, "the cursor stayed with the entry");
  try {
    locate(kRows, 1);
    // Unlike FAIL, ADD_FAILURE lets the test go on to the second half, which switches the line
    // off.
    ADD_FAILURE() << "locate to row 50 while the line is on";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kIllegalFunctionCall);
  }

  // it stays on into the next entry, and Ctrl+T again writes row 50 blank
  locate(kRow + 2, kStart);
  // No prepareScreen comes between the two entries, as the point is that the line's state outlives
  // a call of editLine.
  scriptKeys(keysOf({"d", ctrl('T'), "e", kEnter}));
  EXPECT_EQ(editLine(), "de");
  EXPECT_EQ(rowText(kRows), std::string(kColumns, ' '));
  EXPECT_FALSE(consoleFunctionKeyLineShown());
  expectCursor(kRow + 2, kStart + 2, "after the second Ctrl+T");
}

// --- Break ---------------------------------------------------------------------------------------

TEST(LineEditorTest, CtrlCPutsTheCursorBehindTheLastCharacterAndInterrupts) {
  struct BreakCase {
    const char* name;
    std::vector<Part> keys;
    int row;
    int column;
  };
  // In the two-row case 76 of the 80 characters fill columns 5 to 80 of row 10 and four go to row
  // 11, so the place behind the last one is column 5 again, equal to kStart.
  const std::vector<BreakCase> cases = {
      {"Ctrl+C at the end", {"abc", ctrl('C')}, kRow, kStart + 3},
      {"Ctrl+C inside the entry", {"abcdef", kHome, kRight, ctrl('C')}, kRow, kStart + 6},
      {"Ctrl+Break in insert mode", {"abcdef", kLeft, kLeft, kInsert, kBreak}, kRow, kStart + 6},
      {"Ctrl+C on an empty entry", {ctrl('C')}, kRow, kStart},
      {"Ctrl+C in a two-row entry", {std::string(80, 'x'), kHome, ctrl('C')}, kRow + 1, kStart},
      {"keys after Ctrl+C are not read", {"ab", ctrl('C'), "cd", kEnter}, kRow, kStart + 2},
  };
  for (const BreakCase& c : cases) {
    prepareScreen();
    locate(kRow, kStart);
    scriptKeys(keysOf(c.keys));
    EXPECT_THROW(editLine(), Interruption) << c.name;
    expectCursor(c.row, c.column, c.name);
    // The cursor must be hidden again although the editor was left by an exception.
    EXPECT_EQ(consoleState().cursorShape, CursorShape::Hidden) << c.name;
  }
}

// Characters typed before the input ends are not handed back as an entry: without Enter the call
// ends in the error, with the cursor hidden as after a normal return.
TEST(LineEditorTest, EndOfInputInsideTheLineIsError62) {
  prepareScreen();
  locate(kRow, kStart);
  scriptKeys(keysOf({"12"}));
  try {
    editLine();
    FAIL() << "returned although the input ended";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kInputPastEnd);
  }
  EXPECT_EQ(consoleState().cursorShape, CursorShape::Hidden);
}

}  // namespace
